// The download status window over a real download of a local site, its two
// message lists, and the queued and paused windows.

#include "ui/StatusWindow.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <memory>

#include "engine/ActiveList.h"
#include "engine/SiteGlobals.h"
#include "engine/TestSite.h"
#include "foundation/Commands.h"
#include "foundation/Globals.h"
#include "foundation/HttpDate.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "support/TestSupport.h"
#include "ui/SiteListDialogs.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::RunLoopUntil;

// Hands every report to the window and keeps the last of each kind: the
// figures the engine ended with.
class TTee : public TEngineObserver {
public:
    explicit TTee(TEngineObserver& window) : window_(window) {}
    // Grows Rows to cover the connection index, so a report for connection 3 that arrives before 0
    // to 2 leaves default rows below it.
    void ConnectionRowChanged(int connection, const TConnectionRow& row) override {
        if (Rows.size() <= static_cast<std::size_t>(connection))
            Rows.resize(static_cast<std::size_t>(connection) + 1);
        Rows[static_cast<std::size_t>(connection)] = row;
        window_.ConnectionRowChanged(connection, row);
    }
    void ConnectionCountChanged(int count) override {
        Count = count;
        window_.ConnectionCountChanged(count);
    }
    void TotalsChanged(const std::string& bytes, const std::string& files,
                       const std::string& toDo) override {
        Totals = {bytes, files, toDo};
        window_.TotalsChanged(bytes, files, toDo);
    }
    // The shown site's report replaces both its rows and its totals as one.
    void ShownSiteChanged(const std::vector<TConnectionRow>& rows, const std::string& bytes,
                          const std::string& files, const std::string& toDo,
                          int priority) override {
        ShownRows = rows;
        ShownTotals = {bytes, files, toDo};
        window_.ShownSiteChanged(rows, bytes, files, toDo, priority);
    }
    // Parse queue reports are only forwarded; ShowsLastFigures does not check them.
    void ParseQueueChanged(int count, const std::string& site, int percent) override {
        window_.ParseQueueChanged(count, site, percent);
    }
    void SiteNamesChanged(const std::vector<std::string>& names, int shown) override {
        SiteNames = names;
        window_.SiteNamesChanged(names, shown);
    }

    // Rows is indexed by connection; ShownRows holds the rows of the shown site.
    std::vector<TConnectionRow> Rows, ShownRows;
    int Count = 0;
    std::array<std::string, 3> Totals, ShownTotals;
    std::vector<std::string> SiteNames;

private:
    TEngineObserver& window_;
};

// Reads the grid back into rows, with the Site column first only when withSite is set; a missing
// cell reads as empty text.
std::vector<TConnectionRow> GridRows(QTableWidget& grid, bool withSite) {
    std::vector<TConnectionRow> rows;
    const auto cell = [&grid](int row, int column) {
        const QTableWidgetItem* item = grid.item(row, column);
        return item ? item->text().toStdString() : std::string();
    };
    for (int row = 0; row < grid.rowCount(); ++row) {
        int column = 0;
        TConnectionRow shown;
        if (withSite) shown.Site = cell(row, column++);
        shown.Attempt = cell(row, column++);
        shown.Percent = cell(row, column++);
        // File is the last column, so column is not advanced further.
        shown.File = cell(row, column);
        rows.push_back(shown);
    }
    return rows;
}

std::array<std::string, 3> LabelTexts(const std::array<QLabel*, 3>& labels) {
    return {labels[0]->text().toStdString(), labels[1]->text().toStdString(),
            labels[2]->text().toStdString()};
}

// The site grid has no Site column, so the expected rows drop their site before comparing.
std::vector<TConnectionRow> WithoutSite(std::vector<TConnectionRow> rows) {
    for (TConnectionRow& row : rows) row.Site.clear();
    return rows;
}

// Whether the window shows exactly what the engine last reported.
bool ShowsLastFigures(TV2Status& window, const TTee& tee) {
    // Both grids, both sets of three labels and the spin box must all match, so this holds only
    // once the window has caught up.
    return GridRows(window.ThreadsGrid(), true) == tee.Rows &&
           GridRows(window.SiteGrid(), false) == WithoutSite(tee.ShownRows) &&
           LabelTexts(window.TotalLabels()) == tee.Totals &&
           LabelTexts(window.SiteLabels()) == tee.ShownTotals &&
           window.Threads().value() == tee.Count;
}

