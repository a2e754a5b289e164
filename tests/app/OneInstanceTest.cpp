/*
 * Checks that TOneInstance lets only one process own the local socket and that later starts hand
 * their arguments to that process. Each second start runs as a separate InstancePeer process. The
 * first instance lives in this process and receives the arguments through OnInstanceStarted;
 * HandedBy runs the event loop until a value arrives. Other tests cover a socket left by a killed
 * process, two starts at the same moment, a holder that never answers, and where the socket path
 * lies.
 */
#include "app/OneInstance.h"

#include <gtest/gtest.h>

#include <QLocalServer>
#include <filesystem>
#include <optional>

#include "support/EventLoop.h"
#include "support/InstancePeer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::RunLoopUntil;

using Peer = test::InstancePeer;

class OneInstanceTest : public ::testing::Test {
protected:
    OneInstanceTest() { test::EnsureApplication(); }

    // Starts this process as the first instance, collecting what it is handed.
    void StartFirst(TOneInstance& instance) {
        instance.OnInstanceStarted = [this](const TInstanceArguments& arguments) {
            received_ = arguments;
        };
        ASSERT_EQ(instance.Start({"-hidden"}), TOneInstance::TStart::First);
        ASSERT_TRUE(instance.Listening());
    }

    // The arguments a second process hands to this one.
    std::optional<TInstanceArguments> HandedBy(const TInstanceArguments& arguments) {
        // Cleared first, so a value left from an earlier hand-over cannot pass as this one.
        received_.reset();
        Peer second(socket_, arguments);
        // The second process must report the hand-over and exit with code 0 before the first
        // process is checked.
        EXPECT_TRUE(second.Says("handed over"));
        EXPECT_TRUE(second.Ended());
        EXPECT_EQ(second.ExitCode(), 0);
        RunLoopUntil([&] { return received_.has_value(); });
        return received_;
    }

    testing::TempFolder folder_;
    // Socket path inside the temporary folder, so the tests never touch the program's own socket.
    const std::string socket_ = folder_.Path("Brackwater Marlowe");
    std::optional<TInstanceArguments> received_;
};

TEST_F(OneInstanceTest, ASecondStartHandsItsArgumentsToTheFirstAndEnds) {
    TOneInstance first(socket_);
    StartFirst(first);
    const TInstanceArguments arguments{"-hidden", "-download", "My Site", ""};
    EXPECT_EQ(HandedBy(arguments), arguments);
    // The instance goes on taking later starts.
    EXPECT_EQ(HandedBy({}), TInstanceArguments{});
}

TEST_F(OneInstanceTest, OnlyTheFirstTenArgumentsEachCutTo300BytesAreHandedOver) {
    TOneInstance first(socket_);
    StartFirst(first);
    TInstanceArguments arguments;
    for (int i = 0; i < 12; ++i) arguments.push_back("a" + std::to_string(i));
    // This argument is 301 bytes and is cut to 300: the 299 x's and the y. The 300 w's below are
    // kept whole, and of the 12 arguments only the first 10 are sent.
    arguments[1] = std::string(299, 'x') + "yz";
    arguments[2] = std::string(300, 'w');
    TInstanceArguments expected(arguments.begin(), arguments.begin() + 10);
    expected[1] = std::string(299, 'x') + "y";
    EXPECT_EQ(HandedBy(arguments), expected);
}

TEST_F(OneInstanceTest, ASocketLeftByAnEndedProgramIsTakenOver) {
    {
        // This peer listens and is then killed without cleanup, which leaves the socket file
        // behind.
        Peer crashed(socket_, {});
        ASSERT_TRUE(crashed.Says("listening"));
        crashed.KillHard();
    }
    ASSERT_TRUE(std::filesystem::exists(socket_));
    // Nothing answers on the stale socket, so a hand-over reports NotRunning and a new first
    // instance can take the socket over.
    EXPECT_EQ(HandOverArguments(socket_, {"x"}), THandOver::NotRunning);
    TOneInstance first(socket_);
    StartFirst(first);
    EXPECT_EQ(HandedBy({"", "-schedule"}), (TInstanceArguments{"", "-schedule"}));
}

TEST_F(OneInstanceTest, OfTwoStartsAtOnceOneListensAndTheOtherHandsOver) {
    Peer one(socket_, {"one"});
    Peer two(socket_, {"two"});
    // Both peers start at once; the wait ends when either one reports a received hand-over.
    ASSERT_TRUE(RunLoopUntil([&] {
        return one.Out().find("received 1") != std::string::npos ||
               two.Out().find("received 1") != std::string::npos;
    }));
    const bool oneListens = one.Out().find("listening") != std::string::npos;
    Peer& listener = oneListens ? one : two;
    Peer& handing = oneListens ? two : one;
    // The listener prints first, listening and received 1, followed by the other peer's argument.
    EXPECT_EQ(listener.Out(),
              std::string("first\nlistening\nreceived 1\n") + (oneListens ? "two\n" : "one\n"));
    EXPECT_TRUE(handing.Ended());
    EXPECT_EQ(handing.Out(), "handed over\n");
}

TEST_F(OneInstanceTest, AHolderThatDoesNotAnswerLetsTheStartRunAsAFirstInstance) {
    QLocalServer silent;  // accepts, but never answers: its loop does not run
    ASSERT_TRUE(silent.listen(QString::fromStdString(socket_)));
    // The 200 ms limit bounds the wait for an answer. The start then counts as first but does not
    // listen, and the silent server's socket stays in place.
    TOneInstance instance(socket_, 200ms);
    EXPECT_EQ(instance.Start({"-hidden"}), TOneInstance::TStart::First);
    EXPECT_FALSE(instance.Listening());
    EXPECT_TRUE(std::filesystem::exists(socket_));
    EXPECT_FALSE(InstanceAnswers(socket_, 200ms));
}

TEST_F(OneInstanceTest, TheSocketLivesInTheRuntimeFolder) {
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", folder_.Root());
    // The socket name is appended directly to the runtime folder path.
    EXPECT_EQ(OneInstanceSocketPath(), folder_.Root() + "Brackwater Marlowe");
}

}  // namespace
}  // namespace quillon
