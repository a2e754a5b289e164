#pragma once

// A loopback server for answers no HTTP library sends: for each connection it
// reads the request header, asks a function for the bytes to send, sends
// them (at once, or held part way) and closes the connection, or resets it.
// Bound to 127.0.0.1 port 0; one connection at a time, on a thread of its own.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/LoopbackServer.h"

namespace quillon::test {

struct TRawAnswer {
    TRawAnswer(std::string bytes = {}, bool reset = false)
        : Bytes(std::move(bytes)), Reset(reset) {}

    std::string Bytes;   // sent as they are; empty: nothing
    bool Reset = false;  // end with a reset instead of an orderly close
    // Sends the first HoldAt bytes, then waits until Released() holds (or the
    // server stops) before the rest: a transfer caught in the middle.
    std::size_t HoldAt = std::string::npos;
    std::function<bool()> Released;
};

class RawServer {
public:
    using Answerer = std::function<TRawAnswer(const std::string& requestHeader)>;

    explicit RawServer(Answerer answer) : answer_(std::move(answer)), fd_(ListenOnLoopback(port_)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    // True when fd is readable within a short wait; false when stopping.
    bool WaitReadable(int fd) const {
        pollfd wanted{fd, POLLIN, 0};
        while (!stop_)
            if (::poll(&wanted, 1, 20) > 0) return true;
        return false;
    }

    // False once the peer is gone.
    static bool Send(int client, const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t put =
                ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (put <= 0) return false;
            sent += static_cast<std::size_t>(put);
        }
        return true;
    }

    void Serve() {
        while (WaitReadable(fd_)) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char buffer[65536];
            while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(client)) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            const TRawAnswer answer = answer_(request.substr(0, request.find("\r\n\r\n")));
            const std::size_t hold = std::min(answer.HoldAt, answer.Bytes.size());
            bool open = Send(client, answer.Bytes.substr(0, hold));
            if (open && hold < answer.Bytes.size()) {
                while (!stop_ && !answer.Released())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                Send(client, answer.Bytes.substr(hold));
            }
            if (answer.Reset) {
                linger abrupt{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
            }
            ::close(client);
        }
    }

    Answerer answer_;
    int port_ = 0;  // before fd_: opening the socket sets it
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace quillon::test
