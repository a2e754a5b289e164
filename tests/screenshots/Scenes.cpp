/*
 * Collects every screenshot scene and holds the helpers they share. A scene pairs a name with a
 * function that takes the context, a PNG path and the dark flag. Scenes builds the list once: the
 * browser, start page, options, status and panel scenes defined here come first, followed by those
 * of the wizard, dial-up, login-wizard and main-window files. RenderBrowserWindow, RenderDialog
 * and PaletteFor give the scenes the same palette, settle and grab steps.
 */
#include "Scenes.h"

#include <QApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QStyle>
#include <QWebEngineView>

#include "DialupScenes.h"
#include "LoginWizardScenes.h"
#include "MainWindowScenes.h"
#include "PanelScene.h"
#include "StatusScenes.h"
#include "WelcomeScene.h"
#include "WizardScenes.h"
#include "ui/GridScene.h"

#include "engine/LoopbackServer.h"
#include "foundation/Globals.h"
#include "ui/Browser.h"
#include "ui/BrowserWindow.h"
#include "ui/OptionsDialog.h"
#include "ui/StartPage.h"
#include "ui/StatusWindow.h"
#include "ui/WelcomeDialog.h"

namespace quillon::screenshots {
namespace {

// Upper bound in milliseconds on each wait for a page load; after it the grab goes ahead with
// whatever is shown.
constexpr int kLoadWaitMs = 30000;

// The start page as a user with three sites sees it.
std::string SampleStartPage(const TSceneContext& context, bool dark) {
    // The second site gets an empty local path, unlike the other two.
    return StartPageHtml({{"Example News", context.SiteUrl, "/home/user/Quillon/News/index.html"},
                          {"Field Guide to Birds", "https://birds.example.org/guide/", ""},
                          {"Project Handbook", context.SiteUrl + "handbook/",
                           "/home/user/Quillon/Handbook/index.html"}},
                         dark);
}

std::unique_ptr<TBrowserWindow> NewWindow(const TSceneContext& context) {
    // The page generator captures context by value, so the copy stays valid for as long as the
    // window keeps the lambda.
    auto window = std::make_unique<TBrowserWindow>(
        [context](bool dark) { return SampleStartPage(context, dark); },
        QUrl(QStringLiteral("file:///tmp/")));
    window->resize(1280, 800);
    window->show();
    return window;
}

// Runs the loop until the window's page has loaded (or the wait is over).
void WaitForPage(TBrowserWindow& window, const std::function<void()>& start) {
    // Made before start() runs, so a load that ends within start() is still counted. Each call
    // makes a fresh spy, so an earlier load never satisfies a later wait.
    QSignalSpy loaded(window.Browser().View(), &QWebEngineView::loadFinished);
    start();
    test::RunLoopUntil([&loaded] { return !loaded.isEmpty(); }, kLoadWaitMs);
}

}  // namespace

QPalette PaletteFor(bool dark) {
    return dark ? DarkPalette() : QApplication::style()->standardPalette();
}

namespace {

// One scene of the status window, showing a tab.
TScene StatusTab(std::string name, int tab) {
    // tab is captured by value, so each StatusTab yields a scene fixed to its own tab.
    return {std::move(name), [tab](const TSceneContext&, const QString& file, bool dark) {
                RenderStatusScene(tab, file, PaletteFor(dark));
            }};
}

// Shows the browser window in the palette asked for, lets fill() load its
// pages, and grabs it.
void RenderBrowserWindow(const TSceneContext& context, const QString& pngFile, bool dark,
                         const std::function<void(TBrowserWindow&)>& fill) {
    // Set before the window exists, so the window is built in the palette asked for.
    QApplication::setPalette(PaletteFor(dark));
    auto window = NewWindow(context);
    fill(*window);
    // One more turn of the loop so that the last paint reaches the window.
    test::RunLoopUntil([] { return false; }, 300);
    window->grab().save(pngFile, "PNG");
}

void StartPageScene(const TSceneContext& context, const QString& pngFile, bool dark) {
    RenderBrowserWindow(context, pngFile, dark, [](TBrowserWindow& window) {
        WaitForPage(window, [&window] { window.ShowStartPage(); });
    });
}

void BrowserScene(const TSceneContext& context, const QString& pngFile, bool dark) {
    RenderBrowserWindow(context, pngFile, dark, [&context](TBrowserWindow& window) {
        // Two waits in turn: first the start page loads, then the site at context.SiteUrl, and the
        // grab shows the second.
        WaitForPage(window, [&window] { window.ShowStartPage(); });
        WaitForPage(window, [&] { window.Navigate(context.SiteUrl); });
    });
}

// The generated start page, shown the way the panel shows it.
void WelcomeScene(const TSceneContext& context, const QString& pngFile, bool dark, bool full) {
    // full selects the filled or the empty variant, matching the welcome-full and welcome-empty
    // scenes below.
    TSampleWelcome welcome(full);
    RenderBrowserWindow(context, pngFile, dark, [&welcome, dark](TBrowserWindow& window) {
        WaitForPage(window, [&] {
            window.Browser().ShowGeneratedPage(QString::fromStdString(welcome.Html(dark)),
                                               welcome.BaseUrl());
        });
    });
}

// Settings as a user behind a proxy with a few limits set has them.
TSettings SampleSettings() {
    TSettings settings;
    settings.Defaults("/home/user/Quillon/");
    settings.UseProxy = true;
    settings.ProxyName = "proxy.example.org";
    settings.ProxyPort = "3128";
    settings.ProxyUsername = "ann";
    settings.Key = "secret";
    settings.SocksServer = "socks.example.org";
    settings.SocksPort = "1080";
    settings.SchMaxAllFiles = 5000;
    settings.Referer = 2;
    // Runs last, once every other field is in place.
    SettleUserAgent(settings);
    return settings;
}

}  // namespace

void RenderDialog(QDialog& dialog, const QString& pngFile) {
    // Sized to its contents before show, then given a full 300 ms of loop, since the condition is
    // never true, before the grab.
    dialog.adjustSize();
    dialog.show();
    test::RunLoopUntil([] { return false; }, 300);
    dialog.grab().save(pngFile, "PNG");
}

namespace {

void OptionsScene(const QString& pngFile, bool dark, int page) {
    QApplication::setPalette(PaletteFor(dark));
    TSettings settings = SampleSettings();
    // Built without a dial-up service, unlike the dial-up scenes, which pass one.
    TOptions dialog(settings);
    // page indexes the options pages. Scenes maps 0 to 5 to the connection, firewall, new-site,
    // browsing, queued-sites and general scenes.
    dialog.Pages().setCurrentIndex(page);
    RenderDialog(dialog, pngFile);
}

void WelcomeDialogScene(const QString& pngFile, bool dark) {
    QApplication::setPalette(PaletteFor(dark));
    TSettings settings = SampleSettings();
    TWelcome dialog(settings);
    RenderDialog(dialog, pngFile);
}

// The scene of one page of the options window.
auto OptionsPage(int page) {
    return [page](const TSceneContext&, const QString& file, bool dark) {
        OptionsScene(file, dark, page);
    };
}

}  // namespace

QPalette DarkPalette() {
    QPalette palette;
    // Fixed colours for the dark theme; any role not set here keeps its default QPalette value.
    const QColor window(0x2b, 0x2d, 0x31), base(0x1f, 0x21, 0x24), text(0xe6, 0xe8, 0xeb);
    const QColor disabled(0x80, 0x84, 0x8a);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x6f, 0xb6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0xa0, 0xa6));
    // setColor without a group sets every colour group, so these three lines must come after the
    // ones above; they override only the Disabled group.
    palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    // Disabled menu texts are etched with this colour: the window's, not white.
    palette.setColor(QPalette::Disabled, QPalette::Light, window);
    return palette;
}

