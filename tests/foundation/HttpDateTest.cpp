/*
 * Checks the HTTP and compact date conversions and the short display texts built on TDateTime.
 * Two-digit years go through MakeFourDigitYear, compact 14-digit dates through a strict parser,
 * and ParseHTTPDate reads the asctime, RFC 1123 and RFC 850 forms. Errors surface as
 * EConvertError. Tests that format or name days use the HttpDateLocal fixture, which fixes the
 * time locale and lets a test set TZ.
 */
#include "foundation/HttpDate.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

// The two-digit year lands in the hundred years ending at reference + window: against 2010 with
// window 20 that is 1931 to 2030, so 30 becomes 2030 and 31 becomes 1931.
TEST(HttpDate, MakeFourDigitYear) {
    struct Case {
        int year, reference, expected;
    };
    const Case cases[] = {
        {50, 2010, 1950},   {90, 2010, 1990},   {5, 2010, 2005},  {30, 2010, 2030},
        {31, 2010, 1931},   {0, 2010, 2000},    {99, 2010, 1999}, {50, 2090, 2050},
        {90, 2090, 2090},   {10, 2090, 2110},   {5, 2090, 2105},  {11, 2090, 2011},
        {1994, 2010, 1994}, {2094, 2010, 1994},  // only the last two digits count
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeFourDigitYear(c.year, 20, c.reference), c.expected)
            << c.year << " against " << c.reference;
}

TEST(HttpDate, MakeFourDigitYearDefaultsToThisYear) {
    // A reference of 0 stands for the current year.
    const int thisYear = DecodeDate(Today()).year;
    // With window 0 the span ends with this year.
    EXPECT_EQ(MakeFourDigitYear(thisYear % 100, 0, 0), thisYear);
    // Next year's two digits fall outside the span and go back a century.
    EXPECT_EQ(MakeFourDigitYear((thisYear + 1) % 100, 0, 0), thisYear - 99);
}

// Compact dates are YYYYMMDDhhmmss and convert both ways without loss.
TEST(HttpDate, CompactDate) {
    EXPECT_DOUBLE_EQ(CompactDateToDateTime("19941106084937"),
                     EncodeDateTime(1994, 11, 6, 8, 49, 37));
    EXPECT_DOUBLE_EQ(CompactDateToDateTime("18000101235959"),
                     EncodeDateTime(1800, 1, 1, 23, 59, 59));
    for (const TDateTime value :
         {EncodeDateTime(1994, 11, 6, 8, 49, 37), EncodeDateTime(2024, 2, 29, 0, 0, 0),
          EncodeDateTime(1850, 7, 1, 23, 59, 59)}) {
        EXPECT_DOUBLE_EQ(CompactDateToDateTime(DateTimeToCompactDate(value)), value);
    }
    // Each field is zero-padded to its width.
    EXPECT_EQ(DateTimeToCompactDate(EncodeDateTime(2005, 3, 4, 5, 6, 7)), "20050304050607");
}

// Anything but exactly 14 digits forming a valid date and time is refused with EConvertError and
// one fixed message.
TEST(HttpDate, CompactDateRejectsBadText) {
    // Wrong length, a non-digit, a leading space, month 13, 29 February in a non-leap year, hour
    // 24, minute 60 and year 0.
    const char* const bad[] = {
        "",
        "1994110608493",
        "199411060849370",
        "1994110608493x",
        " 9941106084937",
        "19941306084937",
        "19940229084937",
        "19941106244937",
        "19941106086037",
        "00001106084937",
    };
    for (const char* text : bad) {
        try {
            CompactDateToDateTime(text);
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Error in date format") << text;
        }
    }
}

// Month and day names are matched without regard to case, the day name is optional, and the zone
// after the time is not read.
TEST(HttpDate, ParsesTheThreeForms) {
    const TDateTime expected = EncodeDateTime(1994, 11, 6, 8, 49, 37);
    // Two-digit years are widened with window 20 against the current year, so the expected value
    // follows the same rule.
    const int widened94 = MakeFourDigitYear(94, 20, 0);
    struct Case {
        const char* text;
        TDateTime expected;
    };
    const Case cases[] = {
        {"Sun Nov  6 08:49:37 1994", expected},
        {"Sun NOV 06 08:49:37 1994", expected},
        {"Sun, 06 Nov 1994 08:49:37 GMT", expected},
        {"Sun, 6 Nov 1994 08:49:37 GMT", expected},
        {"sun, 06 nov 1994 08:49:37 +0100", expected},   // the zone is not read
        {"06 Nov 1994 08:49:37 GMT+garbage", expected},  // no day name
        {"Sun,06 Nov 1994 08:49:37 GMT", expected},
        {"Sunday, 06-Nov-94 08:49:37 GMT", EncodeDateTime(widened94, 11, 6, 8, 49, 37)},
        {"Sun, 06 Nov 94 08:49:37 GMT", EncodeDateTime(widened94, 11, 6, 8, 49, 37)},
        {"Wed, 09-Nov-2099 23:12:40 GMT", EncodeDateTime(2099, 11, 9, 23, 12, 40)},
        {"Thu Feb 29 00:00:00 2024", EncodeDateTime(2024, 2, 29, 0, 0, 0)},
        {"Fri, 31 Dec 1999 23:59:59 GMT", EncodeDateTime(1999, 12, 31, 23, 59, 59)},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_DOUBLE_EQ(ParseHTTPDate(c.text), c.expected) << c.text;
        } catch (const Exception& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}

// Texts shorter than 24 bytes return 0 without being parsed, even when they would fail to parse.
TEST(HttpDate, ShortTextsGiveZero) {
    EXPECT_EQ(ParseHTTPDate(""), 0);
    EXPECT_EQ(ParseHTTPDate("garbage"), 0);
    EXPECT_EQ(ParseHTTPDate("Sun Nov  6 08:49:37 199"), 0);   // 23 bytes
    EXPECT_EQ(ParseHTTPDate("Sun, 06 Foo 1994 08:49:"), 0);   // 23 bytes, not even read
    EXPECT_NE(ParseHTTPDate("Sun Nov  6 08:49:37 1994"), 0);  // 24 bytes
}

// Format errors raise the parser's own message; impossible dates raise from the encoders, whose
// message is not checked.
TEST(HttpDate, BadDatesRaise) {
    struct Case {
        const char* text;
        const char* message;  // null: the encoders' message
    };
    const Case cases[] = {
        {"Sun, 06 Foo 1994 08:49:37 GMT", "Error in date format"},
        {"Sun Foo  6 08:49:37 1994", "Error in date format"},
        {"Sun, 06 Nov 19x4 08:49:37 GMT", "Error in date format"},
        {"Sun, xx Nov 1994 08:49:37 GMT", "Error in date format"},
        {"Sunday, 06 Nov 1994 08:4", "Error in date format"},  // runs out
        {"Sunday,                  ", "Error in date format"},
        {"Sun, 31 Feb 1994 08:49:37 GMT", nullptr},
        {"Sun, 06 Nov 1994 25:49:37 GMT", nullptr},
        {"Sun Nov 31 08:49:37 1994", nullptr},
        {"Sun, 06 Nov 0000 08:49:37 GMT", nullptr},
    };
    for (const Case& c : cases) {
        try {
            ParseHTTPDate(c.text);
            ADD_FAILURE() << '"' << c.text << "\" was accepted";
        } catch (const EConvertError& e) {
            // A null message means only the exception type is checked.
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message) << c.text;
            }
        }
    }
}