class StatusWindowTest : public ::testing::Test {
protected:
    // Every test here reads and writes under temp through the program folders set up here.
    void SetUp() override { test::StartSiteGlobals(temp, 2, 4); }

    testing::TempFolder temp;
    // File names are appended directly to it, as in DataFolder() + "Errors.txt".
    std::string DataFolder() const { return ProgramFolders().DataFolder; }
};

TEST_F(StatusWindowTest, ShowsTheConnectionsAndTotalsOfAFourConnectionDownload) {
    test::TTestSite server;
    std::string links;
    // Twelve pages of over 4000 bytes each, all linked from the index, give the download enough
    // files to fill its connections.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "/page" + std::to_string(i) + ".html";
        links += "<a href=\"" + name.substr(1) + "\">" + std::to_string(i) + "</a>";
        server.Put(name, test::File("text/html", "<html><body>page " + std::to_string(i) +
                                                     std::string(4000, 'x') + "</body></html>"));
    }
    server.Put("/index.html", test::File("text/html", "<html><body>" + links + "</body></html>"));
    // The held page stays unanswered until Release, so one connection keeps showing it.
    server.Hold("/page5.html");

    TSite site;
    site.SetName("Loopback site");
    site.SetFolder(temp.Path("site") + "/");
    site.SetFirstStartAddress(server.Url("/index.html"));
    site.SetPrimaryDepth(2);

    TV2Status window(DataFolder());
    // Engine reports go through the tee to the window, so the tee knows the last figures sent.
    TTee tee(window);
    TDLEngine engine(&tee);
    window.AttachEngine(&engine);
    window.show();
    bool done = false;
    engine.OnSiteDone = [&done](TClientData&) { done = true; };
    engine.AddSite(site, saStrip, false, true);

    // Halfway: the held page is on one of the four connections, under the
    // site's name, and the window catches up with every report.
    ASSERT_TRUE(RunLoopUntil([&] {
        for (const TConnectionRow& row : GridRows(window.ThreadsGrid(), true))
            if (row.File == server.Url("/page5.html")) return true;
        return false;
    }));
    EXPECT_EQ(window.ThreadsGrid().rowCount(), 4);
    EXPECT_EQ(window.Threads().value(), 4);
    EXPECT_EQ(window.SiteCombo().currentText().toStdString(), "Loopback site");
    // The window may lag behind the reports, so the comparison is retried through the event loop.
    EXPECT_TRUE(RunLoopUntil([&] { return ShowsLastFigures(window, tee); }));
    for (const TConnectionRow& row : GridRows(window.ThreadsGrid(), true))
        if (row.File == server.Url("/page5.html")) {
            EXPECT_EQ(row.Site, "Loopback site");
        }

    // Releasing the page lets the download finish; the longer wait covers the remaining pages.
    server.Release("/page5.html");
    ASSERT_TRUE(RunLoopUntil([&] { return done; }, 20000));
    ASSERT_TRUE(RunLoopUntil([&] { return ShowsLastFigures(window, tee); }));
    // Once the download is finished, every connection row is expected to read as idle, while the
    // totals still show the bytes fetched.
    const std::vector<TConnectionRow> idle(4, TConnectionRow{"[Idle]", "", "", ""});
    EXPECT_EQ(GridRows(window.ThreadsGrid(), true), idle);
    EXPECT_NE(window.TotalLabels()[0]->text(), QStringLiteral("0"));

    // The spin box resizes the pool.
    window.Threads().setValue(2);
    EXPECT_TRUE(RunLoopUntil([&] { return window.ThreadsGrid().rowCount() == 2; }));
}

