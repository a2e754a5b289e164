#include "engine/ActiveList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Commands.h"
#include "foundation/Logging.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using quillon::testing::TempFolder;

// Sites "a" to "d", a dispatcher of the test's own and "active.dat" in a
// temporary folder.
class ActiveListTest : public ::testing::Test {
protected:
    ActiveListTest() {
        for (const char* name : {"a", "b", "c", "d"}) {
            TSite& site = sites.NewSite();
            site.SetName(name);
            byName.push_back(&site);
        }
        commands.OnMessage = [this](const std::string& message) { messages.push_back(message); };
    }

    TSite& Site(char name) { return *byName[name - 'a']; }
    std::string Id(char name) { return std::to_string(Site(name).Id); }
    std::unique_ptr<TActiveList> Open() {
        return std::make_unique<TActiveList>(sites, commands, fileName);
    }
    std::string Run(const std::string& address) { return commands.Execute(address); }
    // The names of the paused sites as the template commands walk them.
    std::string WalkNames() {
        std::string names;
        for (std::string more = Run("app://firstpaused"); more == "T";
             more = Run("app://nextpaused"))
            names += Run("app://currentpausedname");
        return names;
    }

    TempFolder temp;
    std::string fileName = temp.Path("active.dat");
    TSiteList sites;
    TCommandManager commands;
    std::vector<TSite*> byName;
    std::vector<std::string> messages;
};

TEST_F(ActiveListTest, KeepsEachSiteOnceInTheFileAndDeletesTheEmptyFile) {
    auto list = Open();
    list->AddSite(Site('b'));
    list->AddSite(Site('a'));
    list->AddSite(Site('b'));
    EXPECT_EQ(temp.Read("active.dat"), Id('b') + "\r\n" + Id('a') + "\r\n");

    // Every removal saves, also one that finds nothing to remove.
    std::filesystem::remove(fileName);
    EXPECT_FALSE(list->Remove(Site('c').Id));
    EXPECT_EQ(temp.Read("active.dat"), Id('b') + "\r\n" + Id('a') + "\r\n");
    EXPECT_TRUE(list->Remove(Site('b').Id));
    EXPECT_EQ(temp.Read("active.dat"), Id('a') + "\r\n");
    list->RemoveSite(Site('a'));
    EXPECT_FALSE(std::filesystem::exists(fileName));
    EXPECT_EQ(TLog::EventLog().LastMessage(), "Deleting active log");

    list->AddSite(Site('c'));
    list.reset();
    EXPECT_EQ(Open()->Ids(), std::vector<int>{Site('c').Id});
}

TEST_F(ActiveListTest, BusyAndDeletedSitesAreNotPaused) {
    auto list = Open();
    for (char name : {'a', 'b', 'c', 'd'}) list->AddSite(Site(name));
    Site('b').Busy = true;
    sites.DeleteSite(sites.IndexOf(Site('d')));

    EXPECT_EQ(list->PausedCount(), 2);
    EXPECT_EQ(list->FirstPausedIndex(), 0);
    EXPECT_EQ(list->NextPausedIndex(0), 2);
    EXPECT_EQ(list->NextPausedIndex(2), -1);
    EXPECT_EQ(Run("app://PausedSiteCount"), "2");
    EXPECT_EQ(Run("app://havepausedsites"), "T");
    EXPECT_EQ(WalkNames(), "ac");
    EXPECT_EQ(Run("app://morepaused"), "F");
    EXPECT_EQ(Run("app://nextpaused"), "F");
    EXPECT_EQ(Run("app://currentpausedname"), "");
    EXPECT_EQ(Run("app://currentpausedid"), "");

    Site('a').Busy = true;
    Site('c').Busy = true;
    EXPECT_EQ(Run("app://havepausedsites"), "F");
    EXPECT_EQ(Run("app://firstpaused"), "F");
    EXPECT_EQ(Run("app://pausedsitecount"), "0");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ActiveListTest, RemovePausedKeepsTheIteratorOnItsSite) {
    auto list = Open();
    for (char name : {'a', 'b', 'c'}) list->AddSite(Site(name));
    Run("app://firstpaused");
    EXPECT_EQ(Run("app://nextpaused"), "T");
    EXPECT_EQ(Run("app://currentpausedid"), Id('b'));

    EXPECT_EQ(Run("app://removepaused"), "F");
    EXPECT_EQ(Run("app://removepaused?id=999999"), "F");
    // A number beyond the range of site numbers must not wrap onto one.
    EXPECT_EQ(Run("app://removepaused?id=" + std::to_string((1LL << 32) + Site('a').Id)), "F");
    EXPECT_EQ(list->Ids().size(), 3u);

    EXPECT_EQ(Run("app://removepaused?ID=" + Id('a')), "T");
    EXPECT_EQ(Run("app://currentpausedname"), "b");
    EXPECT_EQ(Run("app://morepaused"), "T");
    EXPECT_EQ(Run("app://nextpaused"), "T");
    EXPECT_EQ(Run("app://currentpausedname"), "c");
    EXPECT_EQ(temp.Read("active.dat"), Id('b') + "\r\n" + Id('c') + "\r\n");

    // The first site removed while the iterator stands on it: the next step
    // goes to the site that followed it.
    Run("app://firstpaused");
    Run("app://removepaused?id=" + Id('b'));
    EXPECT_EQ(Run("app://nextpaused"), "T");
    EXPECT_EQ(Run("app://currentpausedname"), "c");
}

