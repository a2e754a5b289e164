/*
 * Provides the dial-up service through NetworkManager's D-Bus API, using blocking calls on the bus
 * it was given. Each public query first checks Reason, which asks whether the bus is connected and
 * the service is registered. Requests then go through Call, and Property wraps the standard
 * Properties.Get method. Connections are re-read from the settings service (ListConnections, then
 * GetSettings for each path) every time Entries, DeviceType or Activate runs. The constructor
 * subscribes to StateChanged from active connections; the slot turns each signal into a state code
 * and passes it to OnStateChanged.
 */
#include "dialup/NetworkManagerService.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "dialup/DialupStatus.h"

namespace quillon {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettings = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kConnection = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

using TSettingsMap = QMap<QString, QVariantMap>;

// A path list may arrive as a raw QDBusArgument or as a list that has already been demarshalled,
// and both forms are handled. An invalid variant, such as a failed Property result, gives an empty
// list.
QList<QDBusObjectPath> PathsOf(const QVariant& value) {
    QList<QDBusObjectPath> paths;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> paths;
    else
        paths = value.value<QList<QDBusObjectPath>>();
    return paths;
}

std::string Text(const QString& text) {
    return text.toStdString();
}

}  // namespace

TNetworkManagerService::TNetworkManagerService(QDBusConnection bus) : bus_(std::move(bus)) {
    // Registers the nested settings map type, so that qdbus_cast in ReadEntries can demarshal
    // GetSettings replies.
    qDBusRegisterMetaType<TSettingsMap>();
    // The empty path subscribes to StateChanged from every object with the Active interface on the
    // service. A disconnected bus gets no subscription, so no state notices arrive.
    if (bus_.isConnected())
        bus_.connect(kService, QString(), kActive, QStringLiteral("StateChanged"), this,
                     SLOT(ActiveStateChanged(uint, uint, QDBusMessage)));
}

std::unique_ptr<TNetworkManagerService> TNetworkManagerService::OnSystemBus() {
    return std::make_unique<TNetworkManagerService>(QDBusConnection::systemBus());
}

bool TNetworkManagerService::Available() const {
    // Availability is defined as having no reason, so the two answers cannot disagree.
    return Reason().empty();
}

std::string TNetworkManagerService::Reason() const {
    if (!bus_.isConnected()) {
        // The bus's last error text is appended after a colon only when it is not empty.
        std::string why = Text(bus_.lastError().message());
        return "No system message bus" + (why.empty() ? std::string() : ": " + why);
    }
    // This blocks on a round trip to the bus daemon every time availability is checked.
    if (!bus_.interface()->isServiceRegistered(kService).value())
        return "NetworkManager is not running";
    return {};
}

QDBusMessage TNetworkManagerService::Call(const QString& path, const QString& interface,
                                          const QString& method, const QList<QVariant>& arguments) {
    // Every call is addressed to the NetworkManager service. bus_.call waits for the answer, and a
    // failure comes back as an error message, not as an exception.
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return bus_.call(message);
}

