/*
 * Tests TSiteHistory, a capped, newest-first list of sites that records an update group number and
 * a time for each. The list is read from a file named at construction and written back when the
 * history is destroyed. The fixture makes five sites "a" to "e" with folders /copies/<name>/ and
 * two update groups, and each test opens a history over those sites through Open.
 */
#include "sitemodel/SiteHistory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataStreamer.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using quillon::testing::TempFolder;

// Five sites "a" to "e" with lower-case folders and two update groups.
class SiteHistoryTest : public ::testing::Test {
protected:
    SiteHistoryTest() : streamer(temp.Path("NewData.dat")), groups(streamer) {
        sites.SetSchedules(&groups);
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            TSite& site = sites.NewSite();
            site.SetName(name);
            site.SetFolder(std::string("/copies/") + name + "/");
            byName.push_back(&site);
        }
        groups.Add().Name = "daily";
        groups.Add().Name = "weekly";
    }

    // 'a' is index 0; an entry is null after DeleteSite.
    TSite& Site(char name) { return *byName[name - 'a']; }
    // maximum is the most entries kept, both when adding and when reading the file.
    std::unique_ptr<TSiteHistory> Open(int maximum = 50) {
        return std::make_unique<TSiteHistory>(fileName, maximum, sites);
    }
    // The names of the entries' sites in order; "-" for a deleted site.
    static std::string Names(const TSiteHistory& history) {
        std::string names;
        for (int i = 0; i < history.Count(); ++i) {
            const TSite* site = history.Item(i);
            names += site ? site->Name() : "-";
        }
        return names;
    }
    void DeleteSite(char name) {
        sites.DeleteSite(sites.IndexOf(Site(name)));
        // Clears the pointer so no test reaches the deleted site by its letter.
        byName[name - 'a'] = nullptr;
    }

    TempFolder temp;
    std::string fileName = temp.Path("history.dat");
    TDataStreamer streamer;
    TScheduleList groups;
    TSiteList sites;
    std::vector<TSite*> byName;
};

// With a maximum of 3, four Adds keep the newest three. Adding a site already listed moves it to
// the front with its new group and time. A negative maximum keeps nothing.
TEST_F(SiteHistoryTest, AddPutsTheSiteInFrontOnceAndKeepsTheNewest) {
    auto history = Open(3);
    for (char name : {'a', 'b', 'c', 'd'}) history->Add(Site(name), nullptr, 1);
    EXPECT_EQ(Names(*history), "dcb");

    history->Add(Site('b'), &groups.Item(1), 2);
    EXPECT_EQ(Names(*history), "bdc");
    EXPECT_EQ(history->Entry(0).ScheduleRefNo, groups.Item(1).RefNo);
    EXPECT_EQ(history->Entry(0).When, 2);

    history->Remove(Site('d'));
    EXPECT_EQ(Names(*history), "bc");

    auto none = std::make_unique<TSiteHistory>(temp.Path("other.dat"), -5, sites);
    none->Add(Site('a'), nullptr, 1);
    EXPECT_EQ(none->Count(), 0);
}

// An empty history answers nullptr everywhere. Next(nullptr) starts at the front and
// Previous(nullptr) at the back.
TEST_F(SiteHistoryTest, Stepping) {
    auto history = Open();
    EXPECT_EQ(history->First(), nullptr);
    EXPECT_EQ(history->Last(), nullptr);
    EXPECT_EQ(history->Next(nullptr), nullptr);

    for (char name : {'e', 'd', 'c', 'b', 'a'}) history->Add(Site(name), nullptr, 1);
    ASSERT_EQ(Names(*history), "abcde");
    EXPECT_EQ(history->First(), &Site('a'));
    EXPECT_EQ(history->Last(), &Site('e'));
    EXPECT_EQ(history->Next(nullptr), &Site('a'));
    EXPECT_EQ(history->Previous(nullptr), &Site('e'));
    EXPECT_EQ(history->Next(&Site('b')), &Site('c'));
    EXPECT_EQ(history->Previous(&Site('b')), &Site('a'));
    EXPECT_EQ(history->Next(&Site('e')), nullptr);
    EXPECT_EQ(history->Previous(&Site('a')), nullptr);
    EXPECT_EQ(history->Item(5), nullptr);
    EXPECT_EQ(history->Item(-1), nullptr);

    // A deleted site answers none where asked directly and is stepped over.
    DeleteSite('c');
    DeleteSite('e');
    EXPECT_EQ(Names(*history), "ab-d-");
    EXPECT_EQ(history->Next(&Site('b')), &Site('d'));
    EXPECT_EQ(history->Previous(&Site('d')), &Site('b'));
    EXPECT_EQ(history->Last(), &Site('d'));
    EXPECT_EQ(history->Next(&Site('d')), nullptr);
}

