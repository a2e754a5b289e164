// The panel beside the site tree: a site's grids from its saved file list, the
// "Active" page, the "viewsite" command and Next Site / Previous Site.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QSignalSpy>
#include <QWebEngineView>
#include <algorithm>
#include <memory>
#include <string>

#include "engine/DLEngine.h"
#include "engine/LoopbackServer.h"
#include "engine/TestSite.h"
#include "foundation/DateTime.h"
#include "foundation/Commands.h"
#include "foundation/Globals.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteHistory.h"
#include "sitemodel/SiteList.h"
#include "sitemodel/SiteTree.h"
#include "support/TestSupport.h"
#include "ui/Browser.h"
#include "ui/PanelBack.h"
#include "ui/UltimateGrid.h"

namespace quillon {
namespace {

// Upper bound in milliseconds for each wait on the event loop. Every wait polls until its
// condition holds or this time runs out.
constexpr int kWaitMs = 20000;

// Site 0 is "News" and site 1 is "Shop". The host callbacks record what the panel asks for in
// active_, chosen_ and generated_, and command messages go to messages_, so tests can check the
// panel's calls.
class PanelBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // All program folders point into the temporary folder.
        StartGlobals({folder_.Path("data/"), folder_.Path("docs/"), folder_.Path("program/"),
                      folder_.Path("data/html/"), folder_.Path("resources/")});
        Settings().Usebrowser = false;  // the grids are what is looked at here
        AddSite("News", "news/");
        AddSite("Shop", "shop/");
        // The history is kept at history.dat with room for 50 entries. The site added last comes
        // first, so News leads and Next Site from News goes to Shop.
        history_ = std::make_unique<TSiteHistory>(folder_.Path("history.dat"), 50, sites_);
        history_->Add(sites_.Item(1), nullptr, 1);
        history_->Add(sites_.Item(0), nullptr, 2);
        TPanelHost host;
        // Sites are compared by address, so a test marks a site as downloading by pointing active_
        // at it.
        host.IsSiteActive = [this](const TSite& site) { return &site == active_; };
        host.SiteChosen = [this](TSite& site) { chosen_ = &site; };
        // Each generated page is recorded with its parameters, and a tiny HTML body is returned in
        // place of real content.
        host.GeneratePage = [this](const std::string& page, const TPageParameters& parameters) {
            generated_.emplace_back(page, parameters);
            return "<p>" + page + "</p>";
        };
        host.PageBaseUrl = [this] { return "file://" + folder_.Path("data/html/"); };
        panel_ = std::make_unique<TPanelBack>(sites_, history_.get(), host);
        panel_->resize(900, 500);
        panel_->show();
        // The command manager is global and this lambda captures the fixture, so TearDown must
        // clear it.
        CommandManager().OnMessage = [this](const std::string& text) { messages_.push_back(text); };
    }
    void TearDown() override {
        // Cleared before the fixture goes so that no later command calls into a destroyed fixture.
        CommandManager().OnMessage = nullptr;
        panel_.reset();
    }

    // A site folder with two files on disk and a saved list of four entries.
    void AddSite(const std::string& name, const std::string& folder) {
        TSite& site = sites_.NewSite();
        site.SetName(name);
        site.SetFolder(folder_.Path(folder));
        // Only index.html and logo.png exist on disk. The .keep file creates the Quillon folder
        // that the list is saved into.
        folder_.Write(folder + "index.html", "<p>" + name);
        folder_.Write(folder + "logo.png", "png");
        folder_.Write(folder + "Quillon/.keep", "");
        TDiskFileList list("", site.Folder());
        // An empty path stands for the site root. It gets flag 8, which the rows read as a start
        // page, and the local file index.html.
        auto add = [&](const std::string& path, FileStatus status, const std::string& type,
                       bool isNew, int code, bool present) {
            const int index =
                AddFile(list, "http://127.0.0.1/" + path, "", path.empty() ? 8 : 0, "", -1, 0, 0, 0,
                        site.Folder() + (path.empty() ? "index.html" : path));
            TFileDataHandle entry = list.Get(index);
            entry->SetStatus(status);
            entry->SetFileType(type);
            entry->SetNewFile(isNew);
            entry->SetStatusCode(code);
            entry->SetFilePresent(present);
        };
        // Four entries: the new root page, the logo, a 404 failure and a timed-out file without a
        // type. Only the first two are on disk.
        add("", FileStatus::Success, "text/html", true, 200, true);
        add("logo.png", FileStatus::Success, "image/png", false, 200, true);
        add("gone.html", FileStatus::Failed, "text/html", false, 404, false);
        add("late.css", FileStatus::TimedOut, "", false, 0, false);
        // The panel builds its grids from this saved file, not from the list in memory.
        list.Save(site.Folder() + "Quillon/FileList.cfg");
    }

