/*
 * Tests the schedule unit in two parts. NextDownloadTime picks the next download moment from a
 * one-off setting, a repeating setting, the current clock and the last attempt. TSchedule and
 * TScheduleList hold update groups, turn them into repeating settings, and read and write them
 * through a TDataStreamer file. Expected times are compared as formatted text, so a failing check
 * prints both dates readably. In the list tests a list is tied to its streamer when it is built,
 * and it takes in file contents only when that streamer's Load runs.
 */
#include "sitemodel/Schedules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/DataStreamer.h"
#include "foundation/Exceptions.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Weekday bits for a Days mask: Monday is bit 2 and Sunday bit 8, so all seven days fill bits 2 to
// 8 (0x1FC). The rows expect a mask made only of bits 0, 1 and 9 to give no download.
constexpr std::uint16_t kMonday = 1 << 2;
constexpr std::uint16_t kSaturday = 1 << 7;
constexpr std::uint16_t kSunday = 1 << 8;

// Seconds are always 0, so every expected time in the tables falls on a whole minute.
TDateTime At(int year, int month, int day, int hour, int minute) {
    return EncodeDateTime(year, month, day, hour, minute, 0);
}

// A readable form for failure messages; 0 is "never".
std::string Show(TDateTime value) {
    // Milliseconds are printed too, so values less than a second apart still differ as text.
    if (value == 0) return "never";
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text;
}

// One table row: a label, the clock, both schedule settings and the expected result, where 0 means
// no download is due.
struct NextTimeCase {
    const char* what;
    TDateTime now;  // also the last attempt unless lastAttempt is set
    TOneOffSchedule oneOff;
    TRepeatSchedule repeat;
    TDateTime expected;
    // -1 means "not given", and the loop then uses now. 0 is a real value and means never
    // attempted.
    TDateTime lastAttempt = -1;
};

// Dates are built inside the tests: the date unit's own constants are not
// ready while other globals are being initialised.
TDateTime Sunday22() {
    // 11:00 on Sunday 22 April 2007, the clock most rows start from.
    return At(2007, 4, 22, 11, 0);
}
// Default-constructed; its SchWhen of 1 is none of the one-off kinds 0, 2 or 3 used in the rows,
// so the repeating setting alone decides.
const TOneOffSchedule kNoOneOff{};  // SchWhen 1

// Repeating every hour from 09:00 to 16:00 on the given days.
TRepeatSchedule Hourly(std::uint16_t days) {
    // Times are minutes after midnight. With EveryTime 60 the slots are 09:00, 10:00 … 16:00, and
    // the finish is itself a slot: a 15:00 attempt is expected to lead to 16:00.
    return {.When = 2,
            .Days = days,
            .RepeatOn = true,
            .EveryTime = 60,
            .EveryStart = 540,
            .EveryFinish = 960};
}
// One time of day, AtTime minutes after midnight, on each day whose bit is set in days.
TRepeatSchedule Weekly(std::uint16_t days, int atTime) {
    return {.When = 2, .Days = days, .RepeatOn = false, .EveryTime = -1, .AtTime = atTime};
}
// Date is a day of the month; in a shorter month the rows expect that month's last day, e.g. the
// 31st on 30 April.
TRepeatSchedule Monthly(int date, int atTime) {
    return {.When = 3, .Date = date, .RepeatOn = false, .EveryTime = -1, .AtTime = atTime};
}
// The same Date field here holds the gap in days, counted from the day of the last attempt.
TRepeatSchedule EveryDays(int days, int atTime) {
    return {.When = 4, .Date = days, .RepeatOn = false, .EveryTime = -1, .AtTime = atTime};
}
// SchDay 0 is today, 1 is tomorrow, and 2 to 8 are Monday to Sunday; the same weekday as today
// means a week later. With SchTime left at its default the rows expect 23:00.
TOneOffSchedule OnDay(int schDay) {
    return {.SchWhen = 2, .SchDay = schDay};
}
// SchDate is a day of the month; a date already reached this month, today's included, moves to the
// next month, and to the last day of a shorter month.
TOneOffSchedule OnDate(int schDate) {
    return {.SchWhen = 3, .SchDate = schDate};
}

