/*
 * Checks the escaping helpers: percent-encoding for query and form values and its decoder, XML
 * entities, script string escaping, backslash escapes, and the named-entity table behind
 * TEscapeList. The cases pin down which bytes each encoder leaves alone and how each decoder
 * treats malformed or incomplete input. Round trips over all 256 byte values show that decoding
 * restores what encoding produced.
 */
#include "foundation/Escaping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quillon {
namespace {

// Every byte value once, in order and including NUL, so round trips cover the whole byte range.
std::string AllBytes() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    return bytes;
}

// Only A to Z are changed, so bytes above 127 stay the same whatever the locale.
std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

using Case = std::pair<std::string, std::string>;

TEST(EscapingPercent, EncodesTheirSets) {
    EXPECT_EQ(EncodeQueryValue("\x01\x02\x03"), "%01%02%03");
    // The query encoder leaves '&', '/', '$' and bytes from 0x7f up as they are. The form encoder
    // also encodes '&', '/' and '$'. Hex digits come out in upper case.
    EXPECT_EQ(EncodeQueryValue("a b#c+d=e%f&g/h$\x7f\xe9"), "a%20b%23c%2Bd%3De%25f&g/h$\x7f\xe9");
    EXPECT_EQ(EncodeFormValue("a b#c+d=e%f&g/h$\x7f\xe9"),
              "a%20b%23c%2Bd%3De%25f%26g%2Fh%24\x7f\xe9");
    EXPECT_EQ(EncodeFormValue(std::string("\0\x1f", 2)), "%00%1F");
}

TEST(EscapingPercent, SpaceOutsideTheSetBecomesPlusAndDoesNotComeBack) {
    const ByteSet set{'a', 0xff};
    // Bytes in the set become %XX, and a space outside the set becomes '+'. UnQuoteChars does not
    // turn '+' back into a space.
    EXPECT_EQ(QuoteChars("a b\xff", set), "%61+b%FF");
    EXPECT_EQ(UnQuoteChars(QuoteChars("a b\xff", set)), "a+b\xff");
    EXPECT_EQ(QuoteChars("a b", ByteSet{' '}), "a%20b");
}

TEST(EscapingPercent, EncodedValuesRoundTrip) {
    const std::string bytes = AllBytes();
    EXPECT_EQ(UnQuoteChars(EncodeQueryValue(bytes)), bytes);
    EXPECT_EQ(UnQuoteChars(EncodeFormValue(bytes)), bytes);
    const std::string percentText = "100% of %41 and %zz";
    EXPECT_EQ(UnQuoteChars(EncodeQueryValue(percentText)), percentText);
    EXPECT_EQ(UnQuoteChars(EncodeFormValue(percentText)), percentText);
}