const std::vector<TScene>& Scenes() {
    // Built on the first call only; every later call returns the same vector, so the scene order
    // and content are fixed for the process.
    static const std::vector<TScene> scenes = [] {
        std::vector<TScene> all = {
            {"browser-start", StartPageScene},
            {"browser", BrowserScene},
            {"welcome-empty", [](const TSceneContext& context, const QString& file,
                                 bool dark) { WelcomeScene(context, file, dark, false); }},
            {"welcome-full", [](const TSceneContext& context, const QString& file,
                                bool dark) { WelcomeScene(context, file, dark, true); }},
            {"grid", [](const TSceneContext&, const QString& file,
                        bool dark) { RenderGridScene(file, dark); }},
            {"options-connection", OptionsPage(0)},
            {"options-firewall", OptionsPage(1)},
            {"options-new-site", OptionsPage(2)},
            {"options-browsing", OptionsPage(3)},
            {"options-queued-sites", OptionsPage(4)},
            {"options-general", OptionsPage(5)},
            {"welcome-dialog", [](const TSceneContext&, const QString& file,
                                  bool dark) { WelcomeDialogScene(file, dark); }},
            StatusTab("status-threads", TV2Status::tbThreads),
            StatusTab("status-sites", TV2Status::tbSites),
            StatusTab("status-parsing", TV2Status::tbParsing),
            StatusTab("status-errors", TV2Status::tbErrors),
            StatusTab("status-autolog", TV2Status::tbAutoLog),
            {"paused-sites", [](const TSceneContext&, const QString& file,
                                bool dark) { RenderPausedScene(file, PaletteFor(dark)); }},
            {"queued-sites", [](const TSceneContext&, const QString& file,
                                bool dark) { RenderQueuedScene(file, PaletteFor(dark)); }},
            {"panel-files", [](const TSceneContext&, const QString& file,
                               bool dark) { RenderPanelScene(file, dark, pkFiles); }},
            {"panel-whatsnew", [](const TSceneContext&, const QString& file,
                                  bool dark) { RenderPanelScene(file, dark, pkWhatsNew); }},
            {"panel-errors", [](const TSceneContext&, const QString& file,
                                bool dark) { RenderPanelScene(file, dark, pkErrors); }},
            {"panel-active", [](const TSceneContext&, const QString& file,
                                bool dark) { RenderPanelScene(file, dark, pkActive); }},
        };
        // Each helper returns a new vector, so its scenes can be moved out; the appended scenes
        // follow the built-in ones in this order.
        for (TScene& scene : WizardScenes()) all.push_back(std::move(scene));
        for (TScene& scene : DialupScenes()) all.push_back(std::move(scene));
        for (TScene& scene : LoginWizardScenes()) all.push_back(std::move(scene));
        for (TScene& scene : MainWindowScenes()) all.push_back(std::move(scene));
        return all;
    }();
    return scenes;
}

}  // namespace quillon::screenshots
