// A stand-in for systemd-logind on a private session bus, for the power-off
// tests: it owns org.freedesktop.login1 and answers Manager.PowerOff. Started
// with "refuse" it answers with an access-denied error; otherwise it prints
// "PowerOff interactive=<true|false>" for every call.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <cstdio>

namespace {

class Manager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit Manager(bool refuse) : refuse_(refuse) {}
public slots:
    void PowerOff(bool interactive) {
        if (refuse_) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Permission denied"));
            return;
        }
        std::printf("PowerOff interactive=%s\n", interactive ? "true" : "false");
        std::fflush(stdout);
    }

private:
    bool refuse_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const bool refuse = argc > 1 && QByteArray(argv[1]) == "refuse";
    Manager manager(refuse);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1")))
        return 1;
    return QCoreApplication::exec();
}

#include "FakeLogin1.moc"