// On destruction each live site becomes one line, folder;group number;time, with -1 for no group.
// The deleted site b is left out, and no .tmp file remains.
TEST_F(SiteHistoryTest, FileRoundTripDropsDeletedSites) {
    const int weekly = groups.Item(1).RefNo;
    {
        auto history = Open();
        history->Add(Site('c'), nullptr, -1);
        history->Add(Site('b'), nullptr, 45000.25);
        history->Add(Site('a'), &groups.Item(1), 45123.5);
        DeleteSite('b');
    }
    EXPECT_EQ(temp.Read("history.dat"), "/copies/a/;" + std::to_string(weekly) +
                                            ";45123.5\r\n"
                                            "/copies/c/;-1;-1\r\n");
    EXPECT_FALSE(std::filesystem::exists(fileName + ".tmp"));

    auto history = Open();
    ASSERT_EQ(Names(*history), "ac");
    EXPECT_EQ(history->Entry(0).ScheduleRefNo, weekly);
    EXPECT_EQ(history->Entry(0).When, 45123.5);
    EXPECT_EQ(history->Entry(1).ScheduleRefNo, -1);
    EXPECT_EQ(history->Entry(1).When, -1);
}

// A line names a site either by number (older form) or as folder;group;time. Lines for unknown
// sites, bad numbers and sites already listed are skipped. A known folder with a bad or missing
// field still counts, with -1 for no group: c's short line gives -1 and -1, d's "y" gives time 0,
// and e's 45000,25 reads as 45000.25.
TEST_F(SiteHistoryTest, ReadsBothFormsAndSkipsWhatItCannotUse) {
    const std::string daily = std::to_string(groups.Item(0).RefNo);
    temp.Write("history.dat",
               std::to_string(Site('a').Id) +
                   "\r\n"  // older form: a site number
                   "\r\n"
                   "/copies/b/;" +
                   daily +
                   ";45000.5\r\n"
                   "/gone/;" +
                   daily +
                   ";1\r\n"     // no such site
                   "99999\r\n"  // no such number
                   "12abc\r\n"  // not a number
                   "/copies/c/;" +
                   daily +
                   "\r\n"  // too few fields
                   "/copies/a/;" +
                   daily +
                   ";2\r\n"                     // listed already
                   "/copies/d/;x;y\n"           // no numbers
                   "/copies/e/;777;45000,25");  // no such group, decimal comma
    auto history = Open();
    ASSERT_EQ(Names(*history), "abcde");
    const std::pair<int, TDateTime> expected[] = {
        {-1, -1}, {groups.Item(0).RefNo, 45000.5}, {-1, -1}, {-1, 0}, {-1, 45000.25}};
    for (int i = 0; i < history->Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(history->Entry(i).ScheduleRefNo, expected[i].first);
        EXPECT_EQ(history->Entry(i).When, expected[i].second);
    }
}

// With a maximum of 2, only the first two of three lines are read.
TEST_F(SiteHistoryTest, ReadingStopsAtTheMaximum) {
    temp.Write("history.dat", "/copies/a/;-1;1\r\n/copies/b/;-1;1\r\n/copies/c/;-1;1\r\n");
    EXPECT_EQ(Names(*Open(2)), "ab");
}

// The folder of the file does not exist, so destroying the history saves nothing, throws nothing
// and creates no folder.
TEST_F(SiteHistoryTest, UnwritableFileIsNoError) {
    fileName = temp.Path("missing/history.dat");
    auto history = Open();
    history->Add(Site('a'), nullptr, 1);
    EXPECT_NO_THROW(history.reset());
    EXPECT_FALSE(std::filesystem::exists(temp.Path("missing")));
}

}  // namespace
}  // namespace quillon