// Each row runs NextDownloadTime once. The rows are grouped into repeating settings alone, one-off
// settings that win over the repeating one, gaps of days, and settings that must give 0.
TEST(NextDownloadTime, FollowsTheOneOffThenTheRepeatingSchedule) {
    const TDateTime kSunday22 = Sunday22();
    // Worked example, "every 3 days, last started four days ago": the last attempt falls on 18
    // April, and three days on is 21 April 07:00. That is before now, so the missed time is
    // returned as due rather than moved forward.
    const NextTimeCase cases[] = {
        // The repeating schedule, from Sunday 22 April 2007 11:00.
        {"weekly Sunday 09:00 has passed today", kSunday22, kNoOneOff, Weekly(kSunday, 540),
         At(2007, 4, 29, 9, 0)},
        {"weekly Sunday 16:00 is still today", kSunday22, kNoOneOff, Weekly(kSunday, 960),
         At(2007, 4, 22, 16, 0)},
        {"time used by its magnitude", kSunday22, kNoOneOff, Weekly(kSunday, -960),
         At(2007, 4, 22, 16, 0)},
        {"weekly Monday", kSunday22, kNoOneOff, Weekly(kMonday, 960), At(2007, 4, 23, 16, 0)},
        {"weekly on every day but today", kSunday22, kNoOneOff,
         Weekly(static_cast<std::uint16_t>(0x1FC & ~kSunday), 540), At(2007, 4, 23, 9, 0)},
        {"monthly on the 1st", kSunday22, kNoOneOff, Monthly(1, 960), At(2007, 5, 1, 16, 0)},
        {"monthly on today's date, time to come", kSunday22, kNoOneOff, Monthly(22, 960),
         At(2007, 4, 22, 16, 0)},
        {"monthly on today's date, time passed", kSunday22, kNoOneOff, Monthly(22, 540),
         At(2007, 5, 22, 9, 0)},
        {"monthly on the 31st is today on 30 April", At(2007, 4, 30, 11, 0), kNoOneOff,
         Monthly(31, 960), At(2007, 4, 30, 16, 0)},
        {"monthly on the 31st, passed on 30 April, goes to 31 May", At(2007, 4, 30, 11, 0),
         kNoOneOff, Monthly(31, 540), At(2007, 5, 31, 9, 0)},
        {"monthly in December goes to January", At(2007, 12, 22, 11, 0), kNoOneOff, Monthly(5, 540),
         At(2008, 1, 5, 9, 0)},
        {"a time equal to the last attempt has been taken", kSunday22, kNoOneOff,
         Weekly(kSunday, 660), At(2007, 4, 29, 11, 0)},
        {"a missed time is due at once", kSunday22, kNoOneOff, Weekly(kSunday, 540),
         At(2007, 4, 22, 9, 0), 0},
        {"hourly on Sunday, next slot after the last attempt", kSunday22, kNoOneOff,
         Hourly(kSunday), At(2007, 4, 22, 12, 0)},
        {"hourly on Saturday, from Saturday", At(2007, 4, 21, 11, 0), kNoOneOff, Hourly(kSaturday),
         At(2007, 4, 21, 12, 0)},
        {"hourly on Monday, from Sunday", kSunday22, kNoOneOff, Hourly(kMonday),
         At(2007, 4, 23, 9, 0)},
        {"hourly, window over for today", At(2007, 4, 22, 17, 0), kNoOneOff, Hourly(kSunday),
         At(2007, 4, 29, 9, 0)},
        {"window to the end of the day, last slot taken",
         At(2007, 4, 22, 23, 0),
         kNoOneOff,
         {.When = 2,
          .Days = kSunday,
          .RepeatOn = true,
          .EveryTime = 60,
          .EveryStart = 0,
          .EveryFinish = 1440},
         At(2007, 4, 29, 0, 0)},
        {"window to the end of the day, 23:00 to come",
         At(2007, 4, 22, 22, 30),
         kNoOneOff,
         {.When = 2,
          .Days = kSunday,
          .RepeatOn = true,
          .EveryTime = 60,
          .EveryStart = 0,
          .EveryFinish = 1440},
         At(2007, 4, 22, 23, 0)},
        {"window over on a day with no second date", kSunday22, kNoOneOff, Hourly(kMonday),
         At(2007, 4, 23, 17, 0), At(2007, 4, 23, 16, 30)},
        {"the last minute of the day is in a window to the end of the day",
         kSunday22,
         kNoOneOff,
         {.When = 2,
          .Days = kSunday,
          .RepeatOn = true,
          .EveryTime = 60,
          .EveryStart = 1439,
          .EveryFinish = 1440},
         At(2007, 4, 22, 23, 59)},
        {"no interval stays at the window's start",
         kSunday22,
         kNoOneOff,
         {.When = 2,
          .Days = kSunday,
          .RepeatOn = true,
          .EveryTime = 0,
          .EveryStart = 540,
          .EveryFinish = 960},
         At(2007, 4, 22, 9, 0)},

        // The one-off schedule comes first.
        {"now", kSunday22, {.SchWhen = 0}, Weekly(kSunday, 960), kSunday22},
        {"today", kSunday22, OnDay(0), {}, At(2007, 4, 22, 23, 0)},
        {"tomorrow", kSunday22, OnDay(1), {}, At(2007, 4, 23, 23, 0)},
        {"Monday on a Monday is a week later",
         At(2007, 4, 23, 11, 0),
         OnDay(2),
         {},
         At(2007, 4, 30, 23, 0)},
        {"Sunday on a Sunday is a week later", kSunday22, OnDay(8), {}, At(2007, 4, 29, 23, 0)},
        {"Saturday from Sunday",
         kSunday22,
         {.SchWhen = 2, .SchDay = 7, .SchTime = 60},
         {},
         At(2007, 4, 28, 1, 0)},
        {"the 31st in April is 30 April", kSunday22, OnDate(31), {}, At(2007, 4, 30, 23, 0)},
        {"today's date is next month", kSunday22, OnDate(22), {}, At(2007, 5, 22, 23, 0)},
        {"a date in December that has passed",
         At(2007, 12, 20, 11, 0),
         OnDate(15),
         {},
         At(2008, 1, 15, 23, 0)},
        {"the 30th in February of a leap year",
         At(2008, 1, 31, 11, 0),
         OnDate(30),
         {},
         At(2008, 2, 29, 23, 0)},
        {"the 30th in February 2100",
         At(2100, 1, 31, 11, 0),
         OnDate(30),
         {},
         At(2100, 2, 28, 23, 0)},
        {"an unknown one-off kind leaves the repeating schedule",
         kSunday22,
         {.SchWhen = 7},
         Weekly(kMonday, 960),
         At(2007, 4, 23, 16, 0)},

        // Every few days, counted from the day of the last start.
        {"every 3 days, last started today", kSunday22, kNoOneOff, EveryDays(3, 420),
         At(2007, 4, 25, 7, 0)},
        {"every 3 days, last started four days ago", kSunday22, kNoOneOff, EveryDays(3, 420),
         At(2007, 4, 21, 7, 0), At(2007, 4, 18, 23, 30)},
        {"every day, never started, is due today", kSunday22, kNoOneOff, EveryDays(1, 960),
         At(2007, 4, 22, 16, 0), 0},
        {"every 2 days, every 4 hours from 08:00",
         kSunday22,
         kNoOneOff,
         {.When = 4,
          .Date = 2,
          .RepeatOn = true,
          .EveryTime = 240,
          .EveryStart = 480,
          .EveryFinish = 1440},
         At(2007, 4, 24, 8, 0)},
        {"every 0 days", kSunday22, kNoOneOff, EveryDays(0, 420), 0},

        // Settings that form no date or time give no download.
        {"no repeating schedule", kSunday22, kNoOneOff, {}, 0},
        {"an unknown repeat kind",
         kSunday22,
         kNoOneOff,
         {.When = 1, .Days = kSunday, .AtTime = 960},
         0},
        {"weekly with no weekday", kSunday22, kNoOneOff,
         Weekly(static_cast<std::uint16_t>(0x3 | 1 << 9), 960), 0},
        {"a monthly date of 0", kSunday22, kNoOneOff, Monthly(0, 960), 0},
        {"a time of day of 24:00", kSunday22, kNoOneOff, Weekly(kSunday, 1440), 0},
        {"a one-off time of 24:00", kSunday22, {.SchWhen = 2, .SchDay = 0, .SchTime = 1440}, {}, 0},
        {"a one-off day number of 9", kSunday22, OnDay(9), {}, 0},
        {"a one-off date of 0", kSunday22, OnDate(0), {}, 0},
        {"an interval of a whole day",
         kSunday22,
         kNoOneOff,
         {.When = 2,
          .Days = kSunday,
          .RepeatOn = true,
          .EveryTime = 1440,
          .EveryStart = 540,
          .EveryFinish = 960},
         0},
        {"a window ending after midnight",
         kSunday22,
         kNoOneOff,
         {.When = 2,
          .Days = kSunday,
          .RepeatOn = true,
          .EveryTime = 60,
          .EveryStart = 540,
          .EveryFinish = 1441},
         0},
        {"a clock value that is no date", std::nan(""), kNoOneOff, Weekly(kSunday, 960), 0},
        {"a clock value beyond the calendar", 1e300, kNoOneOff, Weekly(kSunday, 960), 0},
        {"a month beyond the calendar", At(9999, 12, 31, 11, 0), kNoOneOff, Monthly(1, 960), 0},
        {"the largest negative time", kSunday22, kNoOneOff, Weekly(kSunday, INT_MIN), 0},
    };
    // A row without its own last attempt uses now. A slot exactly at now then counts as taken:
    // Weekly(kSunday, 660) from 11:00 gives 29 April 11:00.
    for (const NextTimeCase& c : cases) {
        const TDateTime lastAttempt = c.lastAttempt == -1 ? c.now : c.lastAttempt;
        // The label is streamed into the failure message, so a failing row names itself.
        EXPECT_EQ(Show(NextDownloadTime(c.now, c.oneOff, c.repeat, lastAttempt)), Show(c.expected))
            << c.what;
    }
}

