#pragma once

// The fake NetworkManager (fake/FakeNetworkManager.cpp) run for one test on
// the session bus, with its control calls.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <string>

#include "support/EventLoop.h"

namespace quillon::test {

class FakeNetwork {
public:
    FakeNetwork() {
        EnsureApplication();
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(QUILLON_FAKE_NETWORKMANAGER), {});
        auto* bus = QDBusConnection::sessionBus().interface();
        started_ = RunLoopUntil([&] {
            return bus->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager"))
                .value();
        });
    }
    ~FakeNetwork() {
        process_.terminate();
        process_.waitForFinished(5000);
        auto* bus = QDBusConnection::sessionBus().interface();
        RunLoopUntil([&] {
            return !bus->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager"))
                        .value();
        });
    }
    FakeNetwork(const FakeNetwork&) = delete;
    FakeNetwork& operator=(const FakeNetwork&) = delete;

    bool Started() const { return started_; }

    void AddConnection(const QString& id, const QString& type) {
        Control("AddConnection", {id, type});
    }
    void FailNext(const QString& id, uint count, uint reason) {
        Control("FailNext", {id, count, reason});
    }
    void HoldActivating(const QString& id) { Control("HoldActivating", {id}); }
    void OpenNow(const QString& id) { Control("OpenNow", {id}); }
    void Drop(const QString& id) { Control("Drop", {id}); }

private:
    void Control(const char* method, const QList<QVariant>& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"),
            QStringLiteral("/org/quillon/test/Control"),
            QStringLiteral("org.quillon.test.FakeNetworkManager"), QString::fromLatin1(method));
        call.setArguments(arguments);
        QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method;
    }

    QProcess process_;
    bool started_ = false;
};

}  // namespace quillon::test
