// Site downloads started by hand through the controller, each run to its end
// against a local site: what the end of the run does to the site, its
// history, the paused list and the sites file.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/ControllerFixture.h"
#include "foundation/HttpDate.h"
#include "foundation/Logging.h"

namespace quillon {
namespace {

using SiteRun = test::ControllerFixture;
using test::File;

// Runs a two-page site by hand from start to end. It checks the state right after DoGo returns,
// again after the outcome and an idle pass, and again after a new controller reloads the saved
// files.
TEST_F(SiteRun, CompleteRunSetsUpdateAndIsRecordedEverywhere) {
    // index.html links to a.html, so a full run must fetch both pages; the copy of the second page
    // is checked near the end.
    server.Put("/index.html", File("text/html", "<a href=\"a.html\">a</a>"));
    server.Put("/a.html", File("text/html", "<p>a</p>"));
    TSiteController& c = MakeController();
    TSite& site = AddSite("Complete");

    // The second argument is false, so this is an attended run; the message on the status check
    // below relies on that.
    ASSERT_TRUE(c.DoGo(&site, false));
    EXPECT_TRUE(site.Busy);
    // Once the run starts, DoGo leaves SchWhen at 1; the added-site test expects the same value
    // after a one-off start.
    EXPECT_EQ(site.SchWhen(), 1);
    // Saved at the start: a run that never reaches its end can be continued.
    EXPECT_EQ(site.Actions(), 31);
    // The continue action is already in the sites file before any page arrives.
    EXPECT_NE(folders.Read("data/Sites.dat").find("actions=\"ContinueStrip\""), std::string::npos);
    // While it runs, the site is on the paused list; the completed run takes it off again.
    EXPECT_EQ(c.PausedList().Ids(), std::vector<int>{site.Id});
    EXPECT_TRUE(ui.Downloading);
    // WaitForOutcomes blocks until one outcome is recorded. The extra wait for an idle pass means
    // the checks below run after at least one idle callback.
    ASSERT_TRUE(WaitForOutcomes(1));
    ASSERT_TRUE(test::RunLoopUntil([&] { return idles > 0; }));

    EXPECT_EQ(outcomes[0].Site, &site);
    EXPECT_EQ(outcomes[0].Status, esCompleteWorking);
    EXPECT_FALSE(outcomes[0].Outcome.Errors);
    EXPECT_FALSE(site.Busy);
    // After a clean run the next action becomes update, LastAction keeps the strip just run, and
    // the offered actions drop from 31 to 11.
    EXPECT_EQ(site.Action(), saUpdate);
    EXPECT_EQ(site.LastAction(), saStrip);
    EXPECT_EQ(site.Actions(), 11);
    // LastUpdate equals the fixture's kNoon, so the run is stamped from the controller's clock.
    EXPECT_EQ(site.LastUpdate(), kNoon);
    // The engine keeps the controller's time too.
    EXPECT_NE(folders.Read("copies/Complete/Quillon/Strip.log")
                  .find(ShortDateText(kNoon) + " " + LongTimeText(kNoon)),
              std::string::npos);
    EXPECT_TRUE(c.PausedList().Ids().empty());
    ASSERT_EQ(c.History().Count(), 1);
    EXPECT_EQ(c.History().Item(0), &site);
    EXPECT_FALSE(ui.Downloading);
    EXPECT_TRUE(ui.ErrorList.empty());
    // The status list stays empty; this run's report, which here holds no errors, goes to message
    // boxes only.
    EXPECT_TRUE(ui.Status.empty()) << "an attended run reports in boxes only";
    EXPECT_EQ(folders.Read("copies/Complete/a.html"), "<p>a</p>");

    // Everything survives a restart.
    controller.reset();
    // A new controller reads the sites file, history and paused list back from the fixture's
    // folders.
    TSiteController& again = MakeController();
    // The lookup uses the name in lower case and still finds the site added as "Complete".
    TSite* reloaded = again.SiteNamed("complete");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Action(), saUpdate);
    EXPECT_EQ(reloaded->Actions(), 11);
    ASSERT_EQ(again.History().Count(), 1);
    EXPECT_EQ(again.History().Item(0), reloaded);
    EXPECT_TRUE(again.PausedList().Ids().empty());
}

// The start address points at a local port from RefusingPort, so the run fails before any page is
// stored.
TEST_F(SiteRun, UnreachableServerEndsNotStartedWithItsMessage) {
    TSiteController& c = MakeController();
    TSite& site = AddSite("Missing");
    site.SetFirstStartAddress("http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/");

    ASSERT_TRUE(c.DoGo(&site, false));
    ASSERT_TRUE(WaitForOutcomes(1));

    // A refused connection ends as esNotStarted with Errors set, and exactly one line goes to the
    // error list.
    EXPECT_EQ(outcomes[0].Status, esNotStarted);
    EXPECT_TRUE(outcomes[0].Outcome.Errors);
    ASSERT_EQ(ui.ErrorList.size(), 1u);
    // rfind from position 0 is a prefix test. The line must start with the site name and the fixed
    // text; the rest of the line is not checked.
    EXPECT_EQ(ui.ErrorList[0].rfind("Missing: Error downloading site: ", 0), 0u) << ui.ErrorList[0];
    // None of the completed-run state appears: the action stays saStrip, LastUpdate stays 0, and
    // the site leaves the paused list.
    EXPECT_EQ(site.Action(), saStrip);
    EXPECT_EQ(site.Actions(), 1) << "the resume offered during the run ends with it";
    EXPECT_EQ(site.LastUpdate(), 0);
    EXPECT_TRUE(c.PausedList().Ids().empty());
}

// A held page keeps the run mid-download so that PauseAll can stop it; releasing the page and
// resuming then finishes the same site.
TEST_F(SiteRun, PausedRunStaysListedAndContinueCompletesIt) {
    server.Put("/index.html", File("text/html", "<a href=\"big.html\">big</a>"));
    server.Put("/big.html", File("text/html", "<p>" + std::string(4000, 'x') + "</p>"));
    // Hold keeps the server from answering big.html until Release is called further down.
    server.Hold("/big.html");
    TSiteController& c = MakeController();
    TSite& site = AddSite("Paused");

    ASSERT_TRUE(c.DoGo(&site, false));
    // Waiting for the request to big.html makes the pause land while a download is in progress.
    ASSERT_TRUE(WaitUntilRequested("/big.html"));
    c.PauseAll();
    ASSERT_TRUE(WaitForOutcomes(1));
    // A pause ends the run as esPaused and without errors.
    EXPECT_EQ(outcomes[0].Status, esPaused);
    EXPECT_FALSE(outcomes[0].Outcome.Errors);
    // After the pause the next action is continue-strip, the offered actions are 29, and the site
    // stays listed with a paused count of 1.
    EXPECT_EQ(site.Action(), saContinueStrip);
    EXPECT_EQ(site.Actions(), 29);
    // RootFile is still empty after the paused run.
    EXPECT_EQ(site.RootFile(), "");
    EXPECT_EQ(c.PausedList().Ids(), std::vector<int>{site.Id});
    EXPECT_EQ(c.PausedList().PausedCount(), 1);

    server.Release("/big.html");
    // ResumePaused starts the site again at once, since Busy is already true on return. The second
    // outcome completes the run and empties the paused list.
    c.ResumePaused();
    ASSERT_TRUE(site.Busy);
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_EQ(outcomes[1].Status, esCompleteWorking);
    EXPECT_EQ(site.Action(), saUpdate);
    EXPECT_TRUE(c.PausedList().Ids().empty());
    // The held page is stored in full once it is released.
    EXPECT_EQ(folders.Read("copies/Paused/big.html"), "<p>" + std::string(4000, 'x') + "</p>");
}

// Each row sets one reason to refuse. It then checks that DoGo starts no job, adds nothing to the
// paused list, and reports the refusal in the expected way.
TEST_F(SiteRun, ReadOnlyAndActiveSitesAreRefused) {
    struct TCase {
        bool ReadOnly, Unattended;
        bool ErrorBox, BusyWarning;
        const char* LogLine;  // the event log's last line, or null
    };
    // A read-only site gets an error box when attended and a log line when unattended. A busy site
    // logs "already started" either way, with a warning box only when attended.
    const TCase cases[] = {
        {true, false, true, false, nullptr},
        {true, true, false, false, "Site: Guarded could not be downloaded - it is read only."},
        {false, false, false, true, "Site already started: Guarded"},
        {false, true, false, false, "Site already started: Guarded"},
    };
    TSiteController& c = MakeController();
    TSite& site = AddSite("Guarded");
    for (const TCase& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.ReadOnly << row.Unattended);
        // ui is reset for each row, so the error and warning counts belong to that row alone.
        ui = {};
        site.ReadOnlyOrigin = row.ReadOnly;
        // Rows that are not read-only mark the site busy, so each row has exactly one reason to
        // refuse.
        site.Busy = !row.ReadOnly;
        // The "-" line written first means LastMessage shows only what DoGo writes; rows with a
        // null LogLine skip that check.
        TLog::EventLog().Write("-");

        EXPECT_FALSE(c.DoGo(&site, row.Unattended));
        EXPECT_EQ(c.Engine().JobCount(), 0);
        EXPECT_TRUE(c.PausedList().Ids().empty());
        EXPECT_EQ(ui.Errors.size(), row.ErrorBox ? 1u : 0u);
        if (row.ErrorBox) {
            EXPECT_EQ(ui.Errors[0],
                      "This site is read only and cannot be downloaded. If it has been copied off "
                      "CD ensure none of the files are set to read only and try again.");
        }
        EXPECT_EQ(ui.Warnings, row.BusyWarning
                                   ? std::vector<std::string>{std::string(kSiteBusyText)}
                                   : std::vector<std::string>{});
        if (row.LogLine) {
            EXPECT_EQ(TLog::EventLog().LastMessage(), row.LogLine);
        }
    }
}

