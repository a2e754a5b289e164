// The plain pieces under the status, queued and paused windows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/DatedList.h"
#include "app/PausedEntries.h"
#include "app/SiteQueue.h"
#include "engine/ActiveList.h"
#include "foundation/Commands.h"
#include "foundation/HttpDate.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using quillon::testing::TempFolder;

// Reads the whole file in binary, so line endings are compared byte for byte.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines added around midnight to a list whose clock the test moves.
TEST(DatedList, AddsADateLineWhenTheDayChanges) {
    TempFolder temp;
    TDateTime now = EncodeDateTime(2026, 3, 1, 23, 58, 30);
    // The list takes its clock as a function, so the test moves time by changing now.
    TDatedList list(temp.Path("Errors.txt"), [&now] { return now; });
    const TDateTime beforeMidnight = now;
    // This first Add writes a date line for 1 March ahead of its time line.
    list.Add("first");
    now = EncodeDateTime(2026, 3, 1, 23, 59, 59);
    const TDateTime lastMinute = now;
    list.Add("second");
    now = EncodeDateTime(2026, 3, 2, 0, 0, 1);
    const TDateTime afterMidnight = now;
    // The first Add after midnight puts a date line for 2 March ahead of it; "fourth" is on the
    // same day, so no date line comes before it.
    list.Add("third");
    list.Add("fourth");
    const std::vector<std::string> expected = {
        ShortDateText(EncodeDate(2026, 3, 1)),
        LongTimeText(beforeMidnight) + " first",
        LongTimeText(lastMinute) + " second",
        ShortDateText(EncodeDate(2026, 3, 2)),
        LongTimeText(afterMidnight) + " third",
        LongTimeText(afterMidnight) + " fourth",
    };
    // Entries are the time text, a space and the message; date lines stand alone.
    EXPECT_EQ(list.Lines(), expected);
    // Clearing does not forget the day of the last date line.
    list.Clear();
    // "fifth" falls on the day of the last date line, so no date line is added even though the
    // list was empty.
    list.Add("fifth");
    EXPECT_EQ(list.Lines(), std::vector<std::string>{LongTimeText(afterMidnight) + " fifth"});
}

// Both files of the status window: a list with lines is written one line per
// line and read back; an emptied list deletes its file.
TEST(DatedList, SavesLoadsAndDeletesItsFile) {
    TempFolder temp;
    // The same save, load and delete checks run for both file names.
    for (const char* name : {"Errors.txt", "AutoLog.txt"}) {
        SCOPED_TRACE(name);
        const std::string file = temp.Path(name);
        const TDateTime now = EncodeDateTime(2026, 5, 4, 10, 11, 12);
        TDatedList list(file, [now] { return now; });
        // Saving an empty list writes no file.
        list.Save();
        EXPECT_FALSE(fs::exists(file));
        list.Add("Site one: A disk error occured.");
        list.Add("Site two: started");
        list.Save();
        // The file holds three lines, one date line and two entries, each ending in "\n".
        EXPECT_EQ(ReadAll(file), list.Lines()[0] + "\n" + list.Lines()[1] + "\n" +
                                     list.Lines()[2] + "\n");

        // Built without a clock argument, this list is only loaded here.
        TDatedList loaded(file);
        loaded.Load();
        EXPECT_EQ(loaded.Lines(), list.Lines());

        loaded.Clear();
        loaded.Save();
        // Saving the cleared list deletes the file.
        EXPECT_FALSE(fs::exists(file));
        // A missing file leaves the list as it is.
        list.Load();
        EXPECT_EQ(list.Lines().size(), 3u);
    }
}

TEST(DatedList, RaisesWhenItsFileCannotBeWritten) {
    TempFolder temp;
    // The file's folder does not exist, so Save throws Exception.
    TDatedList list(temp.Path("no-such-folder/Errors.txt"));
    list.Add("line");
    EXPECT_THROW(list.Save(), Exception);
}

