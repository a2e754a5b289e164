/*
 * Tests the string and stream helpers: ASCII-only case folding and comparison, one-based searches,
 * segments and splits on a delimiter, case-insensitive replacement, thousands grouping, hex
 * conversion, and copying between strings and streams. Searches return 0 for no match, segment
 * positions become -1 when nothing is left, and HexToIntDef gives its default instead of failing.
 */
#include "foundation/SysUtil2.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <sstream>

namespace quillon {
namespace {

// Only A to Z and a to z are folded, so bytes such as \xC9 and \xE9 pass through unchanged.
// StartsText fails when the prefix is longer than the text.
TEST(SysUtil2, CaseFoldingIsAsciiOnly) {
    EXPECT_EQ(LowerCase("AbC-Z@[\xC9\xE9"), "abc-z@[\xC9\xE9");
    EXPECT_EQ(UpperCase("aBc-z`{\xC9\xE9"), "ABC-Z`{\xC9\xE9");
    EXPECT_TRUE(SameText("Content-Type", "content-TYPE"));
    EXPECT_FALSE(SameText("\xC9", "\xE9"));  // Latin-1 letters are not folded
    EXPECT_FALSE(SameText("abc", "abcd"));
    EXPECT_FALSE(SameText("@", "`"));  // neighbours of the letter ranges
    EXPECT_TRUE(StartsText("HTTP://", "http://host/"));
    EXPECT_TRUE(StartsText("", "x"));
    EXPECT_FALSE(StartsText("http://host/x", "http://host/"));
}

// CharPos and PosText return the one-based position of the first match, or 0 when there is none.
TEST(SysUtil2, PositionsAreOneBased) {
    EXPECT_EQ(CharPos(';', "ab;c;"), 3);
    EXPECT_EQ(CharPos('x', "ab;c;"), 0);
    EXPECT_EQ(CharPos('a', ""), 0);

    struct Case {
        const char* sub;
        const char* text;
        int from;
        int expected;
    };
    // PosText ignores case and searches from a one-based start: from 3 it finds the second "B" at
    // 4, and from 5 it finds nothing. A start of 0 searches from the beginning, and an empty
    // needle never matches.
    const Case cases[] = {
        {"b", "aBcB", 1, 2},   {"b", "aBcB", 3, 4},   {"b", "aBcB", 5, 0}, {"", "abc", 1, 0},
        {"ABC", "xabc", 0, 2}, {"abcd", "abc", 1, 0}, {"c", "abc", 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosText(c.sub, c.text, c.from), c.expected)
            << c.sub << " in " << c.text << " from " << c.from;
}

// position is one-based on the way in and out. On return it points at the delimiter that ended the
// segment, so the caller resumes one past it; it becomes -1 after the last segment or for a start
// outside the text. In "testing;" a start of 8 is the delimiter itself, giving an empty segment
// and leaving position at 8.
TEST(SysUtil2, ExtractStringSegment) {
    struct Case {
        const char* text;
        int position;
        bool trim;
        const char* expected;
        int expectedPosition;
    };
    // With trim set, spaces and tabs at the edges of a segment go, while inner blanks and bytes
    // above 127 stay.
    const Case cases[] = {
        {"hello;goodbye", 1, false, "hello", 6},
        {"hello;goodbye", 7, false, "goodbye", -1},
        {" hello ; goodbye  ", 1, true, "hello", 8},
        {" hello ; goodbye  ", 9, true, "goodbye", -1},
        {" hello ; goodbye  ", 1, false, " hello ", 8},
        {"testing;", 9, false, "", -1},
        {"testing;", 8, false, "", 8},
        {"", 1, false, "", -1},
        {"abc", 0, false, "", -1},
        {"abc", -1, false, "", -1},
        {"a\t\x01 b \t", 1, true, "a\t\x01 b", -1},  // inner blanks stay
        {"\xA0x\xA0", 1, true, "\xA0x\xA0", -1},     // bytes above 127 are not blanks
    };
    for (const Case& c : cases) {
        int position = c.position;
        EXPECT_EQ(ExtractStringSegment(c.text, position, ';', c.trim), c.expected)
            << '"' << c.text << "\" from " << c.position;
        EXPECT_EQ(position, c.expectedPosition) << '"' << c.text << "\" from " << c.position;
    }
}

// With a tab delimiter, trimming must not eat the delimiter. From 1 the segment is "a", ended by
// the tab at 2; from 3, the second tab, the segment is empty and position stays 3.
TEST(SysUtil2, TrimDoesNotSkipABlankDelimiter) {
    int position = 1;
    EXPECT_EQ(ExtractStringSegment("a\t\tb", position, '\t', true), "a");
    EXPECT_EQ(position, 2);
    position = 3;
    EXPECT_EQ(ExtractStringSegment("a\t\tb", position, '\t', true), "");
    EXPECT_EQ(position, 3);
}

// SplitString replaces whatever the list held. n delimiters give n + 1 items, so an empty text
// gives one empty item and ";;" gives three.
TEST(SysUtil2, SplitString) {
    struct Case {
        const char* text;
        bool trim;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"test", false, {"test"}},
        {"test ;b;", true, {"test", "b", ""}},
        {"test ;b;", false, {"test ", "b", ""}},
        {";;", false, {"", "", ""}},
        {"", false, {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list = {"left over"};
        SplitString(c.text, ';', c.trim, list);
        EXPECT_EQ(list, c.expected) << '"' << c.text << '"';
    }
}

// Matching ignores case and resumes after each replacement, left to right. In "aab", the "ab" at 2
// becomes "b", and the resulting "ab" is not searched again. An empty find, or one longer than the
// text, leaves the text as it is.
TEST(SysUtil2, ReplaceString) {
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"ABC123DEF123GHI", "123", "45678", "ABC45678DEF45678GHI"},
        {"Hello hELLO world", "hello", "bye", "bye bye world"},
        // replacements containing the searched text are not searched again
        {"aXa", "a", "aa", "aaXaa"},
        {"aXa", "A", "xaAx", "xaAxXxaAx"},
        // nor do they join the following text into a new occurrence
        {"aab", "ab", "b", "ab"},
        {"aaaa", "aa", "a", "aa"},
        {"abc", "b", "", "ac"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"abc", "abcd", "x", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceString(c.text, c.find, c.replacement), c.expected)
            << c.text << ": " << c.find << " -> " << c.replacement;
}

// Commas go every three digits from the right, after the sign. The int64 minimum, whose magnitude
// has no int64 form, is grouped in full as well.
TEST(SysUtil2, GroupThousands) {
    struct Case {
        std::int64_t value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1000, "-1,000"},
        {-999, "-999"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupThousands(c.value), c.expected) << c.value;
}

// ByteToHex writes two uppercase digits, and HexToIntDef reads either case back to the same value
// for all 256 bytes.
TEST(SysUtil2, ByteToHexRoundTripsThroughHexToIntDef) {
    EXPECT_EQ(ByteToHex(0), "00");
    EXPECT_EQ(ByteToHex(0xAB), "AB");
    for (int b = 0; b < 256; ++b) {
        const std::string hex = ByteToHex(static_cast<std::uint8_t>(b));
        ASSERT_EQ(hex.size(), 2u);
        EXPECT_EQ(HexToIntDef(hex, -1), b) << hex;
        EXPECT_EQ(HexToIntDef(LowerCase(hex), -1), b) << hex;
    }
}

// Only hex digits are accepted, and leading zeros are allowed at any length. "80000000" exceeds
// INT_MAX, and signs, blanks, a "0x" prefix or an empty text give the default 32.
TEST(SysUtil2, HexToIntDefGivesTheDefaultForAnythingElse) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"fF", 255},
        {"7FFFFFFF", INT_MAX},
        {"000000000010", 16},
        {"80000000", 32},
        {"", 32},
        {"g", 32},
        {"1G", 32},
        {"1 ", 32},
        {"-1", 32},
        {"0x10", 32},
        {"%2", 32},
    };
    for (const Case& c : cases) EXPECT_EQ(HexToIntDef(c.text, 32), c.expected) << c.text;
}

