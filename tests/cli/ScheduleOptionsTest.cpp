// Update schedules and groups as the command line reads, stores and shows
// them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/SiteSchedule.h"
#include "foundation/DataStreamer.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

// Checks the schedule side of the command line in three steps. ParseScheduleChoice reads a
// schedule text into a TScheduleChoice or throws ECommandLineError naming the fault and the
// accepted forms. ParseCommandLine allows --schedule, --group and --no-group only on the commands
// that use them, and ApplyScheduleOptions puts a choice or group onto a TSite, checked through its
// NextDownloadTime and ScheduleText against a fixed clock and a TScheduleList shared by two sites.
// Day gives a weekday's bit in the Days mask; in these cases Monday is 2 and Sunday is 8, so
// mon,wed,fri is Day(2)|Day(4)|Day(6).
constexpr std::uint16_t Day(int number) {
    return static_cast<std::uint16_t>(1u << number);
}

TEST(ScheduleChoice, ReadsEveryForm) {
    struct TCase {
        const char* Text;
        TScheduleChoice Expected;
    };
    using K = TScheduleKind;
    // Times are minutes after midnight, so 09:30 is 9*60+30 = 570. OnceDay is 0 for today, 1 for
    // tomorrow, the weekday number for a named day and -1 when a full date fills Year, Month and
    // Day. Case and extra spaces do not matter.
    const TCase cases[] = {
        {"off", {.Kind = K::Off}},
        {"OFF", {.Kind = K::Off}},
        {"once 09:30", {.Kind = K::Once, .Time = 570, .OnceDay = 0}},
        {"once today 9:05", {.Kind = K::Once, .Time = 545, .OnceDay = 0}},
        {"once tomorrow 00:00", {.Kind = K::Once, .Time = 0, .OnceDay = 1}},
        {"once Friday 23:59", {.Kind = K::Once, .Time = 1439, .OnceDay = 6}},
        {"once sun 12:00", {.Kind = K::Once, .Time = 720, .OnceDay = 8}},
        {"once 2024-02-29 07:00",
         {.Kind = K::Once, .Time = 420, .OnceDay = -1, .Year = 2024, .Month = 2, .Day = 29}},
        {"daily 07:00", {.Kind = K::Daily, .Time = 420}},
        {"  daily   18:45 ", {.Kind = K::Daily, .Time = 1125}},
        {"on mon,wed,FRI 06:15",
         {.Kind = K::OnDays, .Time = 375, .Days = Day(2) | Day(4) | Day(6)}},
        {"on sunday 10:00", {.Kind = K::OnDays, .Time = 600, .Days = Day(8)}},
        {"every 6 hours", {.Kind = K::EveryHours, .Count = 6}},
        {"every 1 hour", {.Kind = K::EveryHours, .Count = 1}},
        {"every 23 hours", {.Kind = K::EveryHours, .Count = 23}},
        {"every 3 days 04:00", {.Kind = K::EveryDays, .Time = 240, .Count = 3}},
        {"every 365 days 04:00", {.Kind = K::EveryDays, .Time = 240, .Count = 365}},
        {"monthly 31 02:00", {.Kind = K::Monthly, .Time = 120, .Count = 31}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseScheduleChoice(c.Text), c.Expected);
    }
}