// Each row adds a fresh site with a one-off time of 10:00 today and calls ApplyOneOffSchedule.
// SchWhen 0 starts the site, 1 leaves it alone, and 2 starts it and sets ScheduledRun.
TEST_F(SiteRun, OneOffScheduleDecidesWhatFollowsAnAddedSite) {
    server.Put("/index.html", File("text/html", "<p>home</p>"));
    struct TCase {
        int SchWhen;
        bool Started, Scheduled;
    };
    TSiteController& c = MakeController();
    int n = 0;
    for (const TCase row : {TCase{0, true, false}, TCase{1, false, false}, TCase{2, true, true}}) {
        SCOPED_TRACE(row.SchWhen);
        // ScheduledRun is cleared before each row, so only this row's call can set it.
        c.ScheduledRun = false;
        // Each row gets a new site, so it is not busy from an earlier row's run.
        TSite& site = AddSite("Added " + std::to_string(++n));
        site.SetSchDay(0);
        site.SetSchTime(600);  // today 10:00, before the clock's noon
        site.SetSchWhen(row.SchWhen);
        const std::size_t before = outcomes.size();

        c.ApplyOneOffSchedule(site);
        EXPECT_EQ(site.Busy, row.Started);
        EXPECT_EQ(c.ScheduledRun, row.Scheduled);
        if (row.Started) {
            ASSERT_TRUE(WaitForOutcomes(before + 1));
        }
        // A started site ends with SchWhen 1; a site that was not started keeps its own value.
        EXPECT_EQ(site.SchWhen(), row.Started ? 1 : row.SchWhen);
    }
}