// For each slot from 09:00 to 15:00, now and the last attempt both sit exactly on the slot, and
// the next slot one hour later must come back.
TEST(NextDownloadTime, ComparesSlotsWithTheLastAttemptExactly) {
    // Slot after slot up to a last attempt at exactly one of them: that slot
    // counts as taken.
    for (int hour = 9; hour <= 15; ++hour) {
        const TDateTime attempt = At(2007, 4, 22, hour, 0);
        EXPECT_EQ(Show(NextDownloadTime(attempt, kNoOneOff, Hourly(kSunday), attempt)),
                  Show(At(2007, 4, 22, hour + 1, 0)));
    }
}

// Effective turns a group's fields into a repeating setting. DateWhen becomes When, TimeWhen 1
// turns RepeatOn on and 0 turns it off, and the other numbers are carried over as they are.
TEST(Schedule, EffectiveSettingsOfAGroup) {
    const TDateTime kSunday22 = Sunday22();
    TSchedule group;
    group.DateWhen = 2;
    group.Days = kSunday;
    group.Date = 9;
    group.TimeWhen = 1;
    group.AtTime = 420;
    group.EveryTime = 60;
    group.EveryStart = 540;
    group.EveryFinish = 960;
    const TRepeatSchedule r = group.Effective();
    EXPECT_EQ(r.When, 2);
    EXPECT_EQ(r.Days, kSunday);
    EXPECT_EQ(r.Date, 9);
    EXPECT_TRUE(r.RepeatOn);
    EXPECT_EQ(r.AtTime, 420);
    EXPECT_EQ(r.EveryTime, 60);
    EXPECT_EQ(r.EveryStart, 540);
    EXPECT_EQ(r.EveryFinish, 960);
    // The effective setting is the Hourly(kSunday) window, so from 11:00 the next slot is 12:00.
    EXPECT_EQ(Show(NextDownloadTime(kSunday22, kNoOneOff, r, kSunday22)),
              Show(At(2007, 4, 22, 12, 0)));

    // Manual forces When to 0, and NextDownloadTime then answers 0 (no download) whatever the
    // other fields say.
    group.Manual = true;
    EXPECT_EQ(group.Effective().When, 0);
    EXPECT_EQ(NextDownloadTime(kSunday22, kNoOneOff, group.Effective(), kSunday22), 0);
    group.Manual = false;
    group.TimeWhen = 0;
    EXPECT_FALSE(group.Effective().RepeatOn);
}

