/*
 * Asks systemd-logind over D-Bus to power the computer off, and logs the reason when the request
 * is refused.
 */
#include "app/PowerOff.h"

#include <QDBusMessage>

#include "foundation/Logging.h"

namespace quillon {

TLogindPowerOff::TLogindPowerOff(QDBusConnection bus) : bus_(std::move(bus)) {}

std::string TLogindPowerOff::PowerOff() {
    if (!bus_.isConnected()) {
        const std::string why = bus_.lastError().message().toStdString();
        return "no system bus" + (why.empty() ? std::string() : ": " + why);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    // The single argument is interactive = false, and the call blocks until logind replies.
    call.setArguments({false});
    const QDBusMessage reply = bus_.call(call);
    if (reply.type() == QDBusMessage::ReplyMessage) return {};
    // An error reply becomes the error name, a colon and the message, which PowerOffOrLog writes
    // to the event log.
    return (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
}

bool PowerOffOrLog(TPowerOff& powerOff) {
    const std::string error = powerOff.PowerOff();
    if (!error.empty()) TLog::EventLog().Write("Shutdown error: " + error);
    return error.empty();
}

}  // namespace quillon