// Each row offers a set of actions and asks for one. It checks whether SetAction takes it, which
// action results, and whether a question was asked.
TEST_F(SiteRun, ActionsOfferedAreTheOnlyOnesTaken) {
    struct TCase {
        TSiteActions Offered;
        SiteAction Asked;
        bool Confirmed;
        bool Taken;
        SiteAction After;
    };
    // Every row starts from saStrip, so a refusal shows as After saStrip. A continue request that
    // is taken gives the other continue variant, and saStrip needs a yes answer.
    const TCase cases[] = {
        {11, saUpdate, true, true, saUpdate},
        {1, saUpdate, true, false, saStrip},
        {31, saContinueUpdate, true, true, saContinueStrip},
        {16 | 1, saContinueStrip, true, true, saContinueUpdate},
        {11, saContinueStrip, true, false, saStrip},
        {11, saStrip, false, false, saStrip},
        {11, saStrip, true, true, saStrip},
    };
    TSiteController& c = MakeController();
    TSite& site = AddSite("Choosy");
    for (const TCase& row : cases) {
        SCOPED_TRACE(::testing::Message() << int(row.Offered) << " " << int(row.Asked));
        site.SetActions(row.Offered);
        site.SetAction(saStrip);
        ui = {};
        ui.Answer = row.Confirmed;
        EXPECT_EQ(c.SetAction(site, row.Asked), row.Taken);
        EXPECT_EQ(site.Action(), row.After);
        // Only a request for saStrip asks a question; ui.Answer supplies the reply.
        EXPECT_EQ(ui.Questions.size(), row.Asked == saStrip ? 1u : 0u);
    }
    // A busy site refuses any change with the busy warning, whatever actions it offers.
    site.Busy = true;
    EXPECT_FALSE(c.SetAction(site, saUpdate));
    EXPECT_EQ(ui.Warnings, std::vector<std::string>{std::string(kSiteBusyText)});
}