// StoredLine gives one tag ending in CRLF. The name is escaped with &amp;, &lt;, &gt; and &quot;,
// manual appears only when true, and each written day bit becomes a day= attribute with its bit
// number.
TEST(Schedule, StoredLine) {
    TSchedule group;
    group.RefNo = 3;
    group.Name = "A & <B> \"C\"";
    group.Icon = "i.ico";
    group.Manual = true;
    group.DateWhen = 2;
    group.Days = kMonday | kSunday | 1 << 12;  // day 12 is kept but not written
    group.Date = 5;
    group.TimeWhen = 1;
    group.AtTime = 540;
    group.EveryTime = -60;
    group.EveryStart = 540;
    group.EveryFinish = 1440;
    EXPECT_EQ(group.StoredLine(),
              "<schedule refno=3 name=\"A &amp; &lt;B&gt; &quot;C&quot;\" icon=\"i.ico\" "
              "manual=true datewhen=2 day=2 day=8 date=5 timewhen=1 attime=540 everytime=-60 "
              "everystart=540 everyfinish=1440></schedule>\r\n");

    // With Manual false and no day bits, both attributes are left out rather than written as false
    // or empty.
    group.Manual = false;
    group.Days = 0;
    EXPECT_EQ(group.StoredLine(),
              "<schedule refno=3 name=\"A &amp; &lt;B&gt; &quot;C&quot;\" icon=\"i.ico\" "
              "datewhen=2 date=5 timewhen=1 attime=540 everytime=-60 everystart=540 "
              "everyfinish=1440></schedule>\r\n");
}

