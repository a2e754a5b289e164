/*
 * Tests GenerateURLs, which turns a template, start, finish, step, padding text and length, all
 * given as strings, into one address per number. Warnings come first as extra lines, and any error
 * replaces the whole result with one line. Rows trace the range direction, the padding, the dollar
 * rules, the input checks and the cap on the number of addresses.
 */
#include "app/URLGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using Lines = std::vector<std::string>;

// The \r\n line breaks are part of the expected text, and so is the trailing space in kNoDollar
// before its break.
const std::string kExtraDollar =
    "WARNING: Only one $ can be replaced with numbers.\r\n"
    "If you want a $ in the results, use $$ instead.";
const std::string kNoDollar =
    "WARNING: You need to put a $ symbol in the URL template \r\n"
    "where you want the generated numbers to be inserted.";

// Empty input yields the default six addresses, counting 1, 21, 41 up to 101 in steps of 20, each
// padded to three digits.
TEST(URLGenerator, OpensWithSixPaddedAddresses) {
    EXPECT_EQ(
        GenerateURLs({}),
        (Lines{"http://www.example.com/page001.html", "http://www.example.com/page021.html",
               "http://www.example.com/page041.html", "http://www.example.com/page061.html",
               "http://www.example.com/page081.html", "http://www.example.com/page101.html"}));
}

TEST(URLGenerator, TemplatesRangesAndPadding) {
    struct Row {
        TURLGeneratorInput Input;
        Lines Expected;
    };
    // Worked padding example: text "ab" with length 6 repeats to "ababab", is cut to five
    // characters and gives "ababa7". With 1234 and length 2, the number is longer than the length
    // and is not cut. "h/$a$b$" has two extra single dollars, so the warning appears twice before
    // the addresses.
    const Row rows[] = {
        // Start above finish counts up from the smaller; a negative step counts the same way.
        {{"h/$", "5", "1", "2", "", "0"}, {"h/1", "h/3", "h/5"}},
        {{"h/$", "1", "5", "-2", "0", "0"}, {"h/1", "h/3", "h/5"}},
        // The padding text repeats and is cut to the length; an empty one is "0".
        {{"h/$", "7", "7", "1", "ab", "6"}, {"h/ababa7"}},
        {{"h/$", "7", "7", "1", "", "3"}, {"h/007"}},
        {{"h/$", "1234", "1234", "1", "0", "2"}, {"h/1234"}},
        // "$$" is a literal "$"; only the first single "$" takes the number.
        {{"h/$$p$.q", "1", "1", "1", "0", "0"}, {"h/$p1.q"}},
        {{"h/$a$b$", "1", "2", "1", "0", "0"}, {kExtraDollar, kExtraDollar, "h/1a$b$", "h/2a$b$"}},
        // Without a "$" the numbers go in front.
        {{"h/a", "1", "2", "1", "0", "0"}, {kNoDollar, "1h/a", "2h/a"}},
        {{"h/$", "-2", "0", "1", "0", "0"}, {"h/-2", "h/-1", "h/0"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GenerateURLs(row.Input), row.Expected) << row.Input.Template;
}

// The range check counts addresses before making any. From 1 to 10001 by 1 is 10001 addresses, one
// over the limit. The full signed 64-bit range must also be reported as too many.
TEST(URLGenerator, RefusesWhatCannotBeGenerated) {
    struct Row {
        TURLGeneratorInput Input;
        const char* Error;
    };
    const Row rows[] = {
        {{"h/$", "1", "5", "0", "0", "0"}, "ERROR: Step must be specified."},
        {{"h/$", "1", "5", "x", "0", "0"}, "ERROR: Step must be specified."},
        {{"h/$", "1", "5", "", "0", "0"}, "ERROR: Step must be specified."},
        {{"h/$", "a", "5", "1", "0", "0"}, "ERROR: Start and Finish must be whole numbers."},
        {{"h/$", "1", "", "1", "0", "0"}, "ERROR: Start and Finish must be whole numbers."},
        {{"h/$", "1", "5", "1", "0", "101"}, "ERROR: Length must be a number from 0 to 100."},
        {{"h/$", "1", "5", "1", "0", "-1"}, "ERROR: Length must be a number from 0 to 100."},
        // A typo in the range must not make millions of lines.
        {{"h/$", "1", "10001", "1", "0", "0"},
         "ERROR: The range would make more than 10000 addresses. Use a larger step or a smaller "
         "range."},
        {{"h/$", "-9223372036854775808", "9223372036854775807", "1", "0", "0"},
         "ERROR: The range would make more than 10000 addresses. Use a larger step or a smaller "
         "range."},
    };
    for (const Row& row : rows) EXPECT_EQ(GenerateURLs(row.Input), Lines{row.Error}) << row.Error;
}

// Exactly 10000 addresses is still allowed, so the limit includes its own value.
TEST(URLGenerator, TheBoundItselfIsAllowed) {
    const Lines lines = GenerateURLs({"h/$", "1", "10000", "1", "0", "0"});
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines.back(), "h/10000");
}

}  // namespace
}  // namespace quillon
