#pragma once

// The built program run as a user runs it, with a home folder of its own,
// against a local web site.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/TestSite.h"
#include "support/TestSupport.h"

namespace quillon::test {

struct TRun {
    int ExitCode = -1;
    std::string Out, Err;
};

// A home of its own for the program: its data folder and settings live here.
class ProgramRun : public ::testing::Test {
protected:
    // Starts the program; Finish waits for it. inChild runs in the child
    // process before the program starts (async-signal-safe calls only). With
    // keyring set, the program runs on a private session bus with a keyring
    // (Secret Service) of its own, unlocked with a known password; otherwise
    // there is no session bus and so no keyring.
    void Start(QProcess& process, const std::vector<std::string>& arguments,
               std::function<void()> inChild = {}, bool keyring = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home_.Path("home")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome_));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home_.Path("home/config")));
        std::filesystem::create_directories(home_.Path("home/run"));
        std::filesystem::permissions(home_.Path("home/run"), std::filesystem::perms::owner_all);
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home_.Path("home/run")));
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        if (inChild) process.setChildProcessModifier(inChild);
        QStringList list;
        for (const std::string& argument : arguments) list << QString::fromStdString(argument);
        if (keyring) {
            list.prepend(QString::fromStdString(program_));
            list = QStringList{"--", "sh", "-c",
                               "echo -n keyring-pw | gnome-keyring-daemon --unlock "
                               "--components=secrets >/dev/null && exec \"$@\"",
                               "sh"} +
                   list;
            process.start("dbus-run-session", list);
        } else {
            process.start(QString::fromStdString(program_), list);
        }
        ASSERT_TRUE(process.waitForStarted());
    }

    TRun Finish(QProcess& process) {
        TRun run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end";
            return run;
        }
        run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.Out = process.readAllStandardOutput().toStdString();
        run.Err = process.readAllStandardError().toStdString();
        return run;
    }

    TRun Run(const std::vector<std::string>& arguments, bool keyring = false) {
        QProcess process;
        Start(process, arguments, {}, keyring);
        return Finish(process);
    }

    // Every file below the test's home and copy folders that holds text. The
    // runtime folder is left out: it holds only the sockets of a keyring run's
    // daemons, which remove them as they quit, after the program has ended.
    std::vector<std::string> FilesHolding(const std::string& text) const {
        std::vector<std::string> found;
        const std::filesystem::path runtime = home_.Path("home/run");
        for (auto it = std::filesystem::recursive_directory_iterator(home_.Root());
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            const std::filesystem::directory_entry& entry = *it;
            if (entry.path() == runtime) {
                it.disable_recursion_pending();
                continue;
            }
            if (!entry.is_regular_file()) continue;
            if (quillon::testing::FileText(entry.path().string()).find(text) != std::string::npos)
                found.push_back(entry.path().string());
        }
        return found;
    }

    // Waits until the site was asked for path.
    bool WaitForRequest(const std::string& path) {
        for (int i = 0; i < 3000; ++i) {
            const std::vector<std::string> requested = site_.Requested();
            if (std::find(requested.begin(), requested.end(), path) != requested.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string Copy(const std::string& name = "") const { return home_.Path("copy/" + name); }
    std::string Saved(const std::string& name) const {
        return quillon::testing::FileText(Copy(name));
    }

    quillon::testing::TempFolder home_;
    std::string program_ = QUILLON_PROGRAM;  // the program run
    // XDG_DATA_HOME of the program: its data folder is "Quillon/" there.
    std::string dataHome_ = home_.Path("home/data");
    TTestSite site_;
};

}  // namespace quillon::test
