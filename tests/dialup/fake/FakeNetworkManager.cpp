// A stand-in for NetworkManager on a private session bus, for the dial-up
// tests. It owns org.freedesktop.NetworkManager and answers only the calls
// the program makes; the tests steer it through its control object
// (org.quillon.test.FakeNetworkManager at /org/quillon/test/Control).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>
#include <map>

namespace {

using TSettingsMap = QMap<QString, QVariantMap>;

const QString kBase = QStringLiteral("/org/freedesktop/NetworkManager");
constexpr QDBusConnection::RegisterOptions kExport = QDBusConnection::ExportAllSlots |
                                                     QDBusConnection::ExportAllSignals |
                                                     QDBusConnection::ExportAllProperties;

// NetworkManager's active-connection states and reasons used here.
constexpr uint kActivating = 1, kActivated = 2, kDeactivating = 3, kDeactivated = 4;
constexpr uint kReasonNone = 1, kReasonUserDisconnected = 2, kReasonDeviceDisconnected = 3;

class Connection : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Settings.Connection")
public:
    Connection(QString id, QString type) : Id(std::move(id)), Type(std::move(type)) {}
    QString Id, Type;
    uint FailuresLeft = 0;
    uint FailureReason = 0;
    bool Hold = false;  // stays activating until deactivated
public slots:
    TSettingsMap GetSettings() {
        TSettingsMap settings;
        settings[QStringLiteral("connection")] = {{QStringLiteral("id"), Id},
                                                  {QStringLiteral("type"), Type}};
        return settings;
    }
};

class Active : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Connection.Active")
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Type READ type)
    Q_PROPERTY(uint State READ state)
public:
    Active(QString id, QString type) : id_(std::move(id)), type_(std::move(type)) {}
    QString id() const { return id_; }
    QString type() const { return type_; }
    uint state() const { return state_; }
    void Set(uint state, uint reason) {
        state_ = state;
        emit StateChanged(state, reason);
    }
signals:
    void StateChanged(uint state, uint reason);

private:
    QString id_, type_;
    uint state_ = kActivating;
};

class Network : public QObject {
    Q_OBJECT
public:
    explicit Network(QDBusConnection bus) : bus_(std::move(bus)) {}
    QDBusConnection bus_;
    std::map<QString, Connection*> connections;  // by path
    std::map<QString, Active*> active;           // by path
    int next = 1;

    Connection* Named(const QString& id) {
        for (auto& [path, connection] : connections)
            if (connection->Id == id) return connection;
        return nullptr;
    }
    QString OpenActive(const QString& id, uint state) {
        QString path = kBase + QStringLiteral("/ActiveConnection/") + QString::number(next++);
        Connection* entry = Named(id);
        auto* connection = new Active(id, entry ? entry->Type : QString());
        connection->setParent(this);
        bus_.registerObject(path, connection, kExport);
        active[path] = connection;
        if (state != kActivating) connection->Set(state, kReasonNone);
        return path;
    }
    void Close(const QString& path, uint reason) {
        auto found = active.find(path);
        if (found == active.end()) return;
        Active* connection = found->second;
        active.erase(found);
        // The object stays on the bus: QtDBus drops a signal whose object
        // is unregistered before the signal was relayed.
        connection->Set(kDeactivated, reason);
    }
    QString PathOf(const QString& id) {
        for (auto& [path, connection] : active)
            if (connection->id() == id) return path;
        return {};
    }
};

class Manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(QList<QDBusObjectPath> ActiveConnections READ activeConnections)
public:
    explicit Manager(Network& network) : network_(network) {}
    QList<QDBusObjectPath> activeConnections() const {
        QList<QDBusObjectPath> paths;
        for (auto& [path, connection] : network_.active) paths << QDBusObjectPath(path);
        return paths;
    }
public slots:
    QDBusObjectPath ActivateConnection(const QDBusObjectPath& connectionPath,
                                       const QDBusObjectPath&, const QDBusObjectPath&,
                                       const QDBusMessage& message) {
        auto found = network_.connections.find(connectionPath.path());
        if (found == network_.connections.end()) {
            message.setDelayedReply(true);
            network_.bus_.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.NetworkManager.UnknownConnection"),
                QStringLiteral("Connection not found")));
            return {};
        }
        Connection* connection = found->second;
        QString path = network_.OpenActive(connection->Id, kActivating);
        QTimer::singleShot(0, this, [this, path, connection] {
            auto active = network_.active.find(path);
            if (active == network_.active.end()) return;
            active->second->Set(kActivating, kReasonNone);
            if (connection->Hold) return;
            if (connection->FailuresLeft > 0) {
                --connection->FailuresLeft;
                network_.Close(path, connection->FailureReason);
            } else {
                active->second->Set(kActivated, kReasonNone);
            }
        });
        return QDBusObjectPath(path);
    }
    void DeactivateConnection(const QDBusObjectPath& path, const QDBusMessage& message) {
        auto found = network_.active.find(path.path());
        if (found == network_.active.end()) {
            message.setDelayedReply(true);
            network_.bus_.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.NetworkManager.ConnectionNotActive"),
                QStringLiteral("The connection is not active")));
            return;
        }
        found->second->Set(kDeactivating, kReasonUserDisconnected);
        QString closing = path.path();
        QTimer::singleShot(0, this,
                           [this, closing] { network_.Close(closing, kReasonUserDisconnected); });
    }

private:
    Network& network_;
};

class Settings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Settings")
public:
    explicit Settings(Network& network) : network_(network) {}
public slots:
    QList<QDBusObjectPath> ListConnections() {
        QList<QDBusObjectPath> paths;
        for (auto& [path, connection] : network_.connections) paths << QDBusObjectPath(path);
        return paths;
    }

private:
    Network& network_;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillon.test.FakeNetworkManager")
public:
    explicit Control(Network& network) : network_(network) {}
public slots:
    void AddConnection(const QString& id, const QString& type) {
        QString path = kBase + QStringLiteral("/Settings/") + QString::number(network_.next++);
        auto* connection = new Connection(id, type);
        connection->setParent(&network_);
        network_.bus_.registerObject(path, connection, kExport);
        network_.connections[path] = connection;
    }
    // The next count activations of id fail with reason.
    void FailNext(const QString& id, uint count, uint reason) {
        if (Connection* connection = network_.Named(id)) {
            connection->FailuresLeft = count;
            connection->FailureReason = reason;
        }
    }
    void HoldActivating(const QString& id) {
        if (Connection* connection = network_.Named(id)) connection->Hold = true;
    }
    // id is open already, as if someone else had connected it.
    void OpenNow(const QString& id) { network_.OpenActive(id, kActivated); }
    // The line drops.
    void Drop(const QString& id) { network_.Close(network_.PathOf(id), kReasonDeviceDisconnected); }

private:
    Network& network_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<TSettingsMap>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    Network network(bus);
    Manager manager(network);
    Settings settings(network);
    Control control(network);
    bus.registerObject(kBase, &manager, kExport);
    bus.registerObject(kBase + QStringLiteral("/Settings"), &settings, kExport);
    bus.registerObject(QStringLiteral("/org/quillon/test/Control"), &control, kExport);
    if (!bus.registerService(QStringLiteral("org.freedesktop.NetworkManager"))) {
        std::fprintf(stderr, "cannot own org.freedesktop.NetworkManager\n");
        return 1;
    }
    return app.exec();
}

#include "FakeNetworkManager.moc"