    // The spy is created before the command runs, so a SiteRowsShown emitted during Execute is
    // still counted.
    void Execute(const std::string& command) {
        QSignalSpy shown(panel_.get(), &TPanelBack::SiteRowsShown);
        CommandManager().Execute(command);
        ASSERT_TRUE(test::RunLoopUntil([&] { return !shown.isEmpty(); }, kWaitMs));
    }

    // Reads a cell as text, column first and then row.
    static std::string Cell(const TUltimateGrid& grid, int column, int row) {
        return grid.Model().Cell(column, row).AsString();
    }

    testing::TempFolder folder_;
    TSiteList sites_;
    std::unique_ptr<TSiteHistory> history_;
    std::unique_ptr<TPanelBack> panel_;
    const TSite* active_ = nullptr;
    TSite* chosen_ = nullptr;
    std::vector<std::string> messages_;
    std::vector<std::pair<std::string, TPageParameters>> generated_;
};

TEST_F(PanelBackTest, ViewSiteShowsTheFilesOfTheSite) {
    // Site 1 is Shop. The host is told of the choice, and the tab attribute picks the Files page.
    Execute("app://viewsite?siteid=1&tab=files");
    EXPECT_EQ(chosen_, &sites_.Item(1));
    EXPECT_EQ(panel_->CurrentKind(), pkFiles);
    EXPECT_EQ(panel_->CurrentSite(), &sites_.Item(1));
    EXPECT_TRUE(panel_->IsPageVisible(pkWhatsNew));
    EXPECT_TRUE(panel_->IsPageVisible(pkErrors));
    EXPECT_FALSE(panel_->IsPageVisible(pkWelcome));

    const TUltimateGrid& files = panel_->Grid(pkFiles);
    // Two rows, because only two of the four entries are present on disk.
    ASSERT_EQ(files.Model().RowCount(), 2);
    EXPECT_EQ(Cell(files, 0, 0), "index.html");
    EXPECT_EQ(Cell(files, 2, 1), "image/png");
    // Column 3 is the folder, here the site folder that holds the root index.html.
    EXPECT_EQ(Cell(files, 3, 0), sites_.Item(1).Folder());
    EXPECT_EQ(files.SelectedRow(), 0);
    // Only the root page was marked new.
    EXPECT_EQ(panel_->Grid(pkWhatsNew).Model().RowCount(), 1);

    const TUltimateGrid& errors = panel_->Grid(pkErrors);
    // Both the 404 failure and the timed-out entry count as errors.
    ASSERT_EQ(errors.Model().RowCount(), 2);
    EXPECT_EQ(Cell(errors, 0, 0), "http://127.0.0.1/gone.html");
    EXPECT_EQ(Cell(errors, 1, 0), "404");
    // The reason text is derived from the status code.
    EXPECT_EQ(Cell(errors, 2, 0), "The server can't find the file.");
    EXPECT_EQ(errors.INISection(), "ErrorsGrid");

    // The file-type box hides the rows of other types.
    panel_->FileTypeBox(pkFiles).setCurrentIndex(ftGraphics);
    EXPECT_FALSE(files.Model().RowVisible(0));
    EXPECT_TRUE(files.Model().RowVisible(1));
}

TEST_F(PanelBackTest, ViewSiteWithAnUnknownAttributeSaysWhich) {
    // An unknown attribute fails the whole command, and the panel is left without a site.
    CommandManager().Execute("app://viewsite?siteid=0&colour=red");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Error handling command: viewsite: Unknown parameter: 'colour'");
    EXPECT_EQ(panel_->CurrentSite(), nullptr);
}

