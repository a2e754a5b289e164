// Unattended starts (by name, by schedule) and the limits of unattended runs,
// run against a local site with a fixed clock.

#include <gtest/gtest.h>

#include "app/ControllerFixture.h"

namespace quillon {
namespace {

using UnattendedRun = test::ControllerFixture;
using test::File;
using test::TRecordingUi;

// TDateTime counts in days, so one minute is one 1440th of a day.
constexpr TDateTime kMinute = 1.0 / 1440;

// Alpha and Beta join the group Nightly through its RefNo. The rows show that names match without
// regard to case and to surrounding single or double quotes. The return value is the number of
// sites started.
TEST_F(UnattendedRun, DownloadByNameStartsSitesAndGroups) {
    server.Put("/index.html", File("text/html", "<p>home</p>"));
    TSiteController& c = MakeController();
    TSchedule& nightly = c.Groups().Add();
    nightly.Name = "Nightly";
    for (const char* name : {"Alpha", "Beta"}) {
        TSite& site = AddSite(name);
        site.SetScheduleRefNo(nightly.RefNo);
    }
    AddSite("Gamma");

    struct TCase {
        const char* Text;
        std::vector<std::string> Started;
    };
    const TCase cases[] = {
        {"\"nightly\"", {"Alpha", "Beta"}},
        {"'GAMMA'", {"Gamma"}},
        {"nothing", {}},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Text);
        // Status and the outcome count are reset per row, so each row checks only the lines and
        // outcomes of its own start.
        ui.Status.clear();
        const std::size_t before = outcomes.size();
        EXPECT_EQ(c.DownloadByName(row.Text), static_cast<int>(row.Started.size()));
        std::vector<std::string> expected;
        for (const std::string& name : row.Started) {
            EXPECT_TRUE(c.SiteNamed(name)->Busy);
            // Each started site adds three status lines in this order.
            expected.insert(expected.end(), {"Downloading site: " + name, "Starting site: " + name,
                                             "Download complete"});
        }
        if (row.Started.empty()) expected = {"Unable to find site or group: nothing"};
        EXPECT_EQ(ui.Status, expected);
        if (row.Started.empty()) continue;

        // kNoon is the fixture's fixed clock, so OnlineSince records the start time and drops to 0
        // once the last site of the run has finished.
        EXPECT_EQ(c.OnlineSince, kNoon) << "an unattended start opens a run";
        ASSERT_TRUE(WaitForOutcomes(before + row.Started.size()));
        for (const std::string& name : row.Started)
            EXPECT_TRUE(TRecordingUi::Holds(ui.Status, name + " completed without errors."));
        EXPECT_EQ(c.OnlineSince, 0) << "the run ended with its last site";
    }
}

// Day 0, time in minutes after midnight: 600 is 10:00, before the fixed noon clock, so it is due,
// and 1380 is 23:00, so it is not. Starting a due site moves its SchWhen from 2 to 1, while the
// later site keeps 2.
TEST_F(UnattendedRun, OnePassStartsEverySiteThatIsDue) {
    server.Put("/index.html", File("text/html", "<p>home</p>"));
    TSiteController& c = MakeController();
    // One-off downloads today at 10:00 (due) and at 23:00 (not yet).
    const auto schedule = [&](const char* name, int minutes) -> TSite& {
        TSite& site = AddSite(name);
        site.SetSchDay(0);
        site.SetSchTime(minutes);
        site.SetSchWhen(2);
        return site;
    };
    TSite& first = schedule("Due one", 600);
    TSite& second = schedule("Due two", 600);
    TSite& later = schedule("Later", 1380);

    // Marking the run as scheduled is what makes its end request the program to close.
    c.ScheduledRun = true;
    c.StartScheduledSites(true);
    EXPECT_TRUE(first.Busy);
    EXPECT_TRUE(second.Busy);
    EXPECT_FALSE(later.Busy);
    EXPECT_EQ(c.Engine().JobCount(), 2);
    EXPECT_TRUE(c.AutomaticMode);
    EXPECT_EQ(first.SchWhen(), 1);
    EXPECT_EQ(later.SchWhen(), 2);
    ASSERT_TRUE(WaitForOutcomes(2));
    // CloseRequested is only checked after the idle callback has run, which follows the end of the
    // run.
    ASSERT_TRUE(test::RunLoopUntil([&] { return idles > 0; }));
    EXPECT_EQ(first.Action(), saUpdate);
    EXPECT_EQ(second.Action(), saUpdate);
    EXPECT_TRUE(c.CloseRequested) << "a scheduled run closes the program when it ends";
    EXPECT_FALSE(c.ShutdownRequested);

    // The later site is started by the tick once its time has come.
    now = kNoon + 11 * 60 * kMinute;
    c.OneMinuteTick();
    EXPECT_TRUE(later.Busy);
    ASSERT_TRUE(WaitForOutcomes(3));
}

// A site whose last file never arrives, started unattended while
// AutomaticMode is on, so that only a limit can end its run.
class UnattendedLimit : public test::ControllerFixture {
protected:
    // The index links to four pages. The server holds back held.html, so the run cannot finish by
    // itself and stays open until a limit stops it.
    TSite& StartHeldRun() {
        std::string links;
        for (const char* page : {"a", "b", "c", "held"})
            links += "<a href=\"" + std::string(page) + ".html\">x</a>";
        server.Put("/index.html", File("text/html", links));
        for (const char* page : {"/a.html", "/b.html", "/c.html"})
            server.Put(page, File("text/html", "<p>page</p>"));
        server.Put("/held.html", File("text/html", std::string(2000, 'h')));
        server.Hold("/held.html");
        TSiteController& c = MakeController();
        TSite& site = AddSite("Limited");
        c.AutomaticMode = true;
        EXPECT_EQ(c.DownloadByName("Limited"), 1);
        return site;
    }

