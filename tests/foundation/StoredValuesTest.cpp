/*
 * Tests the parsers for stored setting values: two boolean readings, whole numbers parsed into int
 * or 64-bit targets, and day counts written and read as plain decimals.
 */
#include "foundation/StoredValues.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quillon {
namespace {

// StoredTextIsTrue goes by the first character, so "y" and "True" pass but "Fals" and "5" do not.
// StoredFlagIsTrue needs a nonzero whole number, so "-1" passes and "+0" and "1.5" do not.
TEST(StoredValues, BooleansByFirstCharacterAndByNumber) {
    struct Case {
        const char* text;
        bool asText;
        bool asFlag;
    };
    const Case cases[] = {
        {"yes", true, true},  {"True", true, true},  {"y", true, true},      {"no", false, false},
        {"", false, false},   {"0", false, false},   {"5", false, true},     {"-1", false, true},
        {"+0", false, false}, {"1.5", false, false}, {"Fals", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoredTextIsTrue(c.text), c.asText) << c.text;
        EXPECT_EQ(StoredFlagIsTrue(c.text), c.asFlag) << c.text;
    }
}

TEST(StoredValues, WholeNumbersFillTheText) {
    int value = 42;
    EXPECT_TRUE(ParseWholeNumber("+8", value));
    EXPECT_EQ(value, 8);
    EXPECT_TRUE(ParseWholeNumber("-17", value));
    EXPECT_EQ(value, -17);
    // The whole text must be a number with at most one sign and must fit the target, and a failure
    // leaves the target as it was. "99999999999" overflows int but fits std::int64_t.
    for (const char* bad : {"", "+", "+-3", " 1", "1 ", "1x", "99999999999"}) {
        value = 42;
        EXPECT_FALSE(ParseWholeNumber(bad, value)) << bad;
        EXPECT_EQ(value, 42) << bad;
    }
    std::int64_t big = 0;
    EXPECT_TRUE(ParseWholeNumber("99999999999", big));
    EXPECT_EQ(big, 99999999999);
}

TEST(StoredValues, DayCountsRoundTripWithoutExponentsInAnyLocale) {
    for (const double value : {0.0, 1.0, -36522.5, 45123.456789012345, 1e-9, 2958465.99999}) {
        const std::string text = DayCountText(value);
        EXPECT_EQ(text.find_first_of("eE,"), std::string::npos) << text;
        TDateTime back = -1;
        ASSERT_TRUE(ParseDayCount(text, back)) << text;
        EXPECT_EQ(back, value) << text;
    }
    TDateTime value = 0;
    // A comma is accepted as the decimal separator when reading, even though DayCountText never
    // writes one.
    EXPECT_TRUE(ParseDayCount("39194,5", value));
    EXPECT_EQ(value, 39194.5);
    for (const char* bad : {"", "abc", "1.5x", "inf", "nan"}) {
        value = 7;
        EXPECT_FALSE(ParseDayCount(bad, value)) << bad;
        EXPECT_EQ(value, 7) << bad;
    }
}

}  // namespace
}  // namespace quillon
