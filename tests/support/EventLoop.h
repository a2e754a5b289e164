#pragma once

// The Qt application of a test program, and running its loop until a
// condition holds.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <clocale>
#include <functional>

namespace quillon::test {

// The Qt application every test runs its loop in.
inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "quillon_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() != nullptr) return;
    new QCoreApplication(argc, argv);
    // Qt takes the machine's locale; the expected system error texts are the
    // C locale's.
    std::setlocale(LC_ALL, "C");
}

// Runs the loop until done() holds or the limit passes; true when done() held.
inline bool RunLoopUntil(const std::function<bool()>& done, int limitMs = 10000) {
    EnsureApplication();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

}  // namespace quillon::test
