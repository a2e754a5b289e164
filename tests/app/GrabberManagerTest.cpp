#include "app/GrabberManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Commands.h"

namespace quillon {
namespace {

// A source that answers what the test put in `current`; nullopt makes it
// raise, as a failing source would.
class FakeSource : public TAddressSource {
public:
    // Stores the answer given at construction, so later changes to the fixture's `current` do not
    // reach this source.
    explicit FakeSource(std::optional<std::string> current) : current_(std::move(current)) {}
    std::string CurrentAddress() override {
        // An empty optional stands for a source that fails; the tests check that the manager turns
        // this into an empty answer with no message.
        if (!current_) throw std::runtime_error("no clipboard");
        return *current_;
    }

private:
    std::optional<std::string> current_;
};

class GrabberManagerTest : public ::testing::Test {
protected:
    GrabberManagerTest() {
        // Collects every message the command manager reports, so tests can assert that handled
        // commands report nothing.
        commands.OnMessage = [this](const std::string& message) { messages.push_back(message); };
    }

    // The factory runs once per grab rather than once per manager, which sourcesMade lets the
    // tests count.
    std::unique_ptr<TGrabberManager> Open() {
        return std::make_unique<TGrabberManager>(commands, [this] {
            ++sourcesMade;
            return std::make_unique<FakeSource>(current);
        });
    }
    std::string Run(const std::string& address) { return commands.Execute(address); }

    TCommandManager commands;
    std::optional<std::string> current;
    int sourcesMade = 0;
    std::vector<std::string> messages;
};

TEST_F(GrabberManagerTest, GrabBrowserRemembersWhatTheSourceAnswersNow) {
    auto grabber = Open();
    // Before any grab the manager answers F for HaveBrowser and an empty path.
    EXPECT_EQ(Run("app://havebrowser"), "F");
    EXPECT_EQ(Run("app://grabberpath"), "");

    current = "https://example.com/page";
    EXPECT_EQ(Run("app://GrabBrowser"), "https://example.com/page");
    current = "https://example.org/";  // not asked until the next grab
    EXPECT_EQ(Run("app://havebrowser"), "T");
    // GrabberPath returns the stored address, not the new `current`, and only the one grab has
    // made a source.
    EXPECT_EQ(Run("app://GrabberPath"), "https://example.com/page");
    EXPECT_EQ(sourcesMade, 1);

    // A grab that finds nothing forgets the address it had.
    current = "";
    EXPECT_EQ(Run("app://grabbrowser"), "");
    EXPECT_EQ(Run("app://havebrowser"), "F");
    EXPECT_EQ(Run("app://grabberpath"), "");
    // The second grab made a second source, so each grab asks afresh.
    EXPECT_EQ(sourcesMade, 2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GrabberManagerTest, AFailingSourceGivesNoAddressAndNoReport) {
    auto grabber = Open();
    current = "https://example.com/";
    Run("app://grabbrowser");
    // Resetting makes the next source throw. The grab then answers empty and HaveBrowser falls
    // back to F.
    current.reset();
    EXPECT_EQ(Run("app://grabbrowser"), "");
    EXPECT_EQ(Run("app://havebrowser"), "F");

    // A second manager whose factory returns a null source is registered as well, and a grab still
    // answers empty with nothing reported.
    TGrabberManager withoutSource(commands, [] { return std::unique_ptr<TAddressSource>(); });
    EXPECT_EQ(Run("app://grabbrowser"), "");
    EXPECT_TRUE(messages.empty());
}

TEST_F(GrabberManagerTest, OtherCommandsGoToTheNextHandler) {
    std::vector<std::string> seenByOlder;
    // This handler, registered before the manager, answers every command it receives with "older",
    // so only commands the manager does not own should reach it.
    commands.AddHandler(
        [&](TCommandManager&, TCommand& command, std::string& result, bool& handled) {
            seenByOlder.push_back(command.Name());
            result = "older";
            handled = true;
        },
        nullptr);
    auto grabber = Open();
    EXPECT_EQ(Run("app://havepausedsites"), "older");
    EXPECT_EQ(Run("app://havebrowser"), "F");
    // Only havepausedsites reached the older handler; the manager answered havebrowser itself
    // without passing it on.
    EXPECT_EQ(seenByOlder, std::vector<std::string>{"havepausedsites"});
    EXPECT_TRUE(messages.empty());
}

TEST_F(GrabberManagerTest, ListCommandsPublishesTheGroupAndItsHelp) {
    std::vector<std::string> described;
    // Collects the group line and then one line per command in the order they are described, for
    // comparison with the expected list.
    commands.OnDescribeGroup = [&](const std::string& description, const std::string& group) {
        described.push_back(group + " | " + description);
    };
    commands.OnDescribeCommand = [&](const void* owner, const std::string& group,
                                     const std::string& help, const std::string& display) {
        EXPECT_EQ(group, "Browser address grabber");
        EXPECT_NE(owner, nullptr);
        described.push_back(display + " | " + help);
    };
    auto grabber = Open();
    Run("app://listcommands");
    const std::vector<std::string> expected = {
        "Browser address grabber | Commands to grab details of the webpage (etc) of the current "
        "browser window",
        "GrabBrowser | Grabs and stores the current browser details. NOTE: Must be called before "
        "other commands",
        "HaveBrowser | Boolean: Returns True if a browser was found and details were extracted. "
        "GrabBrowser must be called first",
        "GrabberPath | Returns a string containing the URL of the browser. GrabBrowser must be "
        "called first",
    };
    EXPECT_EQ(described, expected);
    EXPECT_TRUE(messages.empty());  // handled: no "No handler found"
}

// Once the manager is reset, grabbrowser is no longer known, so the command manager reports "No
// handler found" and no new source is made.
TEST_F(GrabberManagerTest, FreeingTheManagerRemovesItsCommands) {
    auto grabber = Open();
    current = "https://example.com/";
    EXPECT_EQ(Run("app://grabbrowser"), "https://example.com/");
    grabber.reset();
    EXPECT_EQ(Run("app://grabbrowser"), "");
    EXPECT_EQ(sourcesMade, 1);
    EXPECT_EQ(messages, std::vector<std::string>{"No handler found for command 'grabbrowser'"});
}

}  // namespace
}  // namespace quillon
