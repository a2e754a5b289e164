#pragma once

// A start of the desktop program's single-instance guard in a process of its
// own (app/peer/OneInstancePeer.cpp): the first one listens as the running
// desktop program does, a later one hands its arguments over.

#include <signal.h>

#include <QProcess>
#include <QStringList>
#include <string>
#include <vector>

#include "support/EventLoop.h"

namespace quillon::test {

class InstancePeer {
public:
    InstancePeer(const std::string& socket, const std::vector<std::string>& arguments,
                 int waitMs = 10000) {
        EnsureApplication();
        QStringList list{QString::fromStdString(socket), QString::number(waitMs)};
        for (const std::string& argument : arguments) list << QString::fromStdString(argument);
        process_.start(QStringLiteral(QUILLON_ONE_INSTANCE_PEER), list);
    }
    ~InstancePeer() {
        process_.kill();
        process_.waitForFinished();
    }
    InstancePeer(const InstancePeer&) = delete;
    InstancePeer& operator=(const InstancePeer&) = delete;

    // Everything printed so far.
    const std::string& Out() {
        out_ += process_.readAllStandardOutput().toStdString();
        return out_;
    }
    // Waits until the output holds text.
    bool Says(const std::string& text) {
        return RunLoopUntil([&] { return Out().find(text) != std::string::npos; });
    }
    bool Ended() {
        return RunLoopUntil([&] { return process_.state() == QProcess::NotRunning; });
    }
    int ExitCode() const { return process_.exitCode(); }
    // Ends it as a crash would, leaving its socket file behind.
    void KillHard() {
        ::kill(pid_t(process_.processId()), SIGKILL);
        Ended();
    }

private:
    QProcess process_;
    std::string out_;
};

}  // namespace quillon::test