TEST_F(PanelBackTest, ShowWelcomePageGeneratesThePageWithItsParameters) {
    // Every attribute is passed to GeneratePage with its name lowercased, so "ID" arrives as "id".
    // The page value also names the page generated.
    CommandManager().Execute("app://showwelcomepage?page=feeddetails&ID=12");
    ASSERT_EQ(generated_.size(), 1u);
    EXPECT_EQ(generated_[0].first, "feeddetails");
    EXPECT_EQ(generated_[0].second, (TPageParameters{{"page", "feeddetails"}, {"id", "12"}}));
    EXPECT_EQ(panel_->CurrentKind(), pkWelcome);
    ASSERT_NE(panel_->WelcomeBrowser(), nullptr);

    // Without a page attribute the command fails with a message.
    CommandManager().Execute("app://showwelcomepage?id=3");
    EXPECT_EQ(messages_, std::vector<std::string>{
                             "Error handling command: showwelcomepage: ShowWelcomePage command "
                             "must specify a Page parameter."});
}

// A category shows the Sites page and switches navigation to the sites grid, so Next Site then
// steps by grid row rather than through the tree.
TEST_F(PanelBackTest, ACategoryListsItsSitesAndNextSiteFollowsTheGrid) {
    TSiteTree& tree = sites_.SiteTree();
    TTreeNode& category = tree.InsertCategory(nullptr, "Sites");
    tree.InsertSite(&category, sites_.Item(0));
    tree.InsertSite(&category, sites_.Item(1));
    // One site gets a last-update value so that the date column differs between the rows.
    sites_.Item(1).SetLastUpdate(EncodeDate(2026, 11, 3));
    tree.InsertCategory(&category, "Inner");
    panel_->ShowTreeNode(&category, ntSiteTree);
    EXPECT_EQ(panel_->CurrentKind(), pkSites);
    EXPECT_EQ(panel_->Navigation(), ntSitesGrid);
    EXPECT_FALSE(panel_->IsPageVisible(pkFiles));
    const TUltimateGrid& grid = panel_->Grid(pkSites);
    ASSERT_EQ(grid.Model().RowCount(), 2);  // the sites, not the inner category
    EXPECT_EQ(Cell(grid, 0, 0), "News");
    // A site never downloaded has an empty date cell, not a zero date.
    EXPECT_EQ(grid.Model().Cell(2, 0).Type(), vtNone);  // never downloaded: no date
    EXPECT_EQ(grid.Model().Cell(2, 1).AsDateTime(), EncodeDate(2026, 11, 3));
    EXPECT_EQ(grid.SelectedRow(), 0);
    // The first row is selected, so only a next site exists.
    EXPECT_TRUE(panel_->HaveNextSite());
    EXPECT_FALSE(panel_->HavePrevSite());

    QSignalSpy shown(panel_.get(), &TPanelBack::SiteRowsShown);
    // Next Site selects grid row 1, opens Shop and keeps the sites-grid navigation.
    panel_->NextSite();
    ASSERT_TRUE(test::RunLoopUntil([&] { return !shown.isEmpty(); }, kWaitMs));
    EXPECT_EQ(panel_->CurrentSite(), &sites_.Item(1));
    EXPECT_EQ(grid.SelectedRow(), 1);
    EXPECT_EQ(panel_->Navigation(), ntSitesGrid);

    // Another category comes back sorted, scrolled and selected where it was left.
    TTreeNode& many = tree.InsertCategory(nullptr, "Many");
    for (int i = 0; i < 100; ++i) {
        TSite& site = sites_.NewSite();
        // Names below 10 are zero-padded, for example "Site 05", so that sorting the text matches
        // the number order.
        site.SetName((i < 10 ? "Site 0" : "Site ") + std::to_string(i));
        tree.InsertSite(&many, site);
    }
    // The stored grid state sorts column 0 descending, so row 0 is "Site 99" and row 25 is "Site
    // 74" (99 - 25).
    panel_->ShowTreeNode(&many, ntSiteTree,
                         {.TopRow = 20, .SelectedRow = 25, .SortCol = 0, .SortType = stDescending});
    ASSERT_EQ(grid.Model().RowCount(), 100);
    EXPECT_EQ(grid.Model().SortCol(), 0);
    EXPECT_EQ(grid.Model().SortType(), stDescending);
    EXPECT_EQ(Cell(grid, 0, 0), "Site 99");
    EXPECT_EQ(grid.SelectedRow(), 25);
    EXPECT_EQ(Cell(grid, 0, 25), "Site 74");
    // The top row is applied later than the rest, so it is polled for.
    EXPECT_TRUE(test::RunLoopUntil([&] { return grid.TopRow() == 20; }, kWaitMs)) << grid.TopRow();
    // Row 25 is not the first, so a previous site exists.
    EXPECT_TRUE(panel_->HavePrevSite());

    // A row the category no longer has: the first one.
    panel_->ShowTreeNode(&category, ntSiteTree, {.SelectedRow = 2});
    ASSERT_EQ(grid.Model().RowCount(), 2);
    EXPECT_EQ(grid.SelectedRow(), 0);
    EXPECT_EQ(Cell(grid, 0, 0), "News");
}