// A held page keeps the site active, so a reparse is refused; once the run ends, both repair and
// reparse return "Done".
TEST_F(SiteRun, ReParseWaitsUntilTheDownloadIsOver) {
    server.Put("/index.html", File("text/html", "<a href=\"big.html\">big</a>"));
    server.Put("/big.html", File("text/html", std::string(2000, 'b')));
    server.Hold("/big.html");
    TSiteController& c = MakeController();
    TSite& site = AddSite("Parsed");
    ASSERT_TRUE(c.DoGo(&site, false));

    // A refused reprocess returns an empty string and shows one error box.
    EXPECT_EQ(c.ReProcessSite(site, TReProcessCommand::ReParse), "");
    EXPECT_EQ(ui.Errors,
              std::vector<std::string>{"Can't reparse a site which is currently active."});

    server.Release("/big.html");
    ASSERT_TRUE(WaitForOutcomes(1));
    int progress = 0;
    // The callback is called for each progress step, and at least one must arrive.
    EXPECT_EQ(c.ReProcessSite(site, TReProcessCommand::Repair, [&](TReProcess&) { ++progress; }),
              "Done");
    EXPECT_GT(progress, 0);
    EXPECT_FALSE(site.Busy);

    // A page that cannot be parsed (its working copy cannot be made where a
    // folder has that name) is shown to the user.
    const std::string page = site.Folder() + "big.html";
    // create_directory returns true only when the folder is new, so the assertion also fails on a
    // leftover folder.
    ASSERT_TRUE(std::filesystem::create_directory(page + ".temp"));
    ui = {};
    // The reparse still returns "Done" when one page fails; the failure is shown as an error that
    // starts with the page path and a space.
    EXPECT_EQ(c.ReProcessSite(site, TReProcessCommand::ReParse), "Done");
    ASSERT_EQ(ui.Errors.size(), 1u);
    EXPECT_EQ(ui.Errors[0].rfind("Error parsing file: " + page + " ", 0), 0u) << ui.Errors[0];
}

}  // namespace
}  // namespace quillon
