#pragma once

// Test helpers for the transfer layer: an in-process HTTP server on a free
// 127.0.0.1 port described by a table of paths and answers, a listener that
// never answers, a port that refuses, and a way to run the Qt loop until a
// condition holds.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/EventLoop.h"

namespace quillon::test {

// Runs a bound server's accept loop on a thread of its own until destroyed.
// The constructor returns once the loop runs: a stop() before that would be
// lost and leave the thread in accept() for ever.
class ServerThread {
public:
    explicit ServerThread(httplib::Server& server)
        : server_(server), thread_([&server] { server.listen_after_bind(); }) {
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ServerThread() {
        server_.stop();
        thread_.join();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

private:
    httplib::Server& server_;
    std::thread thread_;
};

// One served path: a fixed answer, or a handler for answers that depend on
// the request.
struct TRoute {
    using Header = std::pair<std::string, std::string>;
    using HandlerFn = std::function<void(const httplib::Request&, httplib::Response&)>;

    TRoute(std::string path, std::string body, std::vector<Header> headers = {}, int status = 200)
        : Path(std::move(path)),
          Status(status),
          Headers(std::move(headers)),
          Body(std::move(body)) {}
    TRoute(std::string path, HandlerFn handler)
        : Path(std::move(path)), Handler(std::move(handler)) {}

    std::string Path;
    int Status = 200;
    std::vector<Header> Headers;
    std::string Body;
    HandlerFn Handler;
};

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<TRoute> routes) {
        for (TRoute& route : routes) {
            server_.Get(route.Path, Serve(route));
            server_.Post(route.Path, Serve(route));
        }
        port_ = server_.bind_to_any_port("127.0.0.1");
        running_ = std::make_unique<ServerThread>(server_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Every path requested so far, in order.
    std::vector<std::string> Requested() {
        std::lock_guard lock(mutex_);
        return requested_;
    }

private:
    httplib::Server::Handler Serve(TRoute route) {
        return [this, route](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                requested_.push_back(request.path);
            }
            if (route.Handler) {
                route.Handler(request, response);
                return;
            }
            response.status = route.Status;
            for (const auto& [name, value] : route.Headers) response.set_header(name, value);
            response.body = route.Body;
        };
    }

    httplib::Server server_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> requested_;
    // Last, so that it stops the server before the members its handlers use go.
    std::unique_ptr<ServerThread> running_;
};

// A listening socket on 127.0.0.1 with a free port, which goes to *port.
inline int ListenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 8);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

// A loopback socket that accepts connections into its backlog and never
// answers. Bound to 127.0.0.1 port 0.
class SilentListener {
public:
    SilentListener() : fd_(ListenOnLoopback(port_)) {}
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }

private:
    int port_ = 0;  // before fd_: opening the socket sets it
    int fd_;
};

// A loopback port with nobody listening: bound once to learn a free number,
// then released.
inline int RefusingPort() {
    int port = SilentListener().Port();
    return port;
}

}  // namespace quillon::test
