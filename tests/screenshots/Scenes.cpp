#include "Scenes.h"

#include <QSignalSpy>
#include <QWebEngineView>

#include "engine/LoopbackServer.h"
#include "ui/Browser.h"
#include "ui/BrowserWindow.h"
#include "ui/StartPage.h"

namespace quillon::screenshots {
namespace {

constexpr int kLoadWaitMs = 30000;

// The start page as a user with three sites sees it.
std::string SampleStartPage(const TSceneContext& context, bool dark) {
    return StartPageHtml({{"Example News", context.SiteUrl, "/home/user/Quillon/News/index.html"},
                          {"Field Guide to Birds", "https://birds.example.org/guide/", ""},
                          {"Project Handbook", context.SiteUrl + "handbook/",
                           "/home/user/Quillon/Handbook/index.html"}},
                         dark);
}

std::unique_ptr<TBrowserWindow> NewWindow(const TSceneContext& context) {
    auto window = std::make_unique<TBrowserWindow>(
        [context](bool dark) { return SampleStartPage(context, dark); },
        QUrl(QStringLiteral("file:///tmp/")));
    window->resize(1280, 800);
    window->show();
    return window;
}

// Runs the loop until the window's page has loaded (or the wait is over).
void WaitForPage(TBrowserWindow& window, const std::function<void()>& start) {
    QSignalSpy loaded(window.Browser().View(), &QWebEngineView::loadFinished);
    start();
    test::RunLoopUntil([&loaded] { return !loaded.isEmpty(); }, kLoadWaitMs);
}

std::unique_ptr<QWidget> StartPageScene(const TSceneContext& context) {
    auto window = NewWindow(context);
    WaitForPage(*window, [&window] { window->ShowStartPage(); });
    return window;
}

std::unique_ptr<QWidget> BrowserScene(const TSceneContext& context) {
    auto window = NewWindow(context);
    WaitForPage(*window, [&window] { window->ShowStartPage(); });
    WaitForPage(*window, [&] { window->Navigate(context.SiteUrl); });
    return window;
}

}  // namespace

const std::vector<TScene>& Scenes() {
    static const std::vector<TScene> scenes = {
        {"browser-start", StartPageScene},
        {"browser", BrowserScene},
    };
    return scenes;
}

}  // namespace quillon::screenshots
