/*
 * Renders the main window and its parts. TMainScene sets up globals in a temporary folder and a
 * local test site that holds one page back. It adds five sites in four categories, three of them
 * in a weekly group. It then opens the main window at 1280x800 with the first site downloading.
 * The scene functions grab the window, its two tree menus or the new-site wizard. The destructor
 * releases the held page and waits for all jobs to end before closing. The help page and the
 * splash card need no TMainScene.
 */
#include "MainWindowScenes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <fstream>
#include <memory>
#include <string>

#include "app/PowerOff.h"
#include "app/SiteController.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "support/EventLoop.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowUi.h"
#include "ui/SplashScreen.h"
#include "ui/StatusWindow.h"

namespace quillon::screenshots {
namespace {

// Handed to the window in place of a real power-off; PowerOff only returns text.
class NoPowerOff : public TPowerOff {
public:
    std::string PowerOff() override { return "not in a screenshot"; }
};

// Lets the event loop run so that pending paints reach the window.
void Settle(int ms = 400) {
    test::RunLoopUntil([] { return false; }, ms);
}

// A data folder with a few sites in the default categories and one update
// group, the main window over it at 1280x800, and one site downloading from
// a local site that holds its second page back.
class TMainScene {
public:
    // Order matters. StartGlobals runs before Settings() is touched, and the controller is started
    // before its site list is filled. Globals.dat is extended before the window is built, so the
    // window reads the tree width.
    explicit TMainScene(bool dark) : temp_(QDir::tempPath() + QStringLiteral("/main-XXXXXX")) {
        QApplication::setPalette(PaletteFor(dark));
        const std::string root = temp_.path().toStdString() + "/";
        StartGlobals({root + "data/", root + "docs/", root + "program/", root + "data/html/",
                      std::string(QUILLON_SOURCE_RESOURCES) + "/"});
        Settings().NewsFeedURL.clear();  // no fetch from the internet
        Settings().NewsFeedURL2.clear();
        Settings().ShowInTray = false;
        Settings().DefaultRoot = root + "Documents/Quillon/";
        site_.Put("/",
                  test::File("text/html", "<a href=\"a.html\">a</a> <a href=\"b.html\">b</a>"));
        site_.Put("/a.html", test::File("text/html", "<p>a</p>"));
        site_.Put("/b.html", test::File("text/html", "<p>b</p>"));
        // Holding /b.html keeps the download running, so the site is still active when the window
        // is grabbed.
        site_.Hold("/b.html");

        status_ = std::make_unique<TV2Status>(root + "data/");
        controller_ = std::make_unique<TSiteController>(ui_, status_.get());
        controller_->Start();
        TSiteList& sites = controller_->Sites();
        TSchedule& weekly = controller_->Groups().Add();
        weekly.Name = "Weekly";
        struct Sample {
            const char* category;
            const char* name;
            std::string address;
            bool weekly;
        };
        const Sample samples[] = {
            {"Computers", "Project Handbook", site_.Url("/"), true},
            {"Computers", "Compiler Notes", "https://compilers.example.org/notes/", true},
            {"Finance", "Market Reports", "https://markets.example.com/reports/", false},
            {"Kids", "Field Guide to Birds", "https://birds.example.org/guide/", true},
            {"Software", "Release Archive", "https://releases.example.net/", false},
        };
        for (const Sample& sample : samples) {
            TSite& site = sites.NewSite();
            site.SetName(sample.name);
            site.SetFirstStartAddress(sample.address);
            site.SetFolder(Settings().DefaultRoot + sample.name + "/");
            // Only the three samples marked weekly join the group; RebuildGroupTree below runs
            // once all of them are assigned.
            if (sample.weekly) site.SetScheduleRefNo(weekly.RefNo);
            sites.SiteTree().InsertSite(
                sites.FindOrCreateCategoryPath(std::string("\\Sites\\") + sample.category + "\\",
                                               true),
                site);
            // The first sample is the one at the local test site, and it is the site started
            // below.
            if (!downloading_) downloading_ = &site;
        }
        sites.RebuildGroupTree();

        // The tree as wide as a user makes it for these names, kept with the
        // window's layout.
        std::ofstream(root + "data/Globals.dat", std::ios::app) << "[AppData]\nSiteTreeWidth=230\n";
        window_ = std::make_unique<TMainWindow>(*controller_, ui_, *status_, powerOff_, false);
        window_->HandleCommandLine({});
        window_->SetRunning();
        window_->resize(1280, 800);
        controller_->DoGo(downloading_, false);
        // Waits up to 30 s for the run to become active; the hold on /b.html keeps it active from
        // then on.
        test::RunLoopUntil([this] { return controller_->IsActive(*downloading_); }, 30000);
        window_->SiteView().expandAll();
        window_->SelectNode(sites.SiteTree().NodeOfSite(*downloading_));
        Settle(1500);
    }
    ~TMainScene() {
        // The page is released first, so the job is not left waiting on it while PauseAll and the
        // wait for zero jobs run.
        site_.Release("/b.html");
        controller_->PauseAll();
        test::RunLoopUntil([this] { return controller_->Engine().JobCount() == 0; }, 30000);
        // The window is destroyed before Shutdown, since it was built over the controller.
        window_.reset();
        controller_->Shutdown();
    }