TEST_F(PanelBackTest, ADownloadingSiteShowsTheActivePage) {
    // While the host reports the site as active, only the Active page is shown.
    active_ = &sites_.Item(0);
    panel_->OpenSite(sites_.Item(0), ntSiteTree);
    EXPECT_EQ(panel_->CurrentKind(), pkActive);
    EXPECT_TRUE(panel_->IsPageVisible(pkActive));
    EXPECT_FALSE(panel_->IsPageVisible(pkFiles));

    // Once it has finished, the site's own pages follow.
    active_ = nullptr;
    QSignalSpy shown(panel_.get(), &TPanelBack::SiteRowsShown);
    panel_->SiteFinished(sites_.Item(0), true);
    ASSERT_TRUE(test::RunLoopUntil([&] { return !shown.isEmpty(); }, kWaitMs));
    EXPECT_EQ(panel_->CurrentKind(), pkFiles);
    EXPECT_FALSE(panel_->IsPageVisible(pkActive));
}

TEST_F(PanelBackTest, NextAndPreviousSiteFollowTheHistory) {
    // The tab attribute picks the Errors page, and navtype makes Next Site and Previous Site
    // follow the history: News first, then Shop.
    Execute("app://viewsite?siteid=0&navtype=sitehistory&tab=errors");
    EXPECT_EQ(panel_->CurrentKind(), pkErrors);
    EXPECT_TRUE(panel_->HaveNextSite());
    EXPECT_FALSE(panel_->HavePrevSite());

    QSignalSpy shown(panel_.get(), &TPanelBack::SiteRowsShown);
    panel_->NextSite();
    ASSERT_TRUE(test::RunLoopUntil([&] { return !shown.isEmpty(); }, kWaitMs));
    EXPECT_EQ(panel_->CurrentSite(), &sites_.Item(1));
    EXPECT_EQ(panel_->Navigation(), ntSiteHistory);
    EXPECT_FALSE(panel_->HaveNextSite());
    EXPECT_TRUE(panel_->HavePrevSite());

    // CurrentSite changes as soon as PreviousSite returns, and only the rows arrive later.
    panel_->PreviousSite();
    EXPECT_EQ(panel_->CurrentSite(), &sites_.Item(0));
}

TEST_F(PanelBackTest, BackAndForwardAcrossTwoSites) {
    Settings().Usebrowser = true;
    // Each site gets its index.html as root file, so the browser has a page to open.
    for (int i = 0; i < 2; ++i) sites_.Item(i).SetRootFile(sites_.Item(i).Folder() + "index.html");
    QAction back, forward, stop, refresh, home, print, next, previous, nextSite, previousSite;
    panel_->SetActions({&back, &forward, &stop, &refresh, &home, &print, &next, &previous,
                        &nextSite, &previousSite});

    auto open = [&](TSite& site) {
        QSignalSpy shown(panel_.get(), &TPanelBack::SiteRowsShown);
        panel_->OpenSite(site, ntSiteHistory);
        ASSERT_TRUE(test::RunLoopUntil([&] { return !shown.isEmpty(); }, kWaitMs));
    };
    // Polls until the web view's URL is the site's index.html as a file URL.
    auto shows = [&](TSite& site) {
        const QUrl page = QUrl::fromLocalFile(QString::fromStdString(site.Folder() + "index.html"));
        return test::RunLoopUntil([&] { return panel_->MainBrowser()->View()->url() == page; },
                                  kWaitMs);
    };
    open(sites_.Item(0));
    ASSERT_TRUE(shows(sites_.Item(0)));
    EXPECT_EQ(panel_->CurrentKind(), pkBrowser);
    EXPECT_FALSE(back.isEnabled());
    EXPECT_TRUE(stop.isEnabled());
    // Next Site follows the history here because the site was opened with ntSiteHistory.
    EXPECT_TRUE(nextSite.isEnabled());  // the history goes on to the other site
    EXPECT_FALSE(previousSite.isEnabled());

    nextSite.trigger();
    ASSERT_TRUE(shows(sites_.Item(1)));
    EXPECT_EQ(panel_->CurrentSite(), &sites_.Item(1));
    // Back is polled because its state follows the browser's own history as pages load.
    ASSERT_TRUE(test::RunLoopUntil([&] { return back.isEnabled(); }, kWaitMs));
    back.trigger();
    ASSERT_TRUE(shows(sites_.Item(0)));
    ASSERT_TRUE(test::RunLoopUntil([&] { return forward.isEnabled(); }, kWaitMs));
    forward.trigger();
    EXPECT_TRUE(shows(sites_.Item(1)));

    // On the Files page the browser's buttons rest.
    panel_->setCurrentWidget(panel_->Page(pkFiles));
    EXPECT_FALSE(back.isEnabled());
    EXPECT_FALSE(stop.isEnabled());
    EXPECT_FALSE(refresh.isEnabled());
}

