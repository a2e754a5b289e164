// The controller's dial-up steps against the fake NetworkManager on the
// test's private session bus: the dial before a start, the hang-up when
// downloading is over, a line that drops during a download, the time limit
// of an unattended run and the wait after a failed dial.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <algorithm>
#include <filesystem>

#include "app/ControllerFixture.h"
#include "dialup/FakeNetwork.h"
#include "dialup/NetworkManagerService.h"

namespace quillon {
namespace {

using test::File;
using test::TRecordingUi;

// One minute as a fraction of a TDateTime day, 1/1440.
constexpr TDateTime kMinute = 1.0 / 1440;
constexpr uint kTimedOut = 6;  // NetworkManager's reason for a dial that timed out

// Counts exact repeats, for checking that a message did not appear a second time.
std::size_t CountOf(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

// Each test starts with dial-up on and the "Mobile" connection set up on the fake network, plus a
// plain start page.
class DialupSteps : public test::ControllerFixture {
protected:
    void SetUp() override {
        // Aborts the test if the fake network failed to start on the session bus.
        ASSERT_TRUE(network.Started());
        network.AddConnection("Mobile", "gsm");
        Settings().UseDialup = true;
        Settings().Connection = "Mobile";
        server.Put("/index.html", File("text/html", "<p>home</p>"));
    }
    // The controller goes before the service it dials with.
    void TearDown() override { controller.reset(); }

    // Names of the connections the service reports as active right now.
    std::vector<std::string> ActiveNames() {
        std::vector<std::string> names;
        for (const TActiveConnection& connection : service.ActiveConnections())
            names.push_back(connection.Name);
        return names;
    }
    bool WaitUntilOffline() {
        return test::RunLoopUntil([&] { return ActiveNames().empty(); });
    }
    // Lets queued hang-ups run.
    static void Settle() {
        // The predicate is never true, so this always waits the full 300 ms; the result is
        // ignored.
        test::RunLoopUntil([] { return false; }, 300);
    }

    // An unattended run of one site, dialled by the program.
    TSite& StartUnattended(const std::string& name = "Dialled") {
        // The controller receives the real service over the fake bus, so each dial and hang-up is
        // visible through ActiveNames.
        TSiteController& c = MakeController(&service);
        TSite& site = AddSite(name);
        c.AutomaticMode = true;
        // Exactly one site must be started by that name.
        EXPECT_EQ(c.DownloadByName(name), 1);
        return site;
    }

    test::FakeNetwork network;
    // Declared after network, so it connects only after the fake network is up and is destroyed
    // before it.
    TNetworkManagerService service{QDBusConnection::sessionBus()};
};

// The run dials itself, so it marks DialledForRun and takes OnlineSince from the clock, then
// undoes both after hanging up.
TEST_F(DialupSteps, AnUnattendedStartDialsAndTheRunHangsUpWhenItEnds) {
    StartUnattended();
    TSiteController& c = *controller;
    EXPECT_TRUE(TRecordingUi::Holds(ui.Status, "Opening dial up connection"));
    EXPECT_TRUE(c.DialledForRun);
    EXPECT_EQ(c.OnlineSince, kNoon);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Mobile"});

    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(outcomes[0].Status, esCompleteWorking);
    ASSERT_TRUE(WaitUntilOffline());
    EXPECT_TRUE(TRecordingUi::Holds(ui.Status, "Disconnecting dial up connection"));
    EXPECT_FALSE(c.DialledForRun);
    EXPECT_EQ(c.OnlineSince, 0);
}

// A line already open before the start is not the program's to close, even with Disconnect set.
TEST_F(DialupSteps, AConnectionTheProgramDidNotOpenStaysOpen) {
    network.OpenNow("Mobile");
    Settings().Disconnect = true;
    StartUnattended();
    EXPECT_FALSE(controller->DialledForRun);
    ASSERT_TRUE(WaitForOutcomes(1));
    // Gives any queued hang-up time to act, so the still-active line proves none was sent.
    Settle();
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Mobile"});
    EXPECT_FALSE(TRecordingUi::Holds(ui.Status, "Opening dial up connection"));
    EXPECT_FALSE(TRecordingUi::Holds(ui.Status, "Disconnecting dial up connection"));
}

// An attended DoGo never sets DialledForRun; it hangs up only when the toggle or the Disconnect
// setting asks for it.
TEST_F(DialupSteps, AttendedDownloadHangsUpWhenDoneOnlyWhenAsked) {
    struct TCase {
        const char* Name;
        bool Toggle;   // DisconnectWhenDone
        bool Setting;  // Disconnect
        bool HungUp;
    };
    const TCase cases[] = {{"Neither", false, false, false},
                           {"Toggle", true, false, true},
                           {"Setting", false, true, true}};
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        Settings().SilentConnect = true;
        Settings().Disconnect = test.Setting;
        outcomes.clear();
        TSiteController& c = MakeController(&service);
        TSite& site = AddSite(test.Name);
        ASSERT_TRUE(c.DoGo(&site, false));
        c.DisconnectWhenDone = test.Toggle;
        EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Mobile"});
        EXPECT_FALSE(c.DialledForRun) << "only an unattended start dials for a run";
        ASSERT_TRUE(WaitForOutcomes(1));
        if (test.HungUp) {
            EXPECT_TRUE(WaitUntilOffline());
        } else {
            Settle();
            EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Mobile"});
        }
        EXPECT_FALSE(c.DisconnectWhenDone);
        // Each case ends its controller and forces the line down, so the next case starts offline.
        controller.reset();
        if (!ActiveNames().empty()) network.Drop("Mobile");
        ASSERT_TRUE(WaitUntilOffline());
    }
}

// The line drops while the start page is on its way; the page's image on a
// server that refuses then looks like a lost connection.
class LostLine : public DialupSteps {
protected:
    TSite& StartAndDrop() {
        const std::string refused =
            "http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/lost.png";
        server.Put("/index.html",
                   File("text/html", "<img src=\"" + refused + "\"><img src=\"p.png\">"));
        server.Put("/p.png", File("image/png", "PNG"));
        // Holding the page keeps it in flight, so the line drops in the middle of the download.
        server.Hold("/index.html");
        TSiteController& c = MakeController(&service);
        TSite& site = AddSite("Lost");
        site.SetObeyRobots(false);
        c.AutomaticMode = true;
        EXPECT_EQ(c.DownloadByName("Lost"), 1);
        EXPECT_TRUE(WaitUntilRequested("/index.html"));
        // The drop comes only after the server has seen the request.
        network.Drop("Mobile");
        EXPECT_TRUE(WaitUntilOffline());
        return site;
    }
};

TEST_F(LostLine, TheDownloadWaitsForTheRedialAndGoesOn) {
    TSite& site = StartAndDrop();
    // Released only after the line is down, so the rest of the page is fetched after the redial.
    server.Release("/index.html");
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(outcomes[0].Status, esCompleteWorking);
    EXPECT_TRUE(TRecordingUi::Holds(ui.Status, "Dial up connection lost - reopening"));
    EXPECT_TRUE(TRecordingUi::Holds(ui.Status, "Reconnected succesfully"));
    EXPECT_TRUE(std::filesystem::exists(site.Folder() + "p.png"));
}

TEST_F(LostLine, AFailedRedialEndsTheDownloadAsDisconnected) {
    StartAndDrop();
    network.FailNext("Mobile", 100, kTimedOut);
    server.Release("/index.html");
    ASSERT_TRUE(WaitForOutcomes(1));
    // Either disconnected status is accepted.
    EXPECT_TRUE(outcomes[0].Status == esDisconnected ||
                outcomes[0].Status == esDisconnectedWhileAborted)
        << outcomes[0].Status;
    EXPECT_TRUE(TRecordingUi::Holds(
        ui.Status, "Unable to reopen dial up connection: The connection attempt timed out"));
}

TEST_F(LostLine, AskedWhenNotToRedialTheDownloadEnds) {
    StartAndDrop();
    // With SchManStart at 1 the redial is put to the user as a question; Answer false refuses it.
    Settings().SchManStart = 1;
    ui.Answer = false;
    server.Release("/index.html");
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_TRUE(TRecordingUi::Holds(
        ui.Questions, "The dial up connection has been lost. Would you like to reconnect?"));
    EXPECT_TRUE(
        TRecordingUi::Holds(ui.Status, "Disconnected.  User cancelled reconnection request."));
    EXPECT_TRUE(ActiveNames().empty());
}

TEST_F(DialupSteps, TheTimeOnlineCountsFromTheDial) {
    // Dialled at 5 minutes past, with a 30-minute limit. At 34 minutes, 29 have passed and nothing
    // happens; at 35, 30 have passed and the limit ends the run as paused.
    Settings().SchMaxTime = 30;
    std::string links;
    for (const char* page : {"a", "held"})
        links += "<a href=\"" + std::string(page) + ".html\">x</a>";
    server.Put("/index.html", File("text/html", links));
    server.Put("/a.html", File("text/html", "<p>a</p>"));
    server.Put("/held.html", File("text/html", std::string(2000, 'h')));
    // The held page keeps the download running while the ticks arrive.
    server.Hold("/held.html");
    now = kNoon + 5 * kMinute;
    StartUnattended();
    TSiteController& c = *controller;
    ASSERT_TRUE(WaitUntilRequested("/held.html"));
    EXPECT_EQ(c.OnlineSince, kNoon + 5 * kMinute);

    now = kNoon + 34 * kMinute;
    c.OneMinuteTick();
    EXPECT_FALSE(TRecordingUi::Holds(ui.Status, "Maximum time online expired - disconnecting"));
    now = kNoon + 35 * kMinute;
    c.OneMinuteTick();
    EXPECT_TRUE(TRecordingUi::Holds(ui.Status, "Maximum time online expired - disconnecting"));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(outcomes[0].Status, esPaused);
    ASSERT_TRUE(WaitUntilOffline());
    EXPECT_FALSE(c.DialledForRun);
    // Frees the held request so the server is not left waiting.
    server.Release("/held.html");
}

// A failed dial stamps LastDialFailure with the time. At 19 minutes the "Opening" status stays at
// one, so no new dial was tried. At 20 minutes the dial succeeds, the stamp is cleared and
// OnlineSince takes the new time.
TEST_F(DialupSteps, AFailedDialWaitsTwentyMinutesBeforeTheNext) {
    network.FailNext("Mobile", 100, kTimedOut);
    TSiteController& c = MakeController(&service);
    TSite& site = AddSite("Due");
    site.SetSchDay(0);
    site.SetSchTime(600);  // today 10:00
    site.SetSchWhen(2);
    c.ScheduledRun = true;
    c.StartScheduledSites(true);
    EXPECT_FALSE(site.Busy);
    EXPECT_EQ(c.LastDialFailure, kNoon);
    EXPECT_FALSE(c.DialledForRun);
    EXPECT_TRUE(TRecordingUi::Holds(
        ui.Status, "Unable to open dial up connection: The connection attempt timed out"));

    network.FailNext("Mobile", 0, kTimedOut);
    now = kNoon + 19 * kMinute;
    c.StartScheduledSites(true);
    EXPECT_FALSE(site.Busy);
    EXPECT_EQ(CountOf(ui.Status, "Opening dial up connection"), 1U);

    now = kNoon + 20 * kMinute;
    c.StartScheduledSites(true);
    EXPECT_TRUE(site.Busy);
    EXPECT_EQ(c.LastDialFailure, 0);
    EXPECT_EQ(c.OnlineSince, now);
    ASSERT_TRUE(WaitForOutcomes(1));
}

// Refusing the connect question counts like a failed dial: LastDialFailure is stamped and nothing
// is opened.
TEST_F(DialupSteps, AQueuedDialRefusedByTheUserWaitsToo) {
    Settings().SchManStart = 1;
    ui.Answer = false;
    TSiteController& c = MakeController(&service);
    TSite& site = AddSite("Refused");
    EXPECT_FALSE(c.DoGo(&site, true));
    EXPECT_TRUE(TRecordingUi::Holds(ui.Questions,
                                    "One or more queued sites is due for download. Connect?"));
    EXPECT_TRUE(TRecordingUi::Holds(ui.Status, "User cancelled connection request"));
    EXPECT_EQ(c.LastDialFailure, kNoon);
    EXPECT_TRUE(ActiveNames().empty());
}

// An unknown connection name produces a warning; the first entry is saved in its place, and
// dial-up stays on with no off-reason.
TEST_F(DialupSteps, AConnectionSettingNotAmongTheEntriesTakesTheFirst) {
    Settings().Connection = "Gone";
    MakeController(&service);
    EXPECT_EQ(ui.Warnings, std::vector<std::string>{"Dial up connection 'Gone' not found. Go to "
                                                    "Options window to set a new one."});
    EXPECT_EQ(Settings().Connection, "Mobile");
    EXPECT_TRUE(Settings().UseDialup);
    EXPECT_TRUE(controller->DialupOffReason().empty());
}

// Without a connection manager dial-up is turned off, with the reason kept,
// and downloads go on as on a permanent connection.
struct TUnavailable {
    const char* Name;
    // False passes no service at all to the controller.
    bool WithService;
    const char* Address;  // the bus; empty: the session bus (no NetworkManager on it)
    const char* Reason;   // the start of the reason
};

class DialupUnavailable : public test::ControllerFixture,
                          public ::testing::WithParamInterface<TUnavailable> {
protected:
    void TearDown() override { controller.reset(); }

    QDBusConnection Bus() const {
        const std::string address = GetParam().Address;
        if (address.empty()) return QDBusConnection::sessionBus();
        // A bus at a path that does not exist gives a connection that is not connected.
        return QDBusConnection::connectToBus(QString::fromStdString(address),
                                             QStringLiteral("quillon-no-bus"));
    }

    // Built in the constructor from GetParam, so each parameter gets its own bus.
    TNetworkManagerService service{Bus()};
};

TEST_P(DialupUnavailable, DialupGoesOffWithItsReasonAndDownloadsAreUnaffected) {
    server.Put("/index.html", File("text/html", "<p>home</p>"));
    Settings().UseDialup = true;
    TSiteController& c = MakeController(GetParam().WithService ? &service : nullptr);
    EXPECT_FALSE(Settings().UseDialup);
    EXPECT_TRUE(c.DialupOffReason().starts_with(GetParam().Reason)) << c.DialupOffReason();
    TSite& site = AddSite("Plain");
    ASSERT_TRUE(c.DoGo(&site, false));
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_EQ(outcomes[0].Status, esCompleteWorking);
    // gtest evaluates the streamed message only on failure, so front() is reached only when Status
    // is not empty.
    EXPECT_TRUE(ui.Status.empty()) << ui.Status.front();
}

// One start without a connection manager does not lose the user's choice.
TEST_P(DialupUnavailable, TheSettingsFileKeepsDialupOn) {
    Settings().UseDialup = true;
    // Shutdown writes Globals.dat; dial-up is off in memory but stays on in the file.
    MakeController(GetParam().WithService ? &service : nullptr).Shutdown();
    EXPECT_FALSE(Settings().UseDialup);
    TSettings saved;
    saved.Load(folders.Path("data/Globals.dat"));
    EXPECT_TRUE(saved.UseDialup);

    // Left off by the user, it stays off.
    Settings().UseDialup = false;
    // The first controller is ended before a second one starts on the same folders.
    controller.reset();
    MakeController(GetParam().WithService ? &service : nullptr).Shutdown();
    saved.Load(folders.Path("data/Globals.dat"));
    EXPECT_FALSE(saved.UseDialup);
}

// Each case's Name becomes the name of its test instance.
INSTANTIATE_TEST_SUITE_P(
    Reasons, DialupUnavailable,
    ::testing::Values(TUnavailable{"NoService", false, "", "No dial-up service"},
                      TUnavailable{"NoBus", true, "unix:path=/nonexistent/quillon-bus",
                                   "No system message bus"},
                      TUnavailable{"NoNetworkManager", true, "", "NetworkManager is not running"}),
    [](const ::testing::TestParamInfo<TUnavailable>& info) { return info.param.Name; });

}  // namespace
}  // namespace quillon
