/*
 * Checks the date helpers that turn calendar parts into TDateTime day numbers and back. Day 0 is
 * 30 December 1899, and the time of day is the fraction of a day. The tests also cover rejection
 * of impossible dates and times, month arithmetic, and conversion to and from time_t.
 */
#include "foundation/DateTime.h"

#include <gtest/gtest.h>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

TEST(DateTime, KnownDayNumbers) {
    struct Case {
        int y, m, d;
        double expected;
    };
    // Worked case: 1 January 1900 is day 2; adding January's 31 days makes 1 February day 33.
    // Adding 28 more, because 1900 is not a leap year, gives day 61 for 1 March. Dates before the
    // base have negative numbers.
    const Case cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},     {1900, 1, 1, 2},      {1900, 3, 1, 61},
        {2000, 1, 1, 36526}, {2010, 12, 31, 40543}, {1800, 1, 1, -36522},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
        // Decoding each expected number must give back the same year, month and day.
        const DateParts back = DecodeDate(c.expected);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
    }
}

TEST(DateTime, TimeOfDayRoundTrips) {
    const TDateTime value = EncodeDateTime(1994, 11, 6, 8, 49, 37, 250);
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    EXPECT_EQ(d.year, 1994);
    EXPECT_EQ(d.month, 11);
    EXPECT_EQ(d.day, 6);
    EXPECT_EQ(t.hour, 8);
    EXPECT_EQ(t.minute, 49);
    EXPECT_EQ(t.second, 37);
    EXPECT_EQ(t.millisecond, 250);
    EXPECT_EQ(DayOfWeek(value), 1);  // a Sunday
}

TEST(DateTime, ImpossibleDatesRaise) {
    // 2023 is not a leap year, so 29 February raises, while the same day in 2024 does not.
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
}

TEST(DateTime, IncMonthCrossesYearsAndCutsTheDay) {
    const DateParts back = DecodeDate(IncMonth(EncodeDate(2024, 1, 15), -1));
    EXPECT_EQ(back.year, 2023);
    EXPECT_EQ(back.month, 12);
    // One month before 31 March 2023 has no 31st, so the day is cut to 28, the last day of that
    // February.
    const DateParts cut = DecodeDate(IncMonth(EncodeDate(2023, 3, 31), -1));
    EXPECT_EQ(cut.month, 2);
    EXPECT_EQ(cut.day, 28);
}

TEST(DateTime, TimeTRoundTripsInLocalTime) {
    const std::time_t now = std::time(nullptr);
    // The round trip must be exact to the second, using local time in both directions.
    EXPECT_EQ(DateTimeToTimeT(DateTimeFromTimeT(now)), now);
}

}  // namespace
}  // namespace quillon
