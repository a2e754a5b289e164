#pragma once

// TNetworkManagerService: TDialupService over NetworkManager's D-Bus API on
// the bus it is given (the system bus in the program). Entries are
// NetworkManager connections of every kind, named by their id; the secrets
// stay with NetworkManager.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <memory>

#include "dialup/DialupService.h"

namespace quillon {

class TNetworkManagerService : public QObject, public TDialupService {
    Q_OBJECT
public:
    explicit TNetworkManagerService(QDBusConnection bus);
    // The system bus.
    static std::unique_ptr<TNetworkManagerService> OnSystemBus();

    bool Available() const override;
    std::string Reason() const override;
    std::vector<std::string> Entries() override;
    std::vector<TActiveConnection> ActiveConnections() override;
    std::string DeviceType(const std::string& entry) override;
    bool Activate(const std::string& entry, std::string& handle, std::string& error) override;
    bool Deactivate(const std::string& handle, std::string& error) override;

private slots:
    void ActiveStateChanged(uint state, uint reason, const QDBusMessage& message);

private:
    struct TEntry {
        QString Path;
        std::string Name;
        std::string Type;
    };
    // Every connection of the settings service, in its order.
    std::vector<TEntry> ReadEntries();
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QList<QVariant>& arguments = {});
    QVariant Property(const QString& path, const QString& interface, const QString& name);

    QDBusConnection bus_;
};

}  // namespace quillon