TEST(ScheduleChoice, RefusesBadValuesNamingTheFault) {
    struct TCase {
        const char* Text;
        const char* Fault;
    };
    // Each fault must be named in the message, which also lists the accepted forms. The limits
    // tested are 1 to 23 hours, 1 to 365 days and month days 1 to 31, and a date must exist, so a
    // leap day in a year without one is refused.
    const TCase cases[] = {
        {"", "it ends too early"},
        {"weekly 07:00", "unknown kind \"weekly\""},
        {"daily", "it ends too early"},
        {"daily 24:00", "\"24:00\" is not a time of day (HH:MM, 00:00 to 23:59)"},
        {"daily 7", "\"7\" is not a time of day"},
        {"daily 07:60", "\"07:60\" is not a time of day"},
        {"daily 07:00 extra", "unexpected \"extra\""},
        {"daily -7:00", "\"-7:00\" is not a time of day"},
        {"on mon,funday 07:00", "\"funday\" is not a day of the week (mon ... sun)"},
        {"on mon, 07:00", "\"\" is not a day of the week"},
        {"every 0 hours", "the hours between updates must be 1 to 23, not \"0\""},
        {"every 24 hours", "the hours between updates must be 1 to 23, not \"24\""},
        {"every 0 days 07:00", "the days between updates must be 1 to 365, not \"0\""},
        {"every -2 days 07:00", "the days between updates must be 1 to 365, not \"-2\""},
        {"every 2 days", "it ends too early"},
        {"every 2 weeks", "\"every\" takes N hours or N days, not \"weeks\""},
        {"monthly 32 07:00",
         "the day of the month must be a whole number from 1 to 31, not \"32\""},
        {"once someday 07:00", "\"someday\" is no day"},
        {"once 2023-02-29 07:00", "\"2023-02-29\" is no day"},
        {"once tomorrow", "it ends too early"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            ParseScheduleChoice(c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const ECommandLineError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.Fault), std::string::npos) << message;
            EXPECT_NE(message.find("(the forms: off, once"), std::string::npos) << message;
        }
    }
}

