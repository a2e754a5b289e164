#include "cli/PasswordInput.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

constexpr const char* kTerminal = "/dev/tty";

// The terminal file opened for reading and writing; closed at the end of scope.
class TTerminalFile {
public:
    TTerminalFile() : fd_(open(kTerminal, O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~TTerminalFile() {
        if (fd_ >= 0) close(fd_);
    }
    TTerminalFile(const TTerminalFile&) = delete;
    TTerminalFile& operator=(const TTerminalFile&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// The terminal settings to put back when Ctrl-C ends the program while the
// echo is off.
int echoFd = -1;
termios echoSaved{};

void RestoreEchoAndDie(int signal) {
    tcsetattr(echoFd, TCSANOW, &echoSaved);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Echo off until the end of scope. Where Ctrl-C would end the program (no
// handler of its own is installed), the echo is put back first.
class TEchoOff {
public:
    explicit TEchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;
        echoFd = fd_;
        echoSaved = saved_;
        struct sigaction restore {};
        restore.sa_handler = RestoreEchoAndDie;
        sigemptyset(&restore.sa_mask);
        for (int i = 0; i < 2; ++i) {
            sigaction(kSignals[i], nullptr, &previous_[i]);
            replaced_[i] = previous_[i].sa_handler == SIG_DFL &&
                           sigaction(kSignals[i], &restore, nullptr) == 0;
        }
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~TEchoOff() {
        if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
        for (int i = 0; i < 2; ++i) {
            if (replaced_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
        }
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    static constexpr int kSignals[2] = {SIGINT, SIGTERM};

    int fd_;
    termios saved_{};
    bool active_ = false;
    struct sigaction previous_[2]{};
    bool replaced_[2] = {false, false};
};

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// One line from fd; nullopt at end of input before any byte.
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.empty() ? std::nullopt : std::optional(line);
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace

std::string ReadPasswordFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int error = errno;
        throw EOSError("Cannot read the password file " + file + ": " + std::strerror(error),
                       error);
    }
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool HasTerminal() {
    // Standard input decides: a program fed by a pipe or a file runs for a
    // script, even when a terminal is around to ask on.
    return isatty(STDIN_FILENO) == 1 && TTerminalFile().Fd() >= 0;
}

std::optional<std::string> AskOnTerminal(const std::string& prompt, bool echo) {
    if (!HasTerminal()) return std::nullopt;
    TTerminalFile terminal;
    if (terminal.Fd() < 0) return std::nullopt;
    WriteAll(terminal.Fd(), prompt);
    if (echo) return ReadLine(terminal.Fd());
    TEchoOff quiet(terminal.Fd());
    return ReadLine(terminal.Fd());
}

}  // namespace quillon