// Each test gets its own temporary NewData.dat. The members are built in declaration order, so the
// path exists before the streamer and the streamer before the list tied to it.
class ScheduleListTest : public ::testing::Test {
protected:
    testing::TempFolder folder_;
    std::string file_ = folder_.Path("NewData.dat");
    TDataStreamer streamer_{file_};
    TScheduleList list_{streamer_};

    // Reads text as "NewData.dat" into list_.
    void LoadText(const std::string& text) {
        // The file is written first, so Load reads exactly this text.
        folder_.Write("NewData.dat", text);
        streamer_.Load();
    }
};

// Compares twelve fields of two groups one by one, for round-trip checks.
void ExpectSameGroup(const TSchedule& a, const TSchedule& b) {
    EXPECT_EQ(a.RefNo, b.RefNo);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Icon, b.Icon);
    EXPECT_EQ(a.Manual, b.Manual);
    EXPECT_EQ(a.DateWhen, b.DateWhen);
    EXPECT_EQ(a.Days, b.Days);
    EXPECT_EQ(a.Date, b.Date);
    EXPECT_EQ(a.TimeWhen, b.TimeWhen);
    EXPECT_EQ(a.AtTime, b.AtTime);
    EXPECT_EQ(a.EveryTime, b.EveryTime);
    EXPECT_EQ(a.EveryStart, b.EveryStart);
    EXPECT_EQ(a.EveryFinish, b.EveryFinish);
}

// Names and icons with quotes, ampersands and already-escaped text must survive Save and a fresh
// load unchanged, as must a negative EveryTime, day bit 0 and an empty name. The fresh list's
// counter continues past the numbers it read, so its next Add gets 2.
TEST_F(ScheduleListTest, SavedGroupsReadBackUnchanged) {
    TSchedule& first = list_.Add();
    first.Name = "Mornings & <evenings> \"quoted\" &quot; &amp; 'single'";
    first.Icon = "/home/me/icons/a \"b\".ico";
    first.Manual = true;
    first.DateWhen = 3;
    first.Days = kMonday | kSaturday | 1;  // day 0 is written too
    first.Date = 31;
    first.TimeWhen = 0;
    first.AtTime = 1439;
    first.EveryTime = -400;
    first.EveryStart = 15;
    first.EveryFinish = 1440;
    TSchedule& second = list_.Add();
    second.Name = "";
    second.DateWhen = 2;
    second.Days = 0x1FC;
    list_.Save();

    TDataStreamer otherStreamer(file_);
    TScheduleList other(otherStreamer);
    otherStreamer.Load();
    ASSERT_EQ(other.Count(), 2);
    ExpectSameGroup(other.Item(0), first);
    ExpectSameGroup(other.Item(1), second);
    EXPECT_EQ(other.Add().RefNo, 2);
}