TEST(ScheduleChoice, CommandsTakeTheOptionsTheyUse) {
    // add takes a schedule and a group, the group here given in the --group=Name form.
    const TCommandLine add =
        ParseCommandLine({"add", "http://x/", "--schedule", "daily 07:00", "--group=Nightly"});
    ASSERT_TRUE(add.Site.Schedule);
    EXPECT_EQ(add.Site.Schedule->Kind, TScheduleKind::Daily);
    EXPECT_EQ(add.Site.Group, "Nightly");

    const TCommandLine edit = ParseCommandLine({"edit", "Site", "--no-group"});
    EXPECT_EQ(edit.Command, TCliCommand::Edit);
    EXPECT_TRUE(edit.Site.NoGroup);

    struct TCase {
        std::vector<std::string> Line;
        const char* Error;
    };
    // edit needs something to change, and --group and --no-group exclude each other. Other
    // commands refuse options they do not use, and mirror refuses a one-off schedule because it
    // downloads now.
    const TCase refused[] = {
        {{"edit", "Site"}, "edit: nothing to change (give --schedule, --group or --no-group)"},
        {{"edit", "Site", "--group", "G", "--no-group"},
         "edit: --group and --no-group exclude each other"},
        {{"edit", "Site", "--depth", "2"}, "edit: unknown option --depth"},
        {{"add", "http://x/", "--no-group"}, "add: unknown option --no-group"},
        {{"list", "--schedule", "off"}, "list: unknown option --schedule"},
        {{"mirror", "http://x/", "--schedule", "once 07:00"},
         "mirror: the site is downloaded now; a one-off download later is set with add "
         "--schedule \"once ...\""},
    };
    for (const TCase& c : refused) {
        SCOPED_TRACE(c.Line.back());
        try {
            ParseCommandLine(c.Line);
            ADD_FAILURE() << "accepted";
        } catch (const ECommandLineError& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
    }
}

// Sunday 22 April 2007 11:00.
TDateTime FixedNow() {
    // Passed to each site and to ApplyScheduleOptions, so that next times never depend on the real
    // clock.
    return EncodeDateTime(2007, 4, 22, 11, 0, 0);
}

// Two sites, Example and Other, share one clock and one TScheduleList, so that group schedules can
// be tested across them.
class SiteScheduleTest : public ::testing::Test {
protected:
    SiteScheduleTest() {
        // Sites the command line adds have no one-off download.
        site.SetSchWhen(1);
        other.SetSchWhen(1);
        site.SetName("Example");
        site.SetClock(&FixedNow);
        site.SetScheduleList(&groups);
        other.SetName("Other");
        other.SetClock(&FixedNow);
        other.SetScheduleList(&groups);
    }

    // Applies a schedule with no group options to target; any refusal comes back as
    // ECommandLineError.
    void Apply(const std::string& schedule, TSite& target) {
        TSiteOptions options;
        options.Schedule = ParseScheduleChoice(schedule);
        ApplyScheduleOptions(options, target, groups, FixedNow());
    }

    TDataStreamer streamer{"/nonexistent/NewData.dat"};  // never loaded or saved
    TScheduleList groups{streamer};
    TSite site{1};
    TSite other{2};
};

TEST_F(SiteScheduleTest, EachKindGivesItsNextTimeAndReadsBackAsWritten) {
    struct TCase {
        const char* Schedule;
        TDateTime Next;
        const char* Shown;
    };
    // Before any attempt, the next time can lie earlier on the same day, which makes the site due
    // at once. At 11:00, daily 07:00 gives 07:00 today and every 6 hours gives midnight, a monthly
    // day 1 goes to the first of next month, and off leaves 0.
    const TCase cases[] = {
        {"daily 07:00", EncodeDateTime(2007, 4, 22, 7, 0, 0), "daily 07:00"},
        {"daily 16:30", EncodeDateTime(2007, 4, 22, 16, 30, 0), "daily 16:30"},
        {"on mon,fri 07:00", EncodeDateTime(2007, 4, 23, 7, 0, 0), "on mon,fri 07:00"},
        {"every 6 hours", EncodeDateTime(2007, 4, 22, 0, 0, 0), "every 6 hours"},
        {"every 3 days 04:00", EncodeDateTime(2007, 4, 22, 4, 0, 0), "every 3 days 04:00"},
        {"monthly 1 02:00", EncodeDateTime(2007, 5, 1, 2, 0, 0), "monthly 1 02:00"},
        {"off", 0, "off"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Schedule);
        Apply(c.Schedule, site);
        EXPECT_EQ(site.NextDownloadTime, c.Next);
        EXPECT_EQ(ScheduleText(site), c.Shown);
        // The shown text parses back to the same choice as the text given.
        EXPECT_EQ(ParseScheduleChoice(ScheduleText(site)), ParseScheduleChoice(c.Schedule));
    }
    // After a start at 10:00 the next is later.
    Apply("every 6 hours", site);
    // A recorded start at 10:00 moves each next time on. Every 6 hours goes to 12:00, not 10:00
    // plus 6 hours, every 3 days goes to 04:00 three days later, and daily goes to 07:00 the next
    // day.
    site.SetLastAttempt(EncodeDateTime(2007, 4, 22, 10, 0, 0));
    EXPECT_EQ(site.NextDownloadTime, EncodeDateTime(2007, 4, 22, 12, 0, 0));
    Apply("every 3 days 04:00", site);
    EXPECT_EQ(site.NextDownloadTime, EncodeDateTime(2007, 4, 25, 4, 0, 0));
    Apply("daily 07:00", site);
    EXPECT_EQ(site.NextDownloadTime, EncodeDateTime(2007, 4, 23, 7, 0, 0));
}

TEST_F(SiteScheduleTest, OnceFallsOnTheDateGivenUpToAMonthAhead) {
    struct TCase {
        const char* Schedule;
        TDateTime Next;
    };
    // A one-off time that has already passed today is due at once. A named weekday that is today
    // means the same day next week, and a date may be up to one month ahead, to the same day of
    // the next month.
    const TCase cases[] = {
        {"once 09:00", EncodeDateTime(2007, 4, 22, 9, 0, 0)},  // past: due at once
        {"once tomorrow 09:00", EncodeDateTime(2007, 4, 23, 9, 0, 0)},
        {"once sunday 09:00", EncodeDateTime(2007, 4, 29, 9, 0, 0)},
        {"once 2007-04-22 18:00", EncodeDateTime(2007, 4, 22, 18, 0, 0)},
        {"once 2007-04-25 18:00", EncodeDateTime(2007, 4, 25, 18, 0, 0)},
        {"once 2007-04-29 18:00", EncodeDateTime(2007, 4, 29, 18, 0, 0)},
        {"once 2007-04-30 18:00", EncodeDateTime(2007, 4, 30, 18, 0, 0)},
        {"once 2007-05-10 18:00", EncodeDateTime(2007, 5, 10, 18, 0, 0)},
        {"once 2007-05-22 18:00", EncodeDateTime(2007, 5, 22, 18, 0, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Schedule);
        Apply(c.Schedule, site);
        EXPECT_EQ(site.NextDownloadTime, c.Next);
        // ScheduleText shows only once for a one-off; when a repeating schedule is set as well, it
        // adds then and that schedule.
        EXPECT_EQ(ScheduleText(site), "once");
    }
    Apply("daily 07:00", site);
    Apply("once tomorrow 09:00", site);
    EXPECT_EQ(ScheduleText(site), "once, then daily 07:00");

    // A date before today, one past the month limit or one a year ahead is refused, and the
    // message starts with the text given here.
    const std::pair<const char*, const char*> refused[] = {
        {"once 2007-04-21 09:00", "schedule once: 2007-04-21 is in the past"},
        {"once 2007-05-23 09:00",
         "schedule once: 2007-05-23 is too far ahead; a one-off download can be set up to a "
         "month ahead (2007-05-22 at the latest)"},
        {"once 2008-04-22 09:00", "schedule once: 2008-04-22 is too far ahead"},
    };
    for (const auto& [schedule, error] : refused) {
        SCOPED_TRACE(schedule);
        try {
            Apply(schedule, site);
            ADD_FAILURE() << "accepted";
        } catch (const ECommandLineError& e) {
            // rfind with position 0 can only match at the start, so this checks that the message
            // begins with error.
            EXPECT_EQ(std::string(e.what()).rfind(error, 0), 0u) << e.what();
        }
    }
}

TEST_F(SiteScheduleTest, AGroupsScheduleIsSharedByItsSites) {
    TSiteOptions join;
    join.Group = "Nightly";
    join.Schedule = ParseScheduleChoice("daily 23:00");
    // A group given with a schedule is created on first use and holds that schedule; the site
    // itself keeps its own UpdWhen of 0.
    ApplyScheduleOptions(join, site, groups, FixedNow());
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups.Item(0).Name, "Nightly");
    EXPECT_EQ(site.UpdWhen(), 0);  // the site's own settings stay as they were

    TSiteOptions second;
    second.Group = "NIGHTLY";  // the same group
    // Group names match without regard to case, so NIGHTLY joins the existing group, which keeps
    // its first spelling, and the site takes its daily 23:00 for today.
    ApplyScheduleOptions(second, other, groups, FixedNow());
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(ScheduleText(other), "daily 23:00, group Nightly");
    EXPECT_EQ(other.NextDownloadTime, EncodeDateTime(2007, 4, 22, 23, 0, 0));

    // A site's own repeating schedule is refused while it follows a group;
    // a one-off download is its own.
    try {
        Apply("daily 05:00", other);
        ADD_FAILURE() << "accepted";
    } catch (const ECommandLineError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "the site Other follows the schedule of its update group \"Nightly\"; give --group "
            "\"Nightly\" to change the group's schedule (for all its sites) or --no-group "
            "to give the site its own");
    }
    // A one-off download is allowed beside the group schedule and is shown before it.
    Apply("once tomorrow 05:00", other);
    EXPECT_EQ(ScheduleText(other), "once, then daily 23:00, group Nightly");

    TSiteOptions leave;
    leave.NoGroup = true;
    leave.Schedule = ParseScheduleChoice("every 2 hours");
    // --no-group with a schedule drops the group, which sets ScheduleRefNo to -1, and gives the
    // site that schedule.
    ApplyScheduleOptions(leave, site, groups, FixedNow());
    EXPECT_EQ(site.ScheduleRefNo(), -1);
    EXPECT_EQ(ScheduleText(site), "every 2 hours");

    TSiteOptions badName;
    badName.Group = "say \"hi\"";
    // A group name holding quotes is refused before any group is made, so the count stays 1.
    EXPECT_THROW(ApplyScheduleOptions(badName, site, groups, FixedNow()), ECommandLineError);
    EXPECT_EQ(groups.Count(), 1);
}

}  // namespace
}  // namespace quillon