TEST_F(StatusWindowTest, LinesAreDatedSavedAndShowTheWindow) {
    TDateTime now = EncodeDateTime(2026, 7, 1, 23, 59, 0);
    int showHides = 0;
    // The window takes its clock from this lambda, so changing now moves the time of the next
    // line.
    TV2Status window(DataFolder(), [&now] { return now; });
    window.OnShowHide = [&showHides] { ++showHides; };
    // The first error shows the window, counts one show through OnShowHide and brings the errors
    // tab forward.
    window.AddError("Site one: A disk error occured.");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(showHides, 1);
    EXPECT_EQ(window.Tabs().currentIndex(), TV2Status::tbErrors);
    // Half a minute past midnight: the first log line of 2 July comes after a line that holds only
    // that day's date.
    now = EncodeDateTime(2026, 7, 2, 0, 0, 30);
    window.AddLogLine("Starting Site two");
    EXPECT_EQ(window.Tabs().currentIndex(), TV2Status::tbAutoLog);
    EXPECT_EQ(window.Log().Lines(),
              (std::vector<std::string>{ShortDateText(EncodeDate(2026, 7, 2)),
                                        LongTimeText(now) + " Starting Site two"}));
    // Each list is saved to its own file in the data folder as lines arrive.
    EXPECT_TRUE(fs::exists(DataFolder() + "Errors.txt"));
    EXPECT_TRUE(fs::exists(DataFolder() + "AutoLog.txt"));

    // Idle with errors listed: the window stays.
    window.SetIdle(true);
    EXPECT_TRUE(window.isVisible());
    // Clicks the button with this caption; when no such button exists, FAIL ends the lambda and
    // marks the test failed.
    const auto click = [&window](const QString& caption) {
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == caption) return QTest::mouseClick(button, Qt::LeftButton);
        FAIL() << caption.toStdString();
    };
    click(QStringLiteral("Clear errors"));
    EXPECT_FALSE(fs::exists(DataFolder() + "Errors.txt"));
    EXPECT_TRUE(window.isVisible());  // the log still has lines
    // With both lists empty and the window idle, it hides, which OnShowHide counts as its second
    // call.
    click(QStringLiteral("Clear log"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(fs::exists(DataFolder() + "AutoLog.txt"));
    EXPECT_EQ(showHides, 2);

    // A new window finds the log of the last run and shows it.
    window.AddLogLine("kept");
    // A second window over the same data folder reads the saved log; it shows itself only when
    // MainWindowVisible returns true.
    TV2Status next(DataFolder());
    next.MainWindowVisible = [] { return false; };
    next.LoadLists();
    EXPECT_FALSE(next.isVisible());
    next.MainWindowVisible = [] { return true; };
    next.LoadLists();
    EXPECT_TRUE(next.isVisible());
    EXPECT_EQ(next.Tabs().currentIndex(), TV2Status::tbAutoLog);
    EXPECT_EQ(next.Log().Lines(), window.Log().Lines());
}

TEST_F(StatusWindowTest, DetailsTogglesTheSizeAndEveryCaption) {
    TV2Status window(DataFolder());
    window.show();
    // The window's size at creation is also its minimum, and collapsing returns to it exactly.
    const QSize created = window.CreatedSize();
    EXPECT_EQ(window.minimumSize(), created);
    // Collects only the Details and Expand/Collapse captions, sorted so the order of findChildren
    // does not matter.
    const auto captions = [&window] {
        QStringList texts;
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text().contains(QStringLiteral("Details")) ||
                button->text() == QStringLiteral("Expand") ||
                button->text() == QStringLiteral("Collapse"))
                texts << button->text();
        texts.sort();
        return texts;
    };
    window.ToggleDetails();
    // Each caption appears twice, as two buttons carry each one.
    EXPECT_EQ(captions(), (QStringList{"<< Details", "<< Details", "Collapse", "Collapse"}));
    EXPECT_GE(window.width(), 500);
    EXPECT_GE(window.height(), 310);
    EXPECT_GT(window.width(), created.width());
    window.ToggleDetails();
    EXPECT_EQ(captions(), (QStringList{"Details >>", "Details >>", "Expand", "Expand"}));
    EXPECT_EQ(window.size(), created);
}

class SiteListDialogsTest : public ::testing::Test {
protected:
    // Three sites, Alpha, Beta and Gamma in that order; with these schedule values none of them
    // counts as queued, as the first Fill shows.
    SiteListDialogsTest() {
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            TSite& site = sites.NewSite();
            site.SetName(name);
            site.SetSchWhen(1);
            site.SetUpdWhen(0);
        }
    }
    std::vector<std::string> Column(QTableWidget& grid, int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < grid.rowCount(); ++row)
            cells.push_back(grid.item(row, column) ? grid.item(row, column)->text().toStdString()
                                                   : "");
        return cells;
    }

    testing::TempFolder temp;
    TSiteList sites;
    TCommandManager commands;
    std::vector<std::string> told;
    // Records each message instead of showing it, so a test can check what the user would be told.
    TInform inform = [this](QWidget*, const std::string& text) { told.push_back(text); };
};