// Only <schedule> tags are read. Values may be unquoted, single-quoted or double-quoted;
// manual=Yes and manual=1 read as true and 0 as false. Of day=2, 15, 16 and -1, only 2 and 15
// become bits.
TEST_F(ScheduleListTest, ReadingTakesOnlyScheduleTagsAndNumbersThem) {
    LoadText(
        "<schedule refno=7 name=\"Seven\" icon=\"/icons/R&D & co.ico\" manual=Yes datewhen=3 day=2 day=15 day=16 "
        "day=-1 date=31 timewhen=0 attime=420 everytime=15 everystart=0 everyfinish=1440>"
        "</schedule>\r\n"
        "<group refno=99 colour=red>\r\n"
        "<schedule refno=3 name='Three' manual=0></schedule>\r\n"
        "<schedule name=Later manual=1></schedule>\r\n");
    ASSERT_EQ(list_.Count(), 3);
    const TSchedule& seven = list_.Item(0);
    EXPECT_EQ(seven.RefNo, 7);
    EXPECT_EQ(seven.Name, "Seven");
    EXPECT_EQ(seven.Icon, "/icons/R&D & co.ico");  // stored as it stands, read the same
    EXPECT_TRUE(seven.Manual);
    EXPECT_EQ(seven.DateWhen, 3);
    EXPECT_EQ(seven.Days, kMonday | 1 << 15);
    EXPECT_EQ(seven.Date, 31);
    EXPECT_EQ(seven.AtTime, 420);
    EXPECT_EQ(seven.EveryTime, 15);
    EXPECT_EQ(seven.EveryFinish, 1440);
    EXPECT_EQ(list_.Item(1).RefNo, 3);
    EXPECT_FALSE(list_.Item(1).Manual);
    // Every tag first takes a number from the counter (0, then 8 after refno
    // 7, then 9); a tag without refno keeps it.
    EXPECT_EQ(list_.Item(2).RefNo, 9);
    EXPECT_TRUE(list_.Item(2).Manual);
    // The last number handed out was 9, so the counter gives 10.
    EXPECT_EQ(list_.Add().RefNo, 10);
}

// An unknown attribute throws with its name in the message. Groups read before it stay, and the
// failing group is dropped.
TEST_F(ScheduleListTest, BadAttributesFailTheLoad) {
    try {
        LoadText(
            "<schedule refno=1 name=\"a\"></schedule>\r\n"
            "<schedule refno=2 name=\"b\" colour=red></schedule>\r\n");
        FAIL() << "loaded";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Unknown Attr in Schedule tag: colour");
    }
    // The group that failed is not kept half read.
    ASSERT_EQ(list_.Count(), 1);
    EXPECT_EQ(list_.Item(0).Name, "a");

    // Clear empties the list so the second check sees only what the second load adds; a
    // non-numeric date throws and adds nothing.
    list_.Clear();
    EXPECT_THROW(LoadText("<schedule refno=1 date=first></schedule>"), Exception);
    EXPECT_EQ(list_.Count(), 0);
}

// A refno at or beyond INT_MAX is held at INT_MAX, and the counter stops there instead of
// wrapping, so each later Add gives INT_MAX again.
TEST_F(ScheduleListTest, ReferenceNumbersNeverOverflow) {
    LoadText("<schedule refno=2147483647></schedule><schedule refno=99999999999></schedule>");
    ASSERT_EQ(list_.Count(), 2);
    EXPECT_EQ(list_.Item(1).RefNo, INT_MAX);
    EXPECT_EQ(list_.Add().RefNo, INT_MAX);
    EXPECT_EQ(list_.Add().RefNo, INT_MAX);
}

