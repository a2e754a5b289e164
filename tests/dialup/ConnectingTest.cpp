#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "FakeNetwork.h"
#include "dialup/Connecting.h"
#include "dialup/DialupStatus.h"
#include "dialup/NetworkManagerService.h"

namespace quillon {
namespace {

using TAnswer = TConnectingPrompts::TAnswer;

class RecordingPrompts : public TConnectingPrompts {
public:
    TAnswer Answer = TAnswer::Cancel;
    std::vector<std::string> Questions, Messages, Lines;
    std::function<void(const std::string&)> OnLine;
    int Openings = 0, Closings = 0;
    std::function<void()> CancelButton;  // the open window's

    TAnswer Ask(const std::string& question) override {
        Questions.push_back(question);
        return Answer;
    }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void OpenWindow(std::function<void()> cancel) override {
        ++Openings;
        CancelButton = std::move(cancel);
    }
    void ShowProgress(TLine, const std::string& line) override {
        Lines.push_back(line);
        if (OnLine) OnLine(line);
    }
    void CloseWindow() override { ++Closings; }
};

class ConnectingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(network.Started());
        network.AddConnection("Mobile", "gsm");
        network.AddConnection("Office VPN", "vpn");
        ASSERT_TRUE(service.Available()) << service.Reason();
    }
    std::vector<std::string> ActiveNames() {
        std::vector<std::string> names;
        for (const TActiveConnection& connection : service.ActiveConnections())
            names.push_back(connection.Name);
        return names;
    }

    test::FakeNetwork network;
    TNetworkManagerService service{QDBusConnection::sessionBus()};
    TDialup dialup{service};
    RecordingPrompts prompts;
    TConnecting connecting{dialup, prompts};
};

TEST_F(ConnectingTest, ListsEveryConnectionByName) {
    EXPECT_EQ(dialup.RefreshEntries(), (std::vector<std::string>{"Mobile", "Office VPN"}));
    EXPECT_EQ(service.DeviceType("Mobile"), "gsm");
}

TEST_F(ConnectingTest, DialsAndGoesOnlineAtTheFirstAttempt) {
    EXPECT_EQ(connecting.Dial("Mobile", true), TConnectResult::Connected);
    EXPECT_EQ(prompts.Lines,
              (std::vector<std::string>{"Connecting to Mobile", "Openning connection",
                                        "Attempt 1 of 10", "Dialing", "Connected"}));
    EXPECT_EQ(prompts.Openings, 1);
    EXPECT_EQ(prompts.Closings, 1);
    EXPECT_TRUE(dialup.HasConnection());
    EXPECT_EQ(dialup.StatusText(), "Connected/Online");
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Mobile"});
}

TEST_F(ConnectingTest, AnOpenConnectionToTheSameEntryIsAdoptedWithoutDialling) {
    network.OpenNow("Mobile");
    EXPECT_EQ(connecting.Dial("Mobile", true), TConnectResult::Connected);
    EXPECT_TRUE(prompts.Lines.empty());
    EXPECT_EQ(prompts.Openings, 0);
    EXPECT_TRUE(prompts.Questions.empty());
    EXPECT_EQ(dialup.EntryName(), "Mobile");
}

TEST_F(ConnectingTest, AnOpenConnectionToAnotherEntryFollowsTheAnswer) {
    const std::string question =
        "A connection is already open to another ISP.  Press Yes to use this connection, No to "
        "hang up and dial 'Mobile'.";
    network.OpenNow("Office VPN");

    prompts.Answer = TAnswer::Cancel;
    EXPECT_EQ(connecting.Dial("Mobile", true), TConnectResult::Cancelled);
    EXPECT_EQ(prompts.Questions, std::vector<std::string>{question});

    prompts.Answer = TAnswer::Yes;
    EXPECT_EQ(connecting.Dial("Mobile", true), TConnectResult::Connected);
    EXPECT_EQ(dialup.EntryName(), "Office VPN");
    dialup.Forget();

    prompts.Answer = TAnswer::No;
    EXPECT_EQ(connecting.Dial("Mobile", true), TConnectResult::Connected);
    EXPECT_EQ(dialup.EntryName(), "Mobile");
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Mobile"});
}

TEST_F(ConnectingTest, UnattendedUsesAnotherOpenConnectionWithoutAQuestion) {
    network.OpenNow("Office VPN");
    connecting.SilentExisting = true;
    connecting.NoMessageBoxes = true;
    EXPECT_EQ(connecting.Dial("Mobile", true), TConnectResult::Connected);
    EXPECT_TRUE(prompts.Questions.empty());
    EXPECT_EQ(dialup.EntryName(), "Office VPN");
}