TEST_F(SiteListDialogsTest, QueuedSitesListsTheQueueAndUnqueues) {
    TQueued queued;
    queued.Inform = inform;
    const TDateTime now = EncodeDateTime(2026, 3, 2, 8, 0, 0);
    // Fill returns false and tells the user when nothing is queued.
    EXPECT_FALSE(queued.Fill(sites, now));
    EXPECT_EQ(told, std::vector<std::string>{"There are no queued sites"});

    // Gamma is queued by SchWhen 2 and Alpha by SchWhen 3; Gamma's SchTime 600 shows as 10:00 on
    // the day of now.
    sites.Item(2).SetSchWhen(2);
    sites.Item(2).SetSchDay(0);
    sites.Item(2).SetSchTime(600);
    sites.Item(0).SetSchWhen(3);
    sites.Item(0).SetSchDate(5);
    sites.Item(0).SetSchTime(540);
    ASSERT_TRUE(queued.Fill(sites, now));
    QTableWidget& grid = queued.Grid();
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Date/Time"));
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QStringLiteral("Site"));
    EXPECT_EQ(grid.horizontalHeaderItem(2)->text(), QStringLiteral("Type"));
    const TDateTime due = EncodeDateTime(2026, 3, 2, 10, 0, 0);
    EXPECT_EQ(Column(grid, 0)[0], ShortDateText(due) + " " + LongTimeText(due));
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"Gamma", "Alpha"}));
    EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"Scheduled", "AutoUpdate"}));

    // The first click unqueues Gamma, the first row, setting its SchWhen back to 1.
    QTest::mouseClick(&queued.UnqueueButton(), Qt::LeftButton);
    EXPECT_EQ(sites.Item(2).SchWhen(), 1);
    EXPECT_EQ(Column(grid, 1), std::vector<std::string>{"Alpha"});
    QTest::mouseClick(&queued.UnqueueButton(), Qt::LeftButton);
    EXPECT_EQ(Column(grid, 1), std::vector<std::string>{""});  // one blank row
}

TEST_F(SiteListDialogsTest, PausedSitesRemovesAndResumesAll) {
    TActiveList active(sites, commands, temp.Path("active.dat"));
    TPausedSites window;
    window.Inform = inform;
    std::vector<std::string> resumed;
    // The callbacks only record or remove; Parse must never be called here, even with Alpha paused
    // while parsing.
    window.Callbacks.Resume = [&](int id) { resumed.push_back(sites.SiteByNumber(id)->Name()); };
    window.Callbacks.Remove = [&](int id) { active.Remove(id); };
    window.Callbacks.Parse = [](int) { FAIL(); };
    EXPECT_FALSE(window.Fill(active, sites));
    EXPECT_EQ(told, std::vector<std::string>{"There are no paused sites"});

    // Rows follow the active list's order, Beta, Alpha, Gamma, not the site list's.
    for (int i : {1, 0, 2}) active.AddSite(sites.Item(i));
    sites.Item(0).SetPausedState(psParsing);
    ASSERT_TRUE(window.Fill(active, sites));
    EXPECT_EQ(Column(window.Grid(), 0), (std::vector<std::string>{"Beta", "Alpha", "Gamma"}));
    EXPECT_EQ(Column(window.Grid(), 1),
              (std::vector<std::string>{"Paused", "Paused while parsing", "Paused"}));

    // Removing the selected row, Alpha, goes through the Remove callback and so out of the active
    // list too.
    window.Grid().selectRow(1);
    QTest::mouseClick(&window.Button(QStringLiteral("&Remove")), Qt::LeftButton);
    EXPECT_EQ(Column(window.Grid(), 0), (std::vector<std::string>{"Beta", "Gamma"}));
    EXPECT_EQ(active.Ids(), (std::vector<int>{sites.Item(1).Id, sites.Item(2).Id}));

    active.AddSite(sites.Item(0));
    ASSERT_TRUE(window.Fill(active, sites));
    window.show();
    // Resume All resumes in list order, with Alpha now last since it was added again, empties the
    // active list and hides the window.
    QTest::mouseClick(&window.Button(QStringLiteral("Resume All")), Qt::LeftButton);
    EXPECT_EQ(resumed, (std::vector<std::string>{"Beta", "Gamma", "Alpha"}));
    EXPECT_TRUE(active.Ids().empty());
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace quillon
