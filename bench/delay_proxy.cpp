// A reverse proxy on 127.0.0.1 that holds every response for a fixed time
// before passing it on, so that a local server behaves like a distant one.
// bench/mirror.sh puts it in front of nginx.
//
//   delay_proxy UPSTREAM_PORT DELAY_MS [LISTEN_PORT]
//
// It prints "listening on 127.0.0.1:<port>" once it accepts connections
// (LISTEN_PORT 0 or none: a free port) and runs until it is killed.
//
// One thread per client connection, each with its own upstream connection that
// it keeps open between requests, so keep-alive works on both sides. Requests
// are handled one at a time per connection (pipelined requests wait in the
// buffer). A response is read whole from upstream (by Content-Length, chunked
// coding, or until upstream closes), held DELAY_MS, then sent in one piece.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr const char* kUsage = "usage: delay_proxy UPSTREAM_PORT DELAY_MS [LISTEN_PORT]";
// A request or response head longer than this is refused; nginx's own limit is 8 KiB a line.
constexpr std::size_t kMaxHead = 64 * 1024;
// A client connection idle this long is closed (the tools keep theirs far shorter).
constexpr int kIdleSeconds = 120;

struct PeerClosed {};

// A socket with a read buffer. Reads throw PeerClosed on an orderly close
// before the expected data, std::runtime_error on a socket error.
class Connection {
public:
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Open(int fd) {
        Close();
        fd_ = fd;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        buffer_.clear();
    }

    // Reads more bytes into the buffer; false when the peer closed.
    bool Fill() {
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            if (n == 0) return false;
            if (errno == EINTR) continue;
            // An idle time-out or a reset counts as a close: between two requests both are
            // the ordinary end of a kept connection.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNRESET) return false;
            throw std::runtime_error(std::string("recv: ") + std::strerror(errno));
        }
    }

    // The head up to and including the empty line.
    std::string ReadHead() {
        for (;;) {
            const std::size_t end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos) return Take(end + 4);
            if (buffer_.size() > kMaxHead) throw std::runtime_error("head too long");
            if (!Fill()) throw PeerClosed{};
        }
    }

    std::string ReadLine() {
        for (;;) {
            const std::size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) return Take(end + 2);
            if (buffer_.size() > kMaxHead) throw std::runtime_error("line too long");
            if (!Fill()) throw PeerClosed{};
        }
    }

    std::string ReadExactly(std::size_t count) {
        while (buffer_.size() < count) {
            if (!Fill()) throw PeerClosed{};
        }
        return Take(count);
    }

    std::string ReadUntilClose() {
        while (Fill()) {
        }
        return Take(buffer_.size());
    }

    void SendAll(std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error(std::string("send: ") + std::strerror(errno));
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
    }

private:
    std::string Take(std::size_t count) {
        std::string head = buffer_.substr(0, count);
        buffer_.erase(0, count);
        return head;
    }

    int fd_;
    std::string buffer_;
};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

