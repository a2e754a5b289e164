/*
 * Makes the "app" scheme known to Qt WebEngine and installs a per-profile handler that fails every
 * request reaching it. It also offers a case-insensitive test for app addresses.
 */
#include "ui/AppScheme.h"

#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace quillon {

namespace {
constexpr char kAppScheme[] = "app";

class TDenyingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        // Only the page's navigation hook runs commands, so subresource and frame requests are
        // refused here.
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

}  // namespace

void RegisterAppScheme() {
    QWebEngineUrlScheme scheme(kAppScheme);
    // "app://command?name=value": the part after "//" is the command, not a host.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void InstallAppSchemeHandler(QWebEngineProfile& profile) {
    // A profile that already has a handler keeps it, so repeated calls are harmless.
    if (profile.urlSchemeHandler(kAppScheme) != nullptr) return;
    // The handler is parented to the profile and is deleted with it.
    profile.installUrlSchemeHandler(kAppScheme, new TDenyingSchemeHandler(&profile));
}

bool IsAppAddress(const QUrl& url) {
    return url.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) == 0;
}

}  // namespace quillon
