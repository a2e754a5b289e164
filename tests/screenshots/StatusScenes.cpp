/*
 * Renders three status windows for the screenshot scenes. RenderStatusScene makes throwaway
 * program folders and a local test site whose six article pages stop halfway. It attaches a
 * download engine to the status window and waits until four connection rows are busy, then shows
 * the requested tab and grabs the window. After the grab it releases the held pages and waits for
 * the site to finish before detaching and destroying the engine. The paused and queued scenes fill
 * their windows from site lists built in memory. Every scene sets the application palette first,
 * so the grab comes out light or dark.
 */
#include "StatusScenes.h"

#include <QApplication>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ActiveList.h"
#include "engine/TestSite.h"
#include "foundation/Commands.h"
#include "foundation/Globals.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "ui/SiteListDialogs.h"
#include "ui/StatusWindow.h"

namespace quillon::screenshots {
namespace {

// The time limit, in milliseconds, passed to both engine waits in RenderStatusScene.
constexpr int kWaitMs = 20000;

// Program folders of their own, so that a scene never touches the user's.
class TSceneFolders {
public:
    // StartGlobals points the data, docs, program and html folders into the temporary folder and
    // takes resources from the source tree. The status scene waits for exactly Paralel busy rows,
    // so changing 4 here means changing the busy == 4 test below.
    TSceneFolders() {
        const std::string root = folder_.path().toStdString() + "/";
        StartGlobals({root + "data/", root + "docs/", root + "program/", root + "data/html/",
                      std::string(QUILLON_SOURCE_RESOURCES) + "/"});
        Settings().Paralel = 4;
        Settings().Retries = 1;
        Settings().TimeOut = 10;
    }
    std::string Path(const std::string& name) const {
        return folder_.path().toStdString() + "/" + name;
    }

private:
    // QTemporaryDir removes the folder and its contents when the object is destroyed, so every
    // scene starts with empty program folders.
    QTemporaryDir folder_;
};

// Half of a page of about 40 KB arrives, the rest waits until released.
std::string PageBody(int number) {
    // The body is the heading "Chapter N" followed by 40000 'x' characters, which gives the
    // roughly 40 KB that the held half stops in.
    return "<html><body><h1>Chapter " + std::to_string(number) + "</h1>" +
           std::string(40000, 'x') + "</body></html>";
}

// A news site whose article pages stall halfway, so that every connection is
// busy when the picture is taken.
void BuildSlowSite(test::TTestSite& server, std::vector<std::string>& held) {
    // For i = 0 the page path is "/news/harbour.html" and the link is "news/harbour.html", which
    // resolves against the index at the site root.
    std::string links;
    const char* sections[] = {"harbour", "library", "market", "weather", "sport", "letters"};
    for (int i = 0; i < 6; ++i) {
        const std::string path = std::string("/news/") + sections[i] + ".html";
        links += "<a href=\"" + path.substr(1) + "\">" + sections[i] + "</a>";
        server.Put(path, test::File("text/html", PageBody(i)));
        // Each article page is held and its path is recorded, so the caller can release every held
        // page after the grab.
        server.Hold(path);
        held.push_back(path);
    }
    // The index is not held, so the engine reads it at once and finds all six links.
    server.Put("/index.html", test::File("text/html", "<html><body>" + links + "</body></html>"));
}

void Grab(QWidget& window, const QString& pngFile) {
    // The condition is never true, so this only runs the event loop for 300 ms, letting the window
    // lay out and paint before the grab.
    test::RunLoopUntil([] { return false; }, 300);
    window.grab().save(pngFile, "PNG");
}

}  // namespace

void RenderStatusScene(int tab, const QString& pngFile, const QPalette& palette) {
    QApplication::setPalette(palette);
    TSceneFolders folders;
    test::TTestSite server;
    std::vector<std::string> held;
    BuildSlowSite(server, held);

    TSite site;
    site.SetName("Example News");
    site.SetFolder(folders.Path("news") + "/");
    site.SetFirstStartAddress(server.Url("/index.html"));
    site.SetPrimaryDepth(2);

    // A fixed clock makes the times shown in the window the same on every run.
    const TDateTime morning = EncodeDateTime(2026, 12, 14, 9, 41, 7);
    auto window = std::make_unique<TV2Status>(ProgramFolders().DataFolder,
                                              [morning] { return morning; });
    {
        // The engine lives only in this block, while the window lives until the function returns,
        // so the engine is destroyed first.
        TDLEngine engine(window.get());
        window->AttachEngine(&engine);
        bool done = false;
        // Set when the engine reports the site finished; the wait after the release ends on it.
        engine.OnSiteDone = [&done](TClientData&) { done = true; };
        window->AddError("Field Guide to Birds: A disk error occured. Downloading has been "
                         "aborted.");
        window->AddLogLine("Starting scheduled update of Example News");
        window->AddLogLine("Project Handbook: 14 new or changed pages");
        window->ToggleDetails();
        engine.AddSite(site, saStrip, false, true);
        // Counts the grid rows whose first cell is not "[Idle]". With four connections and six
        // held pages, every connection stalls mid-page, so the count reaches 4 and stays there
        // until the release.
        test::RunLoopUntil(
            [&] {
                int busy = 0;
                for (int row = 0; row < window->ThreadsGrid().rowCount(); ++row)
                    if (const auto* item = window->ThreadsGrid().item(row, 0);
                        item && item->text() != QStringLiteral("[Idle]"))
                        ++busy;
                return busy == 4;
            },
            kWaitMs);
        window->Tabs().setCurrentIndex(tab);
        Grab(*window, pngFile);
        // Releasing the pages lets the downloads complete, so OnSiteDone fires and the wait below
        // can end before the engine is destroyed.
        for (const std::string& path : held) server.Release(path);
        test::RunLoopUntil([&done] { return done; }, kWaitMs);
        // Detached while the engine still exists, so the window keeps no pointer to it once the
        // block ends.
        window->AttachEngine(nullptr);
    }
}

void RenderPausedScene(const QString& pngFile, const QPalette& palette) {
    QApplication::setPalette(palette);
    TSceneFolders folders;
    TSiteList sites;
    TCommandManager commands;
    TActiveList active(sites, commands, folders.Path("active.dat"));
    // One site for each paused state; the last one is not paused.
    const std::pair<const char*, TPausedState> paused[] = {
        {"Example News", psDownloadingParse},
        {"Field Guide to Birds", psDownloadingNoParse},
        {"Project Handbook", psParsing},
        {"City Council Minutes", psNotPaused},
    };
    for (const auto& [name, state] : paused) {
        TSite& site = sites.NewSite();
        site.SetName(name);
        site.SetPausedState(state);
        active.AddSite(site);
    }
    TPausedSites window;
    window.Fill(active, sites);
    window.show();
    Grab(window, pngFile);
}

void RenderQueuedScene(const QString& pngFile, const QPalette& palette) {
    QApplication::setPalette(palette);
    TSiteList sites;
    const struct {
        const char* Name;
        int SchWhen, SchDay, SchTime, UpdWhen;
    } queued[] = {
        {"Example News", 2, 1, 360, 0},
        {"Field Guide to Birds", 1, 0, 0, 2},
        {"Project Handbook", 2, 0, 1320, 0},
        {"City Council Minutes", 3, 0, 480, 0},
    };
    for (const auto& entry : queued) {
        TSite& site = sites.NewSite();
        site.SetName(entry.Name);
        site.SetSchWhen(entry.SchWhen);
        site.SetSchDay(entry.SchDay);
        // The date, update days and update time are the same for all four sites; only the fields
        // listed in the table differ between entries.
        site.SetSchDate(20);
        site.SetSchTime(entry.SchTime);
        site.SetUpdWhen(entry.UpdWhen);
        site.SetUpdDays(DayBit(dnWednesday) | DayBit(dnSaturday));
        site.SetUpdTime(1140);
    }
    TQueued window;
    // Uses the same fixed moment as the status scene, so the schedule columns do not change
    // between runs.
    window.Fill(sites, EncodeDateTime(2026, 12, 14, 9, 41, 7));
    window.show();
    Grab(window, pngFile);
}

}  // namespace quillon::screenshots
