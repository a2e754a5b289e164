/*
 * Checks TLogindPowerOff and PowerOffOrLog against a fake logind that a child process registers on
 * the test's session bus. FakeLogin1 starts that process and waits for the service name to appear.
 * On destruction it stops the process and waits for the name to vanish, so a later test can rely
 * on logind being absent. The fake prints each call it receives, and the tests read that output
 * back.
 */
#include "app/PowerOff.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QProcess>

#include "foundation/Logging.h"
#include "support/EventLoop.h"

namespace quillon {
namespace {

using test::RunLoopUntil;

bool Login1Registered() {
    return QDBusConnection::sessionBus()
        .interface()
        ->isServiceRegistered(QStringLiteral("org.freedesktop.login1"))
        .value();
}

// The fake logind (fake/FakeLogin1.cpp) on the test's private session bus.
class FakeLogin1 {
public:
    explicit FakeLogin1(const QStringList& arguments = {}) {
        test::EnsureApplication();
        process_.start(QStringLiteral(QUILLON_FAKE_LOGIN1), arguments);
        // Records whether the name appeared while the loop ran.
        started_ = RunLoopUntil(Login1Registered);
    }
    ~FakeLogin1() {
        process_.terminate();
        process_.waitForFinished(5000);
        RunLoopUntil([] { return !Login1Registered(); });
    }
    FakeLogin1(const FakeLogin1&) = delete;
    FakeLogin1& operator=(const FakeLogin1&) = delete;

    bool Started() const { return started_; }
    std::string Out() {
        // Waits up to a second for output, then returns all of it.
        process_.waitForReadyRead(1000);
        return process_.readAllStandardOutput().toStdString();
    }

private:
    QProcess process_;
    bool started_ = false;
};

TEST(LogindPowerOff, AsksLogindToPowerOffWithoutAskingTheUser) {
    FakeLogin1 logind;
    ASSERT_TRUE(logind.Started());
    TLogindPowerOff powerOff(QDBusConnection::sessionBus());
    EXPECT_TRUE(PowerOffOrLog(powerOff));
    // The call must reach logind with interactive set to false.
    EXPECT_EQ(logind.Out(), "PowerOff interactive=false\n");
}

TEST(LogindPowerOff, ARefusalIsLoggedWithItsReason) {
    FakeLogin1 logind({"refuse"});
    ASSERT_TRUE(logind.Started());
    TLogindPowerOff powerOff(QDBusConnection::sessionBus());
    EXPECT_FALSE(PowerOffOrLog(powerOff));
    // On a refusal PowerOffOrLog returns false and logs the bus error name with its text.
    EXPECT_EQ(TLog::EventLog().LastMessage(),
              "Shutdown error: org.freedesktop.DBus.Error.AccessDenied: Permission denied");
}

TEST(LogindPowerOff, WithoutLogindTheErrorNamesTheMissingService) {
    test::EnsureApplication();
    ASSERT_FALSE(Login1Registered());
    TLogindPowerOff powerOff(QDBusConnection::sessionBus());
    const std::string error = powerOff.PowerOff();
    EXPECT_NE(error.find("org.freedesktop.DBus.Error.ServiceUnknown"), std::string::npos) << error;
}

TEST(LogindPowerOff, WithoutABusTheErrorSaysSo) {
    // A connection by a name that was never opened, so there is no bus to call; the error must
    // begin with "no system bus".
    TLogindPowerOff powerOff(QDBusConnection(QStringLiteral("no such bus")));
    EXPECT_EQ(powerOff.PowerOff().rfind("no system bus", 0), 0u);
}

}  // namespace
}  // namespace quillon