// A count of -1 copies the whole stream from its start, whatever the position. A count of n copies
// up to n bytes from the current position and moves it on, so 10 then 5000 give the first 10 bytes
// and then the rest.
TEST(SysUtil2, StreamToString) {
    const std::string text = "The quick brown fox jumped over the lazy god.";
    std::istringstream stream(text);
    stream.seekg(20);
    EXPECT_EQ(StreamToString(stream, -1), text);  // from the start, whatever the position

    stream.seekg(0);
    EXPECT_EQ(StreamToString(stream, 10), text.substr(0, 10));
    EXPECT_EQ(StreamToString(stream, 5000), text.substr(10));
    EXPECT_EQ(StreamToString(stream, 5), "");  // at the end
    EXPECT_EQ(StreamToString(stream, 0), "");
    // reading past the end leaves the stream usable
    EXPECT_EQ(StreamToString(stream, -1), text);
    stream.seekg(4);
    EXPECT_EQ(StreamToString(stream, 5), "quick");
}

// The 200000 bytes, with a NUL at 150000, check that a long stream is copied in full and that a
// NUL does not end the text. From position 1, a count of 150000 reads exactly that many bytes.
TEST(SysUtil2, StreamToStringReadsBeyondOneChunk) {
    std::string text(200000, 'x');
    text[150000] = '\0';
    std::istringstream stream(text);
    EXPECT_EQ(StreamToString(stream, -1), text);
    stream.seekg(1);
    EXPECT_EQ(StreamToString(stream, 150000), text.substr(1, 150000));
}

// Each call appends to the stream, and NUL, 0xFF and CR LF are written unchanged.
TEST(SysUtil2, StringToStreamWritesEveryByte) {
    std::string text = "a";
    text += '\0';
    text += "\xFF\r\n";
    std::ostringstream out;
    StringToStream(out, text);
    StringToStream(out, "b");
    EXPECT_EQ(out.str(), text + "b");
}

}  // namespace
}  // namespace quillon