// Fixture with a site list, a queue and a fixed now of Monday 2 March 2026 at 08:00.
class SiteQueueTest : public ::testing::Test {
protected:
    // A site due on a day of its one-off schedule, at minutes after midnight.
    TSite& OneOff(const std::string& name, int when, int day, int date, int minutes) {
        // Only the one-off fields are set; the update fields keep the new-site values unless the
        // test changes them.
        TSite& site = sites.NewSite();
        site.SetName(name);
        site.SetSchWhen(when);
        site.SetSchDay(day);
        site.SetSchDate(date);
        site.SetSchTime(minutes);
        return site;
    }
    // Each queue item as the site name and its type text, in queue order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const TQueueItem& item : queue.Items())
            names.push_back(item.Site->Name() + " " + QueueTypeText(item.Type));
        return names;
    }

    TSiteList sites;
    TQueue queue;
    // A Monday morning.
    const TDateTime now = EncodeDateTime(2026, 3, 2, 8, 0, 0);
};

// Rebuild adds one item for each due site, sorted by time, with equal times kept in site-list
// order.
TEST_F(SiteQueueTest, SortsByTimeKeepingListOrderForEqualTimes) {
    // 540 minutes is 09:00, and with date 5 this gives the last item its time of 5 March 09:00.
    OneOff("monthly", 3, 0, 5, 540);
    OneOff("manual", 1, 0, 1, 600);
    // 600 minutes is 10:00, the time of the first item; "also today" has the same time and follows
    // in list order.
    OneOff("today", 2, 0, 1, 600);
    OneOff("tomorrow", 2, 1, 1, 0);
    OneOff("also today", 2, 0, 1, 600);
    // The "manual" site with when 1 is missing from the result, so this site is queued only by its
    // Monday 12:00 update (720 minutes), as AutoUpdate.
    TSite& ownRepeat = OneOff("weekly", 1, 0, 1, 0);
    ownRepeat.SetUpdWhen(2);
    ownRepeat.SetUpdDays(DayBit(dnMonday));
    ownRepeat.SetUpdTime(720);
    queue.Rebuild(sites, now);
    EXPECT_EQ(Names(), (std::vector<std::string>{"today Scheduled", "also today Scheduled",
                                                 "weekly AutoUpdate", "tomorrow Scheduled",
                                                 "monthly AutoUpdate"}));
    ASSERT_EQ(queue.Items().size(), 5u);
    EXPECT_EQ(queue.Items()[0].Time, EncodeDateTime(2026, 3, 2, 10, 0, 0));
    EXPECT_EQ(queue.Items()[4].Time, EncodeDateTime(2026, 3, 5, 9, 0, 0));
}

// Unqueuing makes a manual site of it: no one-off download and no repeating
// update of its own, so the next rebuild leaves it out.
TEST_F(SiteQueueTest, UnqueueTurnsTheSiteIntoAManualOne) {
    // "both" has a one-off and a Monday update yet gets a single item, listed as Scheduled after
    // "other" at 10:00.
    TSite& both = OneOff("both", 2, 1, 1, 60);
    both.SetUpdWhen(2);
    both.SetUpdDays(DayBit(dnMonday));
    both.SetUpdTime(720);
    OneOff("other", 2, 0, 1, 600);
    queue.Rebuild(sites, now);
    ASSERT_EQ(Names(), (std::vector<std::string>{"other Scheduled", "both Scheduled"}));
    // Unqueue takes a queue index, here "both". It sets SchWhen to 1 and UpdWhen to 0 and removes
    // the item.
    queue.Unqueue(1);
    EXPECT_EQ(both.SchWhen(), 1);
    EXPECT_EQ(both.UpdWhen(), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"other Scheduled"});
    queue.Rebuild(sites, now);
    EXPECT_EQ(Names(), std::vector<std::string>{"other Scheduled"});
    // Only one item is left, so index 1 is out of range and throws.
    EXPECT_THROW(queue.Unqueue(1), Exception);
}

