#pragma once

// Powering the computer off at the end of a scheduled run: TPowerOff is what
// the program asks for, TLogindPowerOff asks systemd-logind over D-Bus.

#include <QDBusConnection>
#include <string>

namespace quillon {

class TPowerOff {
public:
    virtual ~TPowerOff() = default;
    // Asks for the power-off; "" when it was accepted, otherwise why not.
    virtual std::string PowerOff() = 0;
};

// org.freedesktop.login1 Manager.PowerOff(interactive = false) on the bus it
// is given (the system bus in the program).
class TLogindPowerOff : public TPowerOff {
public:
    explicit TLogindPowerOff(QDBusConnection bus = QDBusConnection::systemBus());
    std::string PowerOff() override;

private:
    QDBusConnection bus_;
};

// Asks for the power-off and writes a refusal to the event log as
// "Shutdown error: " and the reason. True when it was accepted.
bool PowerOffOrLog(TPowerOff& powerOff);

}  // namespace quillon