// Add numbers groups 0, 1 and 2 from the counter. ByRefNo returns the last group holding the
// number, or nullptr. Remove of a group not in the list changes nothing, and Item outside 0 to
// Count-1 throws.
TEST_F(ScheduleListTest, AddRemoveAndFindByReferenceNumber) {
    TSchedule& a = list_.Add();
    TSchedule& b = list_.Add();
    TSchedule& c = list_.Add();
    EXPECT_EQ(a.RefNo, 0);
    EXPECT_EQ(b.RefNo, 1);
    EXPECT_EQ(c.RefNo, 2);
    c.RefNo = 1;
    EXPECT_EQ(list_.ByRefNo(1), &c);  // searched from the last
    EXPECT_EQ(list_.ByRefNo(0), &a);
    EXPECT_EQ(list_.ByRefNo(5), nullptr);

    list_.Remove(&c);
    EXPECT_EQ(list_.Count(), 2);
    EXPECT_EQ(list_.ByRefNo(1), &b);
    TSchedule stranger;
    list_.Remove(&stranger);
    EXPECT_EQ(list_.Count(), 2);
    EXPECT_THROW(list_.Item(2), Exception);
    EXPECT_THROW(list_.Item(-1), Exception);

    list_.Clear();
    EXPECT_EQ(list_.Count(), 0);
    EXPECT_EQ(list_.Add().RefNo, 3);  // numbers are not reused
}

// Assign replaces the target's own groups with separate copies of the source's groups. The
// target's counter must end above the source's highest number, 50.
TEST_F(ScheduleListTest, AssignCopiesEveryGroupAndKeepsNumbersAhead) {
    TSchedule& source = list_.Add();
    source.RefNo = 50;
    source.Name = "Nightly";
    source.Icon = "moon.ico";
    source.Manual = true;
    source.DateWhen = 2;
    source.Days = kSunday;
    source.Date = 4;
    source.TimeWhen = 1;
    source.AtTime = 1;
    source.EveryTime = 2;
    source.EveryStart = 3;
    source.EveryFinish = 4;
    list_.Add().Name = "Second";

    TDataStreamer otherStreamer(folder_.Path("Other.dat"));
    TScheduleList copy(otherStreamer);
    copy.Add().Name = "replaced";
    copy.Assign(list_);
    ASSERT_EQ(copy.Count(), 2);
    ExpectSameGroup(copy.Item(0), list_.Item(0));
    ExpectSameGroup(copy.Item(1), list_.Item(1));
    TSchedule& newest = copy.Add();
    const int newestRefNo = newest.RefNo;
    EXPECT_GT(newestRefNo, 50);

    // The number of a group removed from the source is not given out again.
    copy.Remove(&newest);
    TDataStreamer thirdStreamer(folder_.Path("Third.dat"));
    TScheduleList third(thirdStreamer);
    // Assign carries the counter over, not just the numbers present: newest was removed from copy,
    // yet third's next number must still pass it.
    third.Assign(copy);
    EXPECT_GT(third.Add().RefNo, newestRefNo);

    copy.Item(0).Name = "changed";
    EXPECT_EQ(list_.Item(0).Name, "Nightly");
    // Assigning a list to itself keeps its two groups.
    copy.Assign(copy);
    EXPECT_EQ(copy.Count(), 2);
}

// A list destroyed while its streamer lives takes no further part: Save writes only list_'s group.
// The line shows what a fresh group writes (datewhen=0, date=1, an empty icon). Load adds to what
// list_ already holds, so the count goes to 2.
TEST_F(ScheduleListTest, ADestroyedListLeavesTheFile) {
    list_.Add().Name = "kept";
    {
        TScheduleList gone(streamer_);
        gone.Add().Name = "gone";
    }
    list_.Save();
    EXPECT_EQ(folder_.Read("NewData.dat"),
              "<schedule refno=0 name=\"kept\" icon=\"\" datewhen=0 date=1 timewhen=0 attime=0 "
              "everytime=0 everystart=0 everyfinish=0></schedule>\r\n");
    streamer_.Load();  // reads into list_ only
    EXPECT_EQ(list_.Count(), 2);
}

}  // namespace
}  // namespace quillon