TEST(EscapingPercent, UnQuoteChars) {
    // A '%' followed by two characters that are not both hex becomes a space and consumes both.
    // With fewer than two characters left, the text is kept. Trace of "%%41": "%%4" is invalid and
    // gives a space, then "1" is copied.
    const Case cases[] = {
        {"%41%4a%4A", "AJJ"},
        {"%e9", "\xe9"},
        {"%00x", std::string("\0x", 2)},
        {"%zz", " "},
        {"%g1x", " x"},
        {"%4", "%4"},
        {"%", "%"},
        {"a+b", "a+b"},
        {"%%41", " 1"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(UnQuoteChars(text), expected) << text;
}

TEST(EscapingXML, EncodeAndDecode) {
    EXPECT_EQ(XMLEncode("a&>d"), "a&amp;&gt;d");
    EXPECT_EQ(XMLDecode("a&amp;&gt;d"), "a&>d");
    // Entity names match regardless of case, and decoding is a single pass. &quot; and &apos; are
    // left alone, as is a name without its ';'.
    const Case decodes[] = {
        {"&AMP;&Lt;&gT;", "&<>"}, {"&amp;lt;", "&lt;"}, {"&quot;&apos;", "&quot;&apos;"},
        {"&am", "&am"},           {"&amp", "&amp"},     {"&&lt;", "&<"},
    };
    for (const auto& [text, expected] : decodes) EXPECT_EQ(XMLDecode(text), expected) << text;
    const std::string bytes = AllBytes() + "&amp;&lt;";
    EXPECT_EQ(XMLDecode(XMLEncode(bytes)), bytes);
}

TEST(EscapingScript, JSEscape) {
    // Both quote characters become \x escapes, and a backslash is doubled.
    EXPECT_EQ(JSEscape("say \"hi\", it's a\\b"), "say \\x22hi\\x22, it\\x27s a\\\\b");
    EXPECT_EQ(JSEscape("plain"), "plain");
}

TEST(EscapingBackslash, EscapeString) {
    // Newline, carriage return, double quote, '<' and '>' get upper-case letter escapes, the
    // backslash is doubled, and the apostrophe passes through.
    EXPECT_EQ(EscapeString("a\nb\rc\"d<e>f\\g'"), "a\\Nb\\Rc\\Qd\\Le\\Gf\\\\g'");
}

TEST(EscapingBackslash, DeEscapeString) {
    // Escape letters are read regardless of case, and an unknown escape yields its letter without
    // the backslash. A lone backslash at the end is kept, so three backslashes decode to two.
    const Case cases[] = {
        {"\\", "\\"},     {"a\\", "a\\"},     {"\\\\", "\\"},
        {"\\\\N", "\\N"}, {"\\n\\N", "\n\n"}, {"\\r\\q\\l\\g", "\r\"<>"},
        {"\\x\\'", "x'"}, {"\\\\\\", "\\\\"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(DeEscapeString(text), expected) << text;
}

TEST(EscapingBackslash, RoundTripsEveryByte) {
    const std::string bytes = AllBytes();
    EXPECT_EQ(DeEscapeString(EscapeString(bytes)), bytes);
    // Lowercasing changes the letters of the text itself, but no escape.
    EXPECT_EQ(DeEscapeString(LowerAscii(EscapeString(bytes))), LowerAscii(bytes));
    for (int i = 0; i < 256; ++i) {
        const std::string one(1, static_cast<char>(i));
        EXPECT_EQ(DeEscapeString(EscapeString(one)), one) << i;
        EXPECT_EQ(DeEscapeString(LowerAscii(EscapeString(one))), LowerAscii(one)) << i;
    }
}

TEST(EscapingEntities, FindMatchesWithCase) {
    const TEscapeList& list = TEscapeList::Instance();
    // Instance returns the same object on every call.
    EXPECT_EQ(&list, &TEscapeList::Instance());
    // Find matches names exactly and with case: "EACUTE", a prefix ("l") or a longer name ("ltx")
    // all give -1, and "apos" is not in the table.
    const std::pair<const char*, int> cases[] = {
        {"Eacute", 201}, {"eacute", 233}, {"EACUTE", -1}, {"lt", 60},      {"yuml", 255},
        {"AElig", 198},  {"aelig", 230},  {"szlig", 223}, {"divide", 247}, {"nbsp", 160},
        {"", -1},        {"apos", -1},    {"ltx", -1},    {"l", -1},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(list.Find(name), code) << name;
}

TEST(EscapingEntities, DecodeEntities) {
    // Only a known name closed by ';' is replaced. Unknown names, a missing ';' and a bare '&'
    // stay as written, and the result is not decoded again.
    const Case cases[] = {
        {"&Eacute;t&eacute;", "\xc9t\xe9"},
        {"a &amp; b", "a & b"},
        {"&nbsp;", "\xa0"},
        {"&unknown; &amp;", "&unknown; &"},
        {"&EACUTE;", "&EACUTE;"},
        {"&amp", "&amp"},
        {"a & b", "a & b"},
        {"AT&T; &lt;", "AT&T; <"},
        {"x & y; &lt;", "x & y; <"},
        {"&lt&gt;", "&lt>"},
        {"&&lt;", "&<"},
        {"&amp;amp;", "&amp;"},
        {"&lt;&gt;&quot;", "<>\""},
        {"&;", "&;"},
        {"", ""},
    };
    const TEscapeList& list = TEscapeList::Instance();
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(list.DecodeEntities(text), expected) << text;
}

}  // namespace
}  // namespace quillon
