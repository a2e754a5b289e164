/*
 * Renders the login wizard at three of its steps, against a loopback HTTP server that serves a
 * login form, a search form and a /check handler. RenderStep starts the server and builds a
 * TBrowserWizardForm. A start callback then begins a test login or a form filling. The loop runs
 * until a ready test holds and a page has loaded, and then the form is grabbed and the wizard
 * cancelled. The scenes differ only in their mode, start call and ready test.
 */
#include "LoginWizardScenes.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <functional>
#include <string>

#include "engine/HttpFile.h"
#include "engine/LoopbackServer.h"
#include "sitemodel/WebActions.h"
#include "ui/Browser.h"
#include "ui/BrowserWizardForm.h"

namespace quillon::screenshots {
namespace {

using test::TRoute;

// Upper bound in milliseconds on the wait in RenderStep; on a timeout the form is grabbed in
// whatever state it has reached.
constexpr int kWaitMs = 20000;

std::string Page(const std::string& body) {
    return "<!DOCTYPE html><html><head><style>body{font-family:sans-serif;margin:24px}"
           "input{margin:4px 0}</style></head><body>" +
           body + "</body></html>";
}

TRoute Html(const std::string& path, const std::string& html) {
    return TRoute(path, Page(html),
                  {{"Content-Type", "text/html; charset=utf-8"}, {"Connection", "close"}});
}

std::vector<TRoute> LoginSiteRoutes() {
    return {
        Html("/login.html",
             "<h2>Members' login</h2><form action=\"check\" method=\"post\">"
             "<p>Name<br><input type=text name=user></p>"
             "<p>Password<br><input type=password name=pass></p>"
             "<p><input type=submit value=\"Log in\"></p></form>"),
        Html("/search.html",
             "<h2>Search the field guide</h2><form action=\"results\" method=\"get\">"
             "<input type=text name=q size=30> <input type=submit value=Search></form>"),
        TRoute("/check",
               [](const httplib::Request& request, httplib::Response& response) {
                   // Only the password "secret" logs in, giving 200 and the welcome page; any
                   // other value gives 403 and "Wrong password".
                   const bool good = request.get_param_value("pass") == "secret";
                   response.status = good ? 200 : 403;
                   response.set_header("Connection", "close");
                   response.set_content(
                       Page(good ? "<h2>Welcome back, Ann</h2><p>Your bird lists and notes.</p>"
                                 : "<h2>Wrong password</h2>"),
                       "text/html; charset=utf-8");
               }),
    };
}

// Runs a login wizard on the login site until ready() holds and the page
// shown has loaded, and grabs it.
void RenderStep(const QString& pngFile, bool dark, TLoginWizardMode mode,
                const std::function<void(TBrowserWizardForm&, const std::string& site)>& start,
                const std::function<bool(TBrowserWizardForm&)>& ready) {
    QApplication::setPalette(PaletteFor(dark));
    test::LoopbackServer site(LoginSiteRoutes());
    QTemporaryDir html;
    TBrowserWizardForm form(mode, html.path().toStdString(), TConnectionSettings{});
    // Made before start() runs, so a load that finishes quickly is still counted.
    QSignalSpy loaded(form.Browser().View(), &QWebEngineView::loadFinished);
    form.show();
    start(form, site.Url("/"));
    // Both conditions are tested together, so a ready panel over a page still loading keeps the
    // loop waiting.
    test::RunLoopUntil([&] { return ready(form) && !loaded.isEmpty(); }, kWaitMs);
    // The condition is never true, so this always waits the full 300 ms for pending paints to
    // land.
    test::RunLoopUntil([] { return false; }, 300);
    form.grab().save(pngFile, "PNG");
    // Cancels while the server and the form still exist, before both go out of scope.
    form.Wizard().Cancel();
}

TAuthData Ann(const std::string& address, const std::string& password) {
    TAuthData details;
    details.Address = address;
    details.UserName = "ann";
    details.Password = password;
    return details;
}

}  // namespace

std::vector<TScene> LoginWizardScenes() {
    return {
        {"login-wizard-result",
         [](const TSceneContext&, const QString& file, bool dark) {
             RenderStep(
                 file, dark, TLoginWizardMode::TestLogin,
                 [](TBrowserWizardForm& form, const std::string& site) {
                     // site ends in "/", so this reaches the /login.html route; "secret" passes
                     // /check, and the ready test waits for the panel's OK.
                     form.StartTestLogin(Ann(site + "login.html", "secret"));
                 },
                 [](TBrowserWizardForm& form) { return form.Wizard().Panel().OK; });
         }},
        {"login-wizard-failed",
         [](const TSceneContext&, const QString& file, bool dark) {
             RenderStep(
                 file, dark, TLoginWizardMode::TestLogin,
                 [](TBrowserWizardForm& form, const std::string& site) {
                     form.StartTestLogin(Ann(site + "login.html", "wrong"));
                 },
                 [](TBrowserWizardForm& form) { return form.Wizard().Panel().Retry; });
         }},
        {"form-filling",
         [](const TSceneContext&, const QString& file, bool dark) {
             // Static, so the action object outlives RenderStep and is shared by every run of this
             // scene.
             static TWAFormFiller action;
             RenderStep(
                 file, dark, TLoginWizardMode::FormFilling,
                 [](TBrowserWizardForm& form, const std::string& site) {
                     TAuthData details;
                     details.Target = site + "search.html";
                     form.StartFormFilling(details, action);
                 },
                 [](TBrowserWizardForm& form) {
                     // Ready once the panel shows the fill-form message, that is, once the wizard
                     // is waiting on the search page.
                     return form.Wizard().Panel().Message == kFillFormMessage;
                 });
         }},
    };
}

}  // namespace quillon::screenshots
