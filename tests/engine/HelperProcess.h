#pragma once

// Test helpers for fixtures that run an outside program: finding it, a free
// loopback port for it, starting it, waiting until it accepts connections and
// stopping it again.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/LoopbackServer.h"

namespace quillon::test {

// The full path of program, or empty when it is not installed. Looks in PATH
// and in the system folders a non-root PATH may leave out.
inline std::string FindProgram(const std::string& program) {
    QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QString::fromStdString(program),
                                               {"/usr/sbin", "/sbin", "/usr/local/sbin"});
    return found.toStdString();
}

// A 127.0.0.1 port nobody listens on at the moment of the call.
inline int FreeLoopbackPort() {
    return RefusingPort();
}

inline bool AcceptsConnections(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Runs program to its end; returns its exit code, or -1 when it could not be
// started or did not end within limitMs. Its merged output goes to *output.
inline int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::string* output = nullptr, int limitMs = 30000) {
    QProcess process;
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), list);
    bool ended = process.waitForStarted() && process.waitForFinished(limitMs);
    if (output != nullptr) *output = process.readAll().toStdString();
    if (!ended || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

// A program that serves on a loopback port for the lifetime of this object.
// Its output goes to logFile, which Log() reads back for failure messages.
class ServerProcess {
public:
    ServerProcess(const std::string& program, const std::vector<std::string>& arguments,
                  std::string logFile)
        : logFile_(std::move(logFile)) {
        QStringList list;
        for (const std::string& argument : arguments) list << QString::fromStdString(argument);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(QString::fromStdString(logFile_));
        process_.start(QString::fromStdString(program), list);
        process_.waitForStarted();
    }
    ~ServerProcess() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Waits (bounded) until the program accepts connections on port; false
    // when it ended or never did.
    bool WaitUntilAccepting(int port) {
        for (int attempt = 0; attempt < 250; ++attempt) {
            if (process_.state() == QProcess::NotRunning) return false;
            if (AcceptsConnections(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string Log() const {
        std::ifstream in(logFile_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string logFile_;
    QProcess process_;
};

}  // namespace quillon::test