    TMainWindow& Window() { return *window_; }
    TSite& Downloading() { return *downloading_; }

    // Right click on node's row in view: its pop-up menu opens, and the
    // window is saved with the menu drawn where it opened.
    void SaveWithMenu(QTreeView& view, const QModelIndex& index, QMenu& menu,
                      const QString& pngFile) {
        // visualRect is in viewport coordinates, which is what customContextMenuRequested carries;
        // its centre is the middle of the row.
        const QPoint at = view.visualRect(index).center();
        emit view.customContextMenuRequested(at);
        Settle();
        // The menu is a window of its own, so the window grab lacks it. It is painted in
        // afterwards at its position, mapped from global into window coordinates.
        QPixmap picture = window_->grab();
        const QPoint place = window_->mapFromGlobal(menu.pos());
        QPainter painter(&picture);
        painter.drawPixmap(place, menu.grab());
        painter.end();
        menu.hide();
        picture.save(pngFile, "PNG");
    }

private:
    // Declared first, so it is destroyed last, after everything that used files inside it.
    QTemporaryDir temp_;
    test::TTestSite site_;
    // Declared before controller_ and window_, which are built over it, so it outlives both.
    TMainWindowUi ui_;
    NoPowerOff powerOff_;
    // Passed to controller_ as a raw pointer; its declaration comes first, so it outlives the
    // controller.
    std::unique_ptr<TV2Status> status_;
    std::unique_ptr<TSiteController> controller_;
    std::unique_ptr<TMainWindow> window_;
    // Points at a site in controller_->Sites(), namely the first sample.
    TSite* downloading_ = nullptr;
};

void MainWindowScene(const QString& pngFile, bool dark) {
    TMainScene scene(dark);
    scene.Window().grab().save(pngFile, "PNG");
}

void SiteTreeMenuScene(const QString& pngFile, bool dark) {
    TMainScene scene(dark);
    TMainWindow& window = scene.Window();
    QTreeView& view = window.SiteView();  // the downloading site is selected
    scene.SaveWithMenu(view, view.currentIndex(), window.SiteTreeMenu(), pngFile);
}

void GroupTreeMenuScene(const QString& pngFile, bool dark) {
    TMainScene scene(dark);
    TMainWindow& window = scene.Window();
    window.TreePages().setCurrentIndex(1);
    QTreeView& view = window.GroupView();
    view.expandAll();
    Settle();
    // Opens the menu over the first top-level row of the group model.
    scene.SaveWithMenu(view, view.model()->index(0, 0), window.GroupTreeMenu(), pngFile);
}

void NewSiteWizardScene(const QString& pngFile, bool dark) {
    TMainScene scene(dark);
    TMainWindow& window = scene.Window();
    // Replaces running the dialog: the wizard that AddSite opens is grabbed into pngFile and
    // Rejected is returned at once, so nothing waits on the user.
    window.RunDialog = [&pngFile](QDialog& dialog) {
        RenderDialog(dialog, pngFile);
        return int(QDialog::Rejected);
    };
    window.Actions().AddSite->trigger();
}

// The page "Help contents" opens, in the theme asked for.
void HelpPageScene(const QString& pngFile, bool dark) {
    QApplication::setPalette(PaletteFor(dark));
    QWebEngineView view;
    view.resize(1280, 800);
    view.show();
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(QUrl::fromLocalFile(QStringLiteral(QUILLON_SOURCE_RESOURCES "/html/help.html")));
    test::RunLoopUntil([&loaded] { return !loaded.isEmpty(); }, 30000);
    bool themed = false;
    // Sets data-theme on the root element. The callback only records that the script has run, and
    // the loop waits for that before the grab.
    view.page()->runJavaScript(QStringLiteral("document.documentElement.dataset.theme = '%1'")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")),
                               [&themed](const QVariant&) { themed = true; });
    test::RunLoopUntil([&themed] { return themed; }, 30000);
    Settle(600);
    view.grab().save(pngFile, "PNG");
}

// The card shown while the program loads; the same in both themes.
void SplashScene(const QString& pngFile, bool) {
    // Saves the splash's own pixmap rather than a window grab, after a short settle.
    const std::unique_ptr<QSplashScreen> splash = ShowSplash({});
    Settle(200);
    splash->pixmap().save(pngFile, "PNG");
}

}  // namespace

std::vector<TScene> MainWindowScenes() {
    // Adapts the two-argument renderers, which need no context, to the TScene signature by
    // wrapping each one in a lambda that drops the context.
    auto scene = [](std::string name, void (*render)(const QString&, bool)) {
        return TScene{std::move(name), [render](const TSceneContext&, const QString& file,
                                                bool dark) { render(file, dark); }};
    };
    return {scene("main-window", MainWindowScene), scene("main-site-tree-menu", SiteTreeMenuScene),
            scene("main-group-tree-menu", GroupTreeMenuScene),
            scene("main-new-site-wizard", NewSiteWizardScene), scene("help", HelpPageScene),
            scene("splash", SplashScene)};
}

}  // namespace quillon::screenshots
