/*
 * Renders the dial-up screenshots. Two scenes build the options window over a
 * TNetworkManagerService on the session bus: one with a fake network that offers three
 * connections, and one with no fake network. A third scene shows the connecting window with a
 * caption, a status line and an attempt line. DialupScenes lists the three by name.
 */
#include "DialupScenes.h"

#include <QApplication>
#include <QDBusConnection>

#include "dialup/FakeNetwork.h"
#include "dialup/NetworkManagerService.h"
#include "foundation/Globals.h"
#include "ui/ConnectingDialog.h"
#include "ui/OptionsDialog.h"

namespace quillon::screenshots {
namespace {

// Turns dial-up on and picks "Home DSL", which matches one of the names the fake network adds in
// the scene below.
void RenderOptions(TDialupService& service, const QString& pngFile, bool dark) {
    QApplication::setPalette(PaletteFor(dark));
    TSettings settings;
    settings.Defaults("/home/user/Quillon/");
    settings.UseDialup = true;
    settings.Connection = "Home DSL";
    settings.SilentConnect = true;
    TOptions dialog(settings, &service);
    RenderDialog(dialog, pngFile);
}

// The session bus is the private one scripts/screenshots.sh starts.
void OptionsWithConnections(const TSceneContext&, const QString& pngFile, bool dark) {
    // Declared before the service, so the fake connections stay on the bus until the rendering has
    // finished.
    test::FakeNetwork network;
    network.AddConnection(QStringLiteral("Mobile broadband"), QStringLiteral("gsm"));
    network.AddConnection(QStringLiteral("Home DSL"), QStringLiteral("pppoe"));
    network.AddConnection(QStringLiteral("Office VPN"), QStringLiteral("vpn"));
    TNetworkManagerService service(QDBusConnection::sessionBus());
    RenderOptions(service, pngFile, dark);
}

void OptionsWithoutNetworkManager(const TSceneContext&, const QString& pngFile, bool dark) {
    TNetworkManagerService service(QDBusConnection::sessionBus());
    RenderOptions(service, pngFile, dark);
}

void ConnectingWindow(const TSceneContext&, const QString& pngFile, bool dark) {
    QApplication::setPalette(PaletteFor(dark));
    TConnectingDialog dialog;
    dialog.ShowLine(TConnectingLine::Caption, QStringLiteral("Connecting to Home DSL"));
    dialog.ShowLine(TConnectingLine::Status, QStringLiteral("Dialing"));
    dialog.ShowLine(TConnectingLine::Attempt, QStringLiteral("Attempt 2 of 10"));
    RenderDialog(dialog, pngFile);
}

}  // namespace

std::vector<TScene> DialupScenes() {
    return {{"options-dialup", OptionsWithConnections},
            {"options-dialup-off", OptionsWithoutNetworkManager},
            {"connecting", ConnectingWindow}};
}

}  // namespace quillon::screenshots