QVariant TNetworkManagerService::Property(const QString& path, const QString& interface,
                                          const QString& name) {
    // Properties.Get takes the interface name and the property name, and its answer is a
    // QDBusVariant that is unwrapped here. A failed or empty reply yields an invalid QVariant;
    // callers detect it with isValid or by getting an empty string.
    QDBusMessage reply = Call(path, kProperties, QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Returns empty when the service is unavailable or ListConnections fails.
std::vector<TNetworkManagerService::TEntry> TNetworkManagerService::ReadEntries() {
    std::vector<TEntry> entries;
    if (!Available()) return entries;
    QDBusMessage reply = Call(kSettingsPath, kSettings, QStringLiteral("ListConnections"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return entries;
    // Each connection costs one GetSettings round trip. A connection whose settings cannot be read
    // is skipped, and the rest of the list is still read.
    for (const QDBusObjectPath& path : PathsOf(reply.arguments().first())) {
        QDBusMessage settings = Call(path.path(), kConnection, QStringLiteral("GetSettings"));
        if (settings.type() != QDBusMessage::ReplyMessage || settings.arguments().isEmpty())
            continue;
        TSettingsMap map = qdbus_cast<TSettingsMap>(settings.arguments().first());
        const QVariantMap connection = map.value(QStringLiteral("connection"));
        QString id = connection.value(QStringLiteral("id")).toString();
        // A connection without an id is left out, because entries are looked up by that name.
        if (id.isEmpty()) continue;
        // The type is lower-cased because StatusText expects the device type in lower case.
        entries.push_back({path.path(), Text(id),
                           Text(connection.value(QStringLiteral("type")).toString().toLower())});
    }
    return entries;
}

std::vector<std::string> TNetworkManagerService::Entries() {
    std::vector<std::string> names;
    // Connections that share an id each appear once per connection.
    for (const TEntry& entry : ReadEntries()) names.push_back(entry.Name);
    return names;
}

std::string TNetworkManagerService::DeviceType(const std::string& entry) {
    // A linear search that re-reads every connection's settings on each call; the first entry with
    // that name wins. An unknown name gives an empty type, and StatusText then adds nothing.
    for (const TEntry& known : ReadEntries())
        if (known.Name == entry) return known.Type;
    return {};
}

std::vector<TActiveConnection> TNetworkManagerService::ActiveConnections() {
    std::vector<TActiveConnection> active;
    if (!Available()) return active;
    // The manager's ActiveConnections property holds the object paths of the active connections.
    for (const QDBusObjectPath& path :
         PathsOf(Property(kManagerPath, kManager, QStringLiteral("ActiveConnections")))) {
        // The loopback device is always up and is nobody's line out.
        if (Property(path.path(), kActive, QStringLiteral("Type")).toString() ==
            QStringLiteral("loopback"))
            continue;
        QString id = Property(path.path(), kActive, QStringLiteral("Id")).toString();
        QVariant state = Property(path.path(), kActive, QStringLiteral("State"));
        // The connection can go away between reading the list and reading its properties. Property
        // then returns an empty id or an invalid state, and the connection is skipped.
        if (id.isEmpty() || !state.isValid()) continue;  // went away meanwhile
        // Reason 1 (none) is passed so that a deactivated connection maps to offline and not to an
        // error. Unknown and deactivating states give -1, which is kept in the record.
        active.push_back({Text(id), Text(path.path()), StateCodeOf(state.toUInt(), 1)});
    }
    return active;
}

bool TNetworkManagerService::Activate(const std::string& entry, std::string& handle,
                                      std::string& error) {
    // Reason is asked again only to fill in the error text.
    if (!Available()) {
        error = Reason();
        return false;
    }
    for (const TEntry& known : ReadEntries()) {
        if (known.Name != entry) continue;
        // The root path is D-Bus's "no object", passed here for both the device and the specific
        // object.
        const QDBusObjectPath none(QStringLiteral("/"));
        QDBusMessage reply = Call(kManagerPath, kManager, QStringLiteral("ActivateConnection"),
                                  {QVariant::fromValue(QDBusObjectPath(known.Path)),
                                   QVariant::fromValue(none), QVariant::fromValue(none)});
        // A failed call uses the D-Bus error text. When that text is empty, the refused-request
        // text (650) is used instead.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            error = Text(reply.errorMessage());
            if (error.empty()) error = ErrorText(kErrorRequestRefused);
            return false;
        }
        // The handle is the path of the new active connection. Deactivate takes the same path, and
        // it is also the sender path of its StateChanged signals.
        handle = Text(reply.arguments().first().value<QDBusObjectPath>().path());
        return true;
    }
    // Reached when no connection has this name, including when ReadEntries returned nothing
    // because the settings call failed.
    error = "Dial up connection '" + entry + "' not found.";
    return false;
}

bool TNetworkManagerService::Deactivate(const std::string& handle, std::string& error) {
    // No availability check is made here. On a disconnected bus the call fails and is reported
    // through error like any other failure.
    QDBusMessage reply =
        Call(kManagerPath, kManager, QStringLiteral("DeactivateConnection"),
             {QVariant::fromValue(QDBusObjectPath(QString::fromStdString(handle)))});
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    error = Text(reply.errorMessage());
    if (error.empty()) error = ErrorText(kErrorRequestRefused);
    return false;
}

void TNetworkManagerService::ActiveStateChanged(uint state, uint reason,
                                                const QDBusMessage& message) {
    int code = StateCodeOf(state, reason);
    // Transitional states (-1) and a missing listener end the slot before any bus traffic.
    if (code < 0 || !OnStateChanged) return;
    // The sender's object path, which equals the handle that Activate returned.
    std::string handle = Text(message.path());
    std::string deviceType;
    // StatusText uses the device type only for codes 2 and 3, and StateCodeOf never yields 3, so
    // only the connecting code needs the extra lookups.
    if (code == kStateConnecting) {
        QString id = Property(message.path(), kActive, QStringLiteral("Id")).toString();
        // Looks up the connection's id and then re-reads all settings to find its type; an empty
        // id leaves the type empty.
        if (!id.isEmpty()) deviceType = DeviceType(Text(id));
    }
    OnStateChanged({handle, code, StatusText(code, deviceType)});
}

}  // namespace quillon