// Sets TZ and LC_TIME for one test and puts both back afterwards.
class HttpDateLocal : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous locale name is copied into a string before setlocale can change the buffer
        // it came from.
        savedLocale_ = std::setlocale(LC_TIME, nullptr);
        std::setlocale(LC_TIME, "C");
    }
    // Restores the saved LC_TIME; zone_ puts TZ back on its own when it is destroyed.
    void TearDown() override { std::setlocale(LC_TIME, savedLocale_.c_str()); }
    void SetZone(const char* tz) { zone_.Set(tz); }

private:
    testing::ScopedTimeZone zone_;
    std::string savedLocale_;
};

// The time is written as given, with no zone shift; the second argument only names the zone, and
// without it or with an empty one the local zone abbreviation is used.
TEST_F(HttpDateLocal, FormatHTTPDate) {
    const TDateTime date = EncodeDateTime(1994, 11, 6, 8, 49, 37);
    EXPECT_EQ(FormatHTTPDate(date, "GMT"), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(FormatHTTPDate(EncodeDateTime(2024, 2, 29, 0, 0, 5), "GMT"),
              "Thu, 29 Feb 2024 00:00:05 GMT");
    // Years below 1000 are zero-padded to four digits.
    EXPECT_EQ(FormatHTTPDate(EncodeDateTime(999, 1, 1, 23, 59, 59), "X"),
              "Tue, 01 Jan 0999 23:59:59 X");
    EXPECT_DOUBLE_EQ(ParseHTTPDate(FormatHTTPDate(date, "GMT")), date);

    SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(FormatHTTPDate(date), "Sun, 06 Nov 1994 08:49:37 CET");
    SetZone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(FormatHTTPDate(date, ""), "Sun, 06 Nov 1994 08:49:37 EST");
    // The zone name "ABCD" comes out cut to its first three letters.
    SetZone("ABCD-3");
    EXPECT_EQ(FormatHTTPDate(date), "Sun, 06 Nov 1994 08:49:37 ABC");
}

// Within one day the names Today, Yesterday and Tomorrow apply, within six days the weekday name,
// and from seven days on a MM/DD/YY date.
TEST_F(HttpDateLocal, FriendlyDay) {
    // Wednesday 13 March 2024, in the afternoon
    const TDateTime today = EncodeDateTime(2024, 3, 13, 15, 0, 0);
    struct Case {
        int days;
        int hour;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "Today"},      {0, 23, "Today"},    {-1, 23, "Yesterday"},  {1, 0, "Tomorrow"},
        {-2, 12, "Monday"},   {2, 12, "Friday"},   {-6, 0, "Thursday"},    {6, 23, "Tuesday"},
        {-7, 12, "03/06/24"}, {7, 12, "03/20/24"}, {-400, 12, "02/07/23"},
    };
    for (const Case& c : cases) {
        // Adds a fraction of a day to show that only the calendar day, not the hour, picks the
        // text.
        const TDateTime date = DateOf(today) + c.days + c.hour / 24.0;
        EXPECT_EQ(FriendlyDay(date, today), c.expected) << c.days << " days, hour " << c.hour;
    }
    EXPECT_EQ(ShortDateText(EncodeDate(1994, 11, 6)), "11/06/94");
}

// Twelve-hour clock with am or pm, no leading zero on the hour, midnight and noon as 12, seconds
// dropped.
TEST(HttpDate, ShortTimeText) {
    struct Case {
        int hour, minute;
        const char* expected;
    };
    const Case cases[] = {
        {0, 5, "12:05am"},  {9, 7, "9:07am"},   {11, 59, "11:59am"},
        {12, 0, "12:00pm"}, {13, 30, "1:30pm"}, {23, 59, "11:59pm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortTimeText(EncodeDate(2024, 3, 13) + EncodeTime(c.hour, c.minute, 40, 0)),
                  c.expected);
}

}  // namespace
}  // namespace quillon