    // A limit must pause rather than end the site: one outcome marked paused, an action that
    // continues the download, the given message, and the site alone in the paused list.
    void ExpectPausedBy(const std::string& message) {
        TSite& site = StartHeldRun();
        ASSERT_TRUE(WaitForOutcomes(1));
        EXPECT_EQ(outcomes[0].Status, esPaused);
        EXPECT_EQ(site.Action(), saContinueStrip);
        EXPECT_TRUE(TRecordingUi::Holds(ui.Status, message));
        EXPECT_EQ(controller->PausedList().Ids(), std::vector<int>{site.Id});
    }
};

TEST_F(UnattendedLimit, AllFilesCountPausesTheRun) {
    // The index plus three ready pages make four files that arrive, so a limit of 2 is passed
    // before the held page matters.
    Settings().SchMaxAllFiles = 2;
    ExpectPausedBy("Max file count exceeded (all sites) - aborting");
}

TEST_F(UnattendedLimit, SiteFilesCountPausesTheSite) {
    Settings().SchMaxSiteFiles = 2;
    ExpectPausedBy("Limited: Max file count exceeded - aborting");
}

// The limit is in minutes from OnlineSince: 29 minutes in, the tick does nothing, and at exactly
// 30 the run is stopped.
TEST_F(UnattendedLimit, TimeOnlinePausesTheRunWhenItRunsOut) {
    Settings().SchMaxTime = 30;
    StartHeldRun();
    ASSERT_TRUE(WaitUntilRequested("/held.html"));
    EXPECT_EQ(controller->OnlineSince, kNoon);

    now = kNoon + 29 * kMinute;
    controller->OneMinuteTick();
    // The predicate never holds, so this just spins the loop for the given 200. A pause that came
    // too early would show up as an outcome in that time.
    test::RunLoopUntil([] { return false; }, 200);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(TRecordingUi::Holds(ui.Status, "Maximum time online expired - disconnecting"));

    now = kNoon + 30 * kMinute;
    controller->OneMinuteTick();
    EXPECT_TRUE(TRecordingUi::Holds(ui.Status, "Maximum time online expired - disconnecting"));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(outcomes[0].Status, esPaused);
    EXPECT_EQ(controller->OnlineSince, 0);
}

// The first run has no limit. The second gets an all-files limit equal to the first run's total,
// and must still complete, so files done before a run do not count toward it.
TEST_F(UnattendedLimit, FilesOfEarlierRunsDoNotCount) {
    server.Put("/index.html",
               File("text/html", "<a href=\"a.html\">a</a><a href=\"b.html\">b</a>"));
    for (const char* page : {"/a.html", "/b.html"}) server.Put(page, File("text/html", "<p>x</p>"));
    TSiteController& c = MakeController();
    AddSite("Earlier");
    c.AutomaticMode = true;
    ASSERT_EQ(c.DownloadByName("Earlier"), 1);
    ASSERT_TRUE(WaitForOutcomes(1));
    ASSERT_EQ(outcomes[0].Status, esCompleteWorking);

    // The update counts at most the entries of its list, as many as the
    // first run finished with.
    Settings().SchMaxAllFiles = c.Engine().TotalFilesDone();
    ASSERT_EQ(c.DownloadByName("Earlier"), 1);
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_EQ(outcomes[1].Status, esCompleteWorking);
    EXPECT_FALSE(TRecordingUi::Holds(ui.Status, "Max file count exceeded (all sites) - aborting"));
}

}  // namespace
}  // namespace quillon