TEST_F(ActiveListTest, OtherCommandsGoOnAndTheHandlerLeavesWithTheList) {
    commands.AddHandler(
        [](TCommandManager&, TCommand&, std::string& result, bool& handled) {
            result = "older";
            handled = true;
        },
        this);
    auto list = Open();
    EXPECT_EQ(Run("app://viewsite?siteid=1"), "older");
    EXPECT_EQ(Run("app://havepausedsites"), "F");
    list.reset();
    EXPECT_EQ(Run("app://havepausedsites"), "older");
}

TEST_F(ActiveListTest, ListCommandsPublishesTheHelp) {
    std::vector<std::string> described;
    commands.OnDescribeGroup = [&](const std::string& description, const std::string& group) {
        described.push_back(group + " | " + description);
    };
    commands.OnDescribeCommand = [&](const void* owner, const std::string& group,
                                     const std::string& help, const std::string& display) {
        EXPECT_EQ(group, "Iterator for the list of paused sites");
        EXPECT_NE(owner, nullptr);
        described.push_back(display + " | " + help);
    };
    auto list = Open();
    Run("app://listcommands");
    ASSERT_EQ(described.size(), 9u);
    EXPECT_EQ(described[0],
              "Iterator for the list of paused sites | List of currently paused sites. See Main "
              "group commands for commands to edit and resume paused sites");
    EXPECT_EQ(described[1], "HavePausedSites | Boolean: Returns true if there are paused sites");
    EXPECT_EQ(described[8].substr(0, 58),
              "RemovePaused | NOT RECOMMENDED: Requires a browser refresh");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ActiveListTest, ReadingTheFile) {
    struct Case {
        std::string text;
        std::vector<int> ids;
        std::string log;
    };
    const Case cases[] = {
        {"3\r\n-1\r\n5\r\n3\r\n", {3, 5}, "Active list read. Lines: 4"},
        {"7\n8", {7, 8}, "Active list read. Lines: 2"},
        {"3\r\n5\r\nabc\r\n7\r\n", {3, 5}, "Error in active list file format"},
        {"3\r\n\r\n7\r\n", {3}, "Error in active list file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        temp.Write("active.dat", c.text);
        EXPECT_EQ(Open()->Ids(), c.ids);
        EXPECT_EQ(TLog::EventLog().LastMessage(), c.log);
    }
}

TEST_F(ActiveListTest, FileProblemsAreLoggedNotRaised) {
    std::filesystem::create_directory(fileName);  // a folder where the file should be
    auto list = Open();
    EXPECT_EQ(TLog::EventLog().LastMessage(), "Exception reading active list");
    EXPECT_TRUE(list->Ids().empty());

    fileName = temp.Path("missing/active.dat");
    list = Open();
    list->AddSite(Site('a'));
    EXPECT_EQ(TLog::EventLog().LastMessage().rfind("Error writing active list: ", 0), 0u);
    EXPECT_EQ(list->Ids().size(), 1u);
}

}  // namespace
}  // namespace quillon