bool ContainsToken(std::string_view list, std::string_view token) {
    std::string lowered(list);
    for (char& c : lowered) c = Lower(c);
    return lowered.find(token) != std::string::npos;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// What the proxy needs from a request or response head.
struct Head {
    std::string firstLine;
    std::optional<std::size_t> contentLength;
    bool chunked = false;
    bool connectionClose = false;
    bool connectionKeepAlive = false;
};

Head ParseHead(const std::string& text) {
    Head head;
    std::size_t start = 0;
    std::size_t end = text.find("\r\n");
    head.firstLine = text.substr(0, end);
    while (end != std::string::npos && end + 2 < text.size()) {
        start = end + 2;
        end = text.find("\r\n", start);
        const std::string_view line(text.data() + start, end - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = Trim(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        if (EqualsIgnoringCase(name, "content-length")) {
            head.contentLength = std::stoull(std::string(value));
        } else if (EqualsIgnoringCase(name, "transfer-encoding")) {
            head.chunked = ContainsToken(value, "chunked");
        } else if (EqualsIgnoringCase(name, "connection")) {
            head.connectionClose = ContainsToken(value, "close");
            head.connectionKeepAlive = ContainsToken(value, "keep-alive");
        }
    }
    return head;
}

// Reads a chunked body with its trailer, returned as received.
std::string ReadChunkedBody(Connection& from) {
    std::string body;
    for (;;) {
        const std::string sizeLine = from.ReadLine();
        body += sizeLine;
        const std::size_t size = std::stoull(sizeLine, nullptr, 16);
        if (size == 0) break;
        body += from.ReadExactly(size + 2);
    }
    for (;;) {
        const std::string trailer = from.ReadLine();
        body += trailer;
        if (trailer == "\r\n") return body;
    }
}

int StatusCode(const std::string& statusLine) {
    const std::size_t space = statusLine.find(' ');
    if (space == std::string::npos) throw std::runtime_error("bad status line: " + statusLine);
    return std::stoi(statusLine.substr(space + 1, 3));
}

int ConnectUpstream(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::runtime_error(std::string("connect to upstream: ") + std::strerror(error));
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

struct Exchange {
    std::string response;
    bool keepUpstream = true;
    bool keepClient = true;
};

// Sends one request upstream and reads its whole response (after any 1xx).
Exchange ForwardRequest(Connection& upstream, int upstreamPort, const std::string& requestHead,
                        const Head& request, const std::string& requestBody) {
    if (!upstream.IsOpen()) upstream.Open(ConnectUpstream(upstreamPort));
    upstream.SendAll(requestHead + requestBody);
    const bool isHead = request.firstLine.rfind("HEAD ", 0) == 0;
    Exchange exchange;
    for (;;) {
        const std::string responseHead = upstream.ReadHead();
        const Head response = ParseHead(responseHead);
        const int status = StatusCode(response.firstLine);
        exchange.response += responseHead;
        if (status >= 100 && status < 200) continue;
        const bool hasBody = !isHead && status != 204 && status != 304;
        if (hasBody && response.chunked) {
            exchange.response += ReadChunkedBody(upstream);
        } else if (hasBody && response.contentLength) {
            exchange.response += upstream.ReadExactly(*response.contentLength);
        } else if (hasBody) {
            exchange.response += upstream.ReadUntilClose();
            exchange.keepUpstream = false;
            exchange.keepClient = false;
        }
        if (response.connectionClose) {
            exchange.keepUpstream = false;
            exchange.keepClient = false;
        }
        return exchange;
    }
}

void ServeClient(int clientFd, int upstreamPort, std::chrono::milliseconds delay) {
    Connection client(clientFd);
    Connection upstream(-1);
    try {
        for (;;) {
            std::string requestHead;
            try {
                requestHead = client.ReadHead();
            } catch (const PeerClosed&) {
                return;  // the client closed between requests: the usual end
            }
            const Head request = ParseHead(requestHead);
            if (request.chunked) {
                client.SendAll(
                    "HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\nConnection: "
                    "close\r\n\r\n");
                return;
            }
            const std::string body = client.ReadExactly(request.contentLength.value_or(0));
            Exchange exchange;
            try {
                exchange = ForwardRequest(upstream, upstreamPort, requestHead, request, body);
            } catch (const PeerClosed&) {
                // nginx closed a kept connection before answering: retry once on a new one.
                upstream.Close();
                exchange = ForwardRequest(upstream, upstreamPort, requestHead, request, body);
            }
            std::this_thread::sleep_for(delay);
            client.SendAll(exchange.response);
            if (!exchange.keepUpstream) upstream.Close();
            const bool http10 = request.firstLine.find("HTTP/1.0") != std::string::npos;
            if (!exchange.keepClient || request.connectionClose ||
                (http10 && !request.connectionKeepAlive)) {
                return;
            }
        }
    } catch (const PeerClosed&) {
        std::cerr << "delay_proxy: a peer closed in the middle of a message\n";
    } catch (const std::exception& e) {
        std::cerr << "delay_proxy: " << e.what() << '\n';
    }
}

// A whole decimal number from 0 to max, or an exception naming what was expected.
int ParseNumber(const char* text, int max, const char* what) {
    std::size_t used = 0;
    int value = -1;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        // value stays -1 and is refused below
    }
    if (value < 0 || value > max || text[used] != '\0')
        throw std::runtime_error(std::string("bad ") + what + ": " + text);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << kUsage << '\n';
        return 2;
    }
    try {
        const int upstreamPort = ParseNumber(argv[1], 65535, "port");
        const std::chrono::milliseconds delay(ParseNumber(argv[2], 60000, "delay"));
        const int listenPort = argc == 4 ? ParseNumber(argv[3], 65535, "port") : 0;

        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(listenPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 128) != 0) {
            throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
        }
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        std::cout << "listening on 127.0.0.1:" << ntohs(address.sin_port) << std::endl;

        for (;;) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                throw std::runtime_error(std::string("accept: ") + std::strerror(errno));
            }
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            timeval idle{kIdleSeconds, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
            std::thread(ServeClient, client, upstreamPort, delay).detach();
        }
    } catch (const std::exception& e) {
        std::cerr << "delay_proxy: " << e.what() << '\n';
        return 1;
    }
}
