/*
 * Renders the panel that shows a copied site. WriteSampleSite writes a site whose file list holds
 * eleven saved files and four failed or timed-out addresses, with files on disk for the saved
 * ones. RenderPanelScene turns the browser setting off and opens that site in a TPanelBack. For
 * the Active page it waits for the browser to load; for the other pages it waits for the rows and
 * then switches to the page asked for. Finally it grabs the panel and restores the setting.
 */
#include "PanelScene.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <fstream>
#include <memory>
#include <string>

#include "Scenes.h"
#include "engine/LoopbackServer.h"
#include "foundation/DateTime.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "ui/Browser.h"
#include "ui/PanelBack.h"

namespace quillon::screenshots {
namespace {

// One entry of the sample list; code is the HTTP status stored with it, and 0 for the timed-out
// address.
struct TSampleFile {
    const char* path;  // "" for a failed entry
    const char* url;
    const char* type;
    FileStatus status;
    int code;
    bool isNew;
};

constexpr TSampleFile kFiles[] = {
    {"index.html", "https://news.example.org/", "text/html", FileStatus::Success, 200, true},
    {"harbour.html", "https://news.example.org/harbour.html", "text/html", FileStatus::Success, 200,
     true},
    {"library.html", "https://news.example.org/library.html", "text/html", FileStatus::Success, 200,
     false},
    {"market.html", "https://news.example.org/market.html", "text/html", FileStatus::Success, 200,
     true},
    {"css/site.css", "https://news.example.org/css/site.css", "text/css", FileStatus::Success, 200,
     false},
    {"js/menu.js", "https://news.example.org/js/menu.js", "application/javascript",
     FileStatus::Success, 200, false},
    {"images/harbour.jpg", "https://news.example.org/images/harbour.jpg", "image/jpeg",
     FileStatus::Success, 200, true},
    {"images/logo.png", "https://news.example.org/images/logo.png", "image/png",
     FileStatus::Success, 200, false},
    {"images/market.webp", "https://news.example.org/images/market.webp", "image/webp",
     FileStatus::Success, 200, false},
    {"media/interview.mp3", "https://news.example.org/media/interview.mp3", "audio/mpeg",
     FileStatus::Success, 200, true},
    {"docs/timetable.pdf", "https://news.example.org/docs/timetable.pdf", "application/pdf",
     FileStatus::Success, 200, false},
    {"", "https://news.example.org/archive/2019.html", "text/html", FileStatus::Failed, 404, false},
    {"", "https://news.example.org/members/", "text/html", FileStatus::Failed, 403, false},
    {"", "https://news.example.org/feeds/weather.xml", "", FileStatus::TimedOut, 0, false},
    {"", "https://cdn.example.net/fonts/serif.woff2", "", FileStatus::Failed, 503, false},
};

// A copied site in folder: its files on disk and its saved file list.
void WriteSampleSite(TSite& site, const std::string& folder) {
    site.SetName("Example News");
    site.SetFolder(folder);
    site.SetFirstStartAddress("https://news.example.org/");
    ForceDirectories(folder + "Quillon");
    TDiskFileList list("", folder);
    int day = 0;
    for (const TSampleFile& file : kFiles) {
        // An empty path leaves local empty, so nothing is written to disk and the entry is marked
        // as not present.
        const std::string local = *file.path ? folder + file.path : std::string();
        if (!local.empty()) {
            // Creates the parent folder. For "index.html" the last '/' is the folder's own
            // trailing slash, so this creates folder itself.
            ForceDirectories(local.substr(0, local.rfind('/')));
            std::ofstream(local) << "sample";
        }
        // day is still 0 only on the first pass, because it is incremented on the SetFileDate
        // line; so only index.html gets the flag.
        const std::uint8_t flags = day == 0 ? 8 : 0;  // the first is the start address
        // The returned index is what list.Get takes to reach the entry just added.
        const int index = AddFile(list, file.url, "", flags, "", -1, 0, 0, 1, local);
        TFileDataHandle entry = list.Get(index);
        entry->SetStatus(file.status);
        entry->SetStatusCode(file.code);
        entry->SetFileType(file.type);
        entry->SetNewFile(file.isNew);
        entry->SetFilePresent(!local.empty());
        // Post-increment gives the 15 entries days 3 to 17 of the month; the % 20 would only wrap
        // from the 21st entry on.
        entry->SetFileDate(EncodeDate(2026, 11, 3 + (day++ % 20)));
    }
    // Saved under Quillon/, the folder created above before any entry was added.
    list.Save(folder + "Quillon/FileList.cfg");
}

}  // namespace

void RenderPanelScene(const QString& pngFile, bool dark, PanelPageKind page) {
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    // Globals point into this folder, which QTemporaryDir removes when the function returns.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/home-XXXXXX"));
    const std::string root = temp.path().toStdString() + "/";
    StartGlobals({root + "data/", root + "docs/", root + "program/", root + "data/html/",
                  std::string(QUILLON_SOURCE_RESOURCES) + "/"});
    // The grids are what is shown; the other scenes keep the browser.
    const bool usedBrowser = Settings().Usebrowser;
    Settings().Usebrowser = false;
    TSiteList sites;
    TSite& site = sites.NewSite();
    WriteSampleSite(site, root + "Documents/Quillon/Example News/");

    const bool active = page == pkActive;
    TPanelHost host;
    // The panel is told the site is downloading only when the Active page is asked for.
    host.IsSiteActive = [active](const TSite&) { return active; };
    TPanelBack panel(sites, nullptr, host);
    panel.resize(1280, 800);
    panel.show();
    if (active) {
        // The spy is made before OpenSite, so a quick load is not missed; the same holds for the
        // SiteRowsShown spy below.
        QSignalSpy loaded(panel.ActiveBrowser().View(), &QWebEngineView::loadFinished);
        panel.OpenSite(site, ntSiteTree);
        test::RunLoopUntil([&loaded] { return !loaded.isEmpty(); }, 30000);
    } else {
        QSignalSpy shown(&panel, &TPanelBack::SiteRowsShown);
        panel.OpenSite(site, ntSiteTree);
        test::RunLoopUntil([&shown] { return !shown.isEmpty(); }, 30000);
        // The page asked for is brought to the front only after the rows have been shown.
        panel.setCurrentWidget(panel.Page(page));
    }
    // One more turn of the loop so that the last paint reaches the window.
    test::RunLoopUntil([] { return false; }, 300);
    panel.grab().save(pngFile, "PNG");
    Settings().Usebrowser = usedBrowser;
}

}  // namespace quillon::screenshots