// A site mirrored from a local server: its Active page while it downloads,
// then the grids from the list the download saved.
TEST_F(PanelBackTest, AMirroredSiteFromActiveToItsGrids) {
    Settings().Retries = 1;
    Settings().TimeOut = 5;
    test::TTestSite server;
    // The index links to a page, an image and a page the server answers with 404.
    server.Put("/index.html", test::File("text/html",
                                         "<a href=\"page.html\">page</a><img src=\"logo.png\">"
                                         "<a href=\"missing.html\">gone</a>"));
    server.Put("/page.html", test::File("text/html", "<p>a page</p>"));
    server.Put("/logo.png", test::File("image/png", "not really a picture"));
    server.Put("/missing.html", [] {
        test::TSiteFile file = test::File("text/html", "no such page");
        file.Status = 404;
        return file;
    }());
    // The held page is not answered until Release, so the download stays under way while the
    // Active page is checked.
    server.Hold("/page.html");

    TSite& site = sites_.NewSite();
    site.SetName("Mirror");
    site.SetFolder(folder_.Path("mirror/"));
    site.SetFirstStartAddress(server.Url("/index.html"));
    site.SetPrimaryDepth(2);

    TDLEngine engine;
    bool done = false;
    engine.OnSiteDone = [&](TClientData&) { done = true; };
    active_ = &site;
    engine.AddSite(site, saStrip, false, true);
    // Opened while active_ points at the site, so the panel shows the Active page.
    panel_->OpenSite(site, ntSiteTree);
    EXPECT_EQ(panel_->CurrentKind(), pkActive);
    EXPECT_FALSE(panel_->IsPageVisible(pkFiles));
    // The download is under way: the held page has been asked for.
    ASSERT_TRUE(test::RunLoopUntil(
        [&] {
            const std::vector<std::string> asked = server.Requested();
            return std::find(asked.begin(), asked.end(), "/page.html") != asked.end();
        },
        kWaitMs));
    EXPECT_EQ(panel_->CurrentKind(), pkActive);

    // Releasing the held page lets the download end, and OnSiteDone sets done.
    server.Release("/page.html");
    ASSERT_TRUE(test::RunLoopUntil([&] { return done; }, kWaitMs));
    active_ = nullptr;
    QSignalSpy shown(panel_.get(), &TPanelBack::SiteRowsShown);
    panel_->SiteFinished(site, true);
    ASSERT_TRUE(test::RunLoopUntil([&] { return !shown.isEmpty(); }, kWaitMs));

    std::vector<std::string> names;
    const TUltimateGrid& files = panel_->Grid(pkFiles);
    for (int row = 0; row < files.Model().RowCount(); ++row) names.push_back(Cell(files, 0, row));
    // Sorted, so the check does not depend on the order of the rows.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"index.html", "logo.png", "page.html"}));
    // All three downloaded files are new on a first download.
    EXPECT_EQ(panel_->Grid(pkWhatsNew).Model().RowCount(), 3);
    const TUltimateGrid& errors = panel_->Grid(pkErrors);
    // The favicons the download looks for are missing on this server too.
    std::vector<std::string> failed;
    for (int row = 0; row < errors.Model().RowCount(); ++row) {
        EXPECT_EQ(Cell(errors, 1, row), "404");
        if (!Cell(errors, 0, row).ends_with("favicon.ico")) failed.push_back(Cell(errors, 0, row));
    }
    // Once favicon requests are set aside, the only failure left is the 404 page.
    EXPECT_EQ(failed, std::vector<std::string>{server.Url("/missing.html")});
}

}  // namespace
}  // namespace quillon
