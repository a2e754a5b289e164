#pragma once

// A small web site for whole-download tests, served on 127.0.0.1 by the
// in-process server. Files can be changed between runs; each answer carries
// Last-Modified and honours If-Modified-Since, so an update sees exactly the
// files that changed. The same server is also reachable as "localhost", which
// the site's range rules count as another server.
//
// A path can be held: its answers send the first half of the body and wait
// for the rest until the path is released, so that a test can act while a
// transfer is under way. Destroying the site releases every held answer.
// A byte range gets a 206, or the whole file when If-Range does not match.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/LoopbackServer.h"

namespace quillon::test {

struct TSiteFile {
    std::string ContentType = "text/html";
    std::string Body;
    int Status = 200;
    std::string Location;  // for a redirect
    int Version = 1;       // Last-Modified moves with it
    bool Chunked = false;  // sent without a Content-Length
};

inline TSiteFile File(std::string contentType, std::string body) {
    TSiteFile file;
    file.ContentType = std::move(contentType);
    file.Body = std::move(body);
    return file;
}
inline TSiteFile Redirect(int status, std::string location) {
    TSiteFile file;
    file.Status = status;
    file.Location = std::move(location);
    return file;
}

class TTestSite {
public:
    TTestSite()
        : server_({TRoute(R"(/.*)",
                          [this](const httplib::Request& request, httplib::Response& response) {
                              Answer(request, response);
                          })}) {}
    ~TTestSite() { closing_ = true; }
    TTestSite(const TTestSite&) = delete;
    TTestSite& operator=(const TTestSite&) = delete;

    // Origin "http://127.0.0.1:<port>" and the same server under another name.
    std::string Origin() const { return server_.Url(""); }
    std::string OtherOrigin() const {
        std::string origin = Origin();
        return "http://localhost" + origin.substr(origin.rfind(':'));
    }
    std::string Url(const std::string& path) const { return server_.Url(path); }

    void Put(const std::string& path, TSiteFile file) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(file);
    }
    // A new body and a later modification date.
    void Change(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        TSiteFile& file = files_.at(path);
        file.Body = std::move(body);
        ++file.Version;
    }
    // Answers for path started from now on stop halfway until Release(path).
    void Hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void Release(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.erase(path);
    }
    // Paths answered in full (200), in the order their answers began, since
    // the last call.
    std::vector<std::string> TakeFullAnswers() {
        std::lock_guard lock(mutex_);
        return std::exchange(fullAnswers_, {});
    }
    std::vector<std::string> Requested() { return server_.Requested(); }

private:
    static std::string LastModified(int version) {
        // Days apart, so that second-rounded dates never collide; 10 Nov 2025
        // was a Monday.
        static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        return std::string(kDays[version % 7]) + ", " + std::to_string(10 + version) +
               " Nov 2025 08:00:00 GMT";
    }

    bool IsHeld(const std::string& path) {
        std::lock_guard lock(mutex_);
        return !closing_ && held_.count(path) != 0;
    }

    // The body in two writes, the second once path is no longer held.
    void Stream(const std::string& path, const TSiteFile& file, httplib::Response& response) {
        auto body = std::make_shared<const std::string>(file.Body);
        auto rest = [this, path, body](std::size_t offset, httplib::DataSink& sink) {
            if (offset == 0 && body->size() > 1) return sink.write(body->data(), body->size() / 2);
            while (IsHeld(path)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return sink.write(body->data() + offset, body->size() - offset);
        };
        if (file.Chunked) {
            response.set_chunked_content_provider(
                file.ContentType, [body, rest](std::size_t offset, httplib::DataSink& sink) {
                    if (!rest(offset, sink)) return false;
                    if (offset > 0 || body->size() <= 1) sink.done();
                    return true;
                });
        } else {
            response.set_content_provider(
                body->size(), file.ContentType,
                [rest](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return rest(offset, sink);
                });
        }
    }

    void Answer(const httplib::Request& request, httplib::Response& response) {
        std::string path = request.path;
        if (!request.params.empty()) {
            std::string query;
            for (const auto& [name, value] : request.params)
                query += (query.empty() ? "?" : "&") + name + "=" + value;
            path += query;
        }
        std::lock_guard lock(mutex_);
        auto found = files_.find(path);
        if (found == files_.end()) {
            response.status = 404;
            response.set_content("<html><body>Not found</body></html>", "text/html");
            return;
        }
        const TSiteFile& file = found->second;
        if (!file.Location.empty()) {
            response.status = file.Status;
            response.set_header("Location", file.Location);
            return;
        }
        std::string modified = LastModified(file.Version);
        if (request.get_header_value("If-Modified-Since") == modified) {
            response.status = 304;
            return;
        }
        response.set_header("Last-Modified", modified);
        // A byte range is answered as a server should: 206 with its
        // Content-Range (the server fills both in when the status is left
        // unset), or the whole file when If-Range names another version.
        const bool ranged = file.Status == 200 && !file.Chunked && request.has_header("Range");
        const std::string ifRange = request.get_header_value("If-Range");
        const bool whole = ranged && !ifRange.empty() && ifRange != modified;
        if (whole) {
            response.status = 200;
            WholeUncut(file, response);
        } else {
            if (!ranged) response.status = file.Status;
            if (held_.count(path) != 0 || file.Chunked)
                Stream(path, file, response);
            else
                response.set_content(file.Body, file.ContentType);
        }
        if (file.Status == 200 && (!ranged || whole)) fullAnswers_.push_back(path);
    }

    // The whole body even when a range was asked for: a streamed answer is
    // one the server cannot cut a range out of.
    static void WholeUncut(const TSiteFile& file, httplib::Response& response) {
        auto body = std::make_shared<const std::string>(file.Body);
        response.set_chunked_content_provider(
            file.ContentType, [body](std::size_t, httplib::DataSink& sink) {
                sink.write(body->data(), body->size());
                sink.done();
                return true;
            });
    }

    std::mutex mutex_;
    std::map<std::string, TSiteFile> files_;
    std::set<std::string> held_;
    std::vector<std::string> fullAnswers_;
    std::atomic<bool> closing_{false};
    LoopbackServer server_;  // last: it stops before the members its answers use go
};

}  // namespace quillon::test