TEST_F(ConnectingTest, TheLoopbackDeviceIsNoOpenConnection) {
    network.AddConnection("lo", "loopback");
    network.OpenNow("lo");
    EXPECT_TRUE(ActiveNames().empty());
    EXPECT_EQ(connecting.Dial("Mobile", true), TConnectResult::Connected);
    EXPECT_TRUE(prompts.Questions.empty());
    EXPECT_EQ(dialup.EntryName(), "Mobile");
}

TEST_F(ConnectingTest, ALineThatNeverAnswersIsTriedTenTimes) {
    network.FailNext("Mobile", 100, 6);
    EXPECT_EQ(connecting.Dial("Mobile", true), TConnectResult::Failed);
    std::vector<std::string> attempts;
    for (const std::string& line : prompts.Lines)
        if (line.rfind("Attempt ", 0) == 0) attempts.push_back(line);
    ASSERT_EQ(attempts.size(), 10U);
    EXPECT_EQ(attempts.front(), "Attempt 1 of 10");
    EXPECT_EQ(attempts.back(), "Attempt 10 of 10");
    EXPECT_EQ(prompts.Messages,
              std::vector<std::string>{"Unable to connect: The connection attempt timed out"});
    EXPECT_EQ(connecting.ErrorText(), "The connection attempt timed out");
    EXPECT_FALSE(dialup.HasConnection());
    EXPECT_TRUE(ActiveNames().empty());
}

TEST_F(ConnectingTest, AFailedAttemptIsFollowedByTheNext) {
    network.FailNext("Mobile", 2, 10);
    connecting.NoMessageBoxes = true;
    EXPECT_EQ(connecting.Dial("Mobile", false), TConnectResult::Connected);
    EXPECT_EQ(connecting.Attempt(), 4);  // the third attempt went online
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(ConnectingTest, CancelWhileDiallingHangsUpAtOnce) {
    network.HoldActivating("Mobile");
    prompts.OnLine = [&](const std::string& line) {
        if (line == "Dialing") QTimer::singleShot(0, prompts.CancelButton);
    };
    connecting.NoMessageBoxes = true;
    EXPECT_EQ(connecting.Dial("Mobile", false), TConnectResult::Cancelled);
    EXPECT_EQ(connecting.Attempt(), 2);
    EXPECT_EQ(prompts.Closings, 1);
    EXPECT_FALSE(dialup.HasConnection());
    EXPECT_TRUE(ActiveNames().empty());
}

TEST_F(ConnectingTest, AnEntryThatIsNotThereFailsEveryAttempt) {
    EXPECT_EQ(connecting.Dial("Nowhere", false), TConnectResult::Failed);
    EXPECT_EQ(connecting.ErrorText(), "Dial up connection 'Nowhere' not found.");
}

TEST_F(ConnectingTest, ADroppedLineIsReportedWithItsReason) {
    ASSERT_EQ(connecting.Dial("Mobile", false), TConnectResult::Connected);
    std::string lost;
    dialup.OnDisconnected = [&](const std::string& text) { lost = text; };
    network.Drop("Mobile");
    ASSERT_TRUE(test::RunLoopUntil([&] { return !lost.empty(); }));
    EXPECT_EQ(lost, "The device was disconnected");
    EXPECT_FALSE(dialup.HasConnection());
}

TEST_F(ConnectingTest, HangUpWaitsUntilTheConnectionHasGoneAndForgetLeavesItOpen) {
    ASSERT_EQ(connecting.Dial("Mobile", false), TConnectResult::Connected);
    EXPECT_EQ(dialup.HangUp(), 0);
    EXPECT_EQ(dialup.StatusText(), "Disconnected/Offline");
    EXPECT_TRUE(ActiveNames().empty());

    ASSERT_EQ(connecting.Dial("Mobile", false), TConnectResult::Connected);
    dialup.Forget();
    EXPECT_FALSE(dialup.HasConnection());
    EXPECT_EQ(dialup.HangUp(), 0);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Mobile"});
}

TEST(DialupAvailabilityTest, WithoutNetworkManagerTheReasonIsGiven) {
    test::EnsureApplication();
    TNetworkManagerService service(QDBusConnection::sessionBus());
    EXPECT_FALSE(service.Available());
    EXPECT_EQ(service.Reason(), "NetworkManager is not running");
    EXPECT_TRUE(service.Entries().empty());
}

TEST(DialupAvailabilityTest, WithoutABusTheReasonIsGiven) {
    test::EnsureApplication();
    TNetworkManagerService service(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/quillon-bus"), QStringLiteral("quillon-nobus")));
    EXPECT_FALSE(service.Available());
    EXPECT_EQ(service.Reason().rfind("No system message bus", 0), 0U) << service.Reason();
    std::string handle, error;
    EXPECT_FALSE(service.Activate("Mobile", handle, error));
    EXPECT_EQ(error, service.Reason());
}

}  // namespace
}  // namespace quillon