class PausedEntriesTest : public ::testing::Test {
protected:
    // Four sites a to d get the four paused states in order; the callbacks record each call by
    // site name.
    PausedEntriesTest() {
        const TPausedState states[] = {psNotPaused, psDownloadingParse, psDownloadingNoParse,
                                       psParsing};
        for (int i = 0; i < 4; ++i) {
            TSite& site = sites.NewSite();
            site.SetName(std::string(1, static_cast<char>('a' + i)));
            site.SetPausedState(states[i]);
            byName.push_back(&site);
        }
        paused.Callbacks.Remove = [this](int id) {
            calls.push_back("remove " + Name(id));
            // The Remove callback also drops the id from the active list.
            active.Remove(id);
        };
        paused.Callbacks.Resume = [this](int id) { calls.push_back("resume " + Name(id)); };
        paused.Callbacks.Parse = [this](int id) { calls.push_back("parse " + Name(id)); };
    }
    // Finds a site's name from its id through SiteByNumber.
    std::string Name(int id) { return sites.SiteByNumber(id)->Name(); }
    void Pause(const std::string& names) {
        // Adds sites to the active list in the order of the letters; "dbac" adds d, b, a, then c.
        for (char name : names) active.AddSite(*byName[static_cast<std::size_t>(name - 'a')]);
    }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        for (const TPausedRow& row : paused.Rows()) names.push_back(row.Name);
        return names;
    }

    TempFolder temp;
    TSiteList sites;
    TCommandManager commands;
    TActiveList active{sites, commands, temp.Path("active.dat")};
    TPausedEntries paused{active, sites};
    std::vector<TSite*> byName;
    std::vector<std::string> calls;
};

// Rows follow active-list order and leave out busy sites. Each paused state has its own text: d is
// parsing, b was downloading with parse, a is not paused.
TEST_F(PausedEntriesTest, RowsShowTheStateOfEachPausedSite) {
    Pause("dbac");
    byName[2]->Busy = true;  // running: not paused
    const std::vector<TPausedRow> expected = {{byName[3]->Id, "d", "Paused while parsing"},
                                              {byName[1]->Id, "b", "Parsed"},
                                              {byName[0]->Id, "a", "Paused"}};
    EXPECT_EQ(paused.Rows(), expected);
    byName[2]->Busy = false;
    // Once c is no longer busy it appears last, in its active-list position, as "Not parsed".
    EXPECT_EQ(paused.Rows().back(), (TPausedRow{byName[2]->Id, "c", "Not parsed"}));
    // An entry whose site was deleted is skipped.
    sites.DeleteSite(sites.IndexOf(*byName[1]));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"d", "a", "c"}));
}

// Each all-action passes the entries to its callback in active-list order c, a, b and leaves the
// active list empty.
TEST_F(PausedEntriesTest, TheAllActionsHandEveryEntryFirstToLast) {
    struct TCase {
        const char* Action;
        void (TPausedEntries::*All)();
        std::vector<std::string> Calls;
    };
    const TCase cases[] = {
        {"resume", &TPausedEntries::ResumeAll, {"resume c", "resume a", "resume b"}},
        {"parse", &TPausedEntries::ParseAll, {"parse c", "parse a", "parse b"}},
        {"remove", &TPausedEntries::RemoveAll, {"remove c", "remove a", "remove b"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Action);
        calls.clear();
        // The previous case emptied the active list, so each case pauses the same three sites
        // again.
        Pause("cab");
        (paused.*test.All)();
        EXPECT_EQ(calls, test.Calls);
        EXPECT_TRUE(active.Ids().empty());
    }
}

TEST_F(PausedEntriesTest, SingleActionsHandTheSiteAndDropItsEntry) {
    Pause("abc");
    paused.Resume(byName[1]->Id);
    paused.Parse(byName[0]->Id);
    paused.Remove(byName[2]->Id);
    // The single Remove leaves no entry in the call record, while Resume and Parse leave one each;
    // afterwards all three entries are gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"resume b", "parse a"}));
    EXPECT_TRUE(active.Ids().empty());
}

}  // namespace
}  // namespace quillon
