#pragma once

// A small web site for whole-download tests, served on 127.0.0.1 by the
// in-process server. Files can be changed between runs; each answer carries
// Last-Modified and honours If-Modified-Since, so an update sees exactly the
// files that changed. The same server is also reachable as "localhost", which
// the site's range rules count as another server.

#include <map>
#include <mutex>
#include <string>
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
    // Paths requested with a full answer (200), in order, since the last call.
    std::vector<std::string> TakeFullAnswers() {
        std::lock_guard lock(mutex_);
        return std::exchange(fullAnswers_, {});
    }
    std::vector<std::string> Requested() { return server_.Requested(); }

private:
    static std::string LastModified(int version) {
        // Days apart, so that second-rounded dates never collide.
        return "Mon, " + std::to_string(10 + version) + " Nov 2025 08:00:00 GMT";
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
        response.status = file.Status;
        response.set_header("Last-Modified", modified);
        response.set_content(file.Body, file.ContentType);
        if (file.Status == 200) fullAnswers_.push_back(path);
    }

    std::mutex mutex_;
    std::map<std::string, TSiteFile> files_;
    std::vector<std::string> fullAnswers_;
    LoopbackServer server_;
};

}  // namespace quillon::test
