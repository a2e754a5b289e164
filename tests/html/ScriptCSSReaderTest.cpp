// The readers of script strings and CSS references: <script> and <style>
// bodies, whole scripts and style sheets, event and style attributes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "html/FastHTMLParser.h"

namespace quillon {
namespace {

using testing::ExpectError;
using testing::SubValues;
using testing::TagName;
using testing::Values;

// ReadGenericScript is started at position 1 (positions count from 1) with a terminator type and
// collects quoted strings into one ttScript record.
TEST(FastHTMLParser, ScriptRegionsCollectStrings) {
    struct Case {
        const char* text;
        // type picks what ends the region; returns is the position the call returns; records is
        // the tag count afterwards.
        int type;
        int returns;
        int records;
        std::vector<std::string> strings;
    };
    // Type 0 runs to past "</script>": in the second case the 13 bytes before it put "</script>"
    // at 14, so 14 + 9 = 23. Type 1 runs to the end, returning length + 1, e.g. 12 for 11 bytes.
    // Types 2 and 3 return the position of the ending quote, 7 in both, or 2 in the last case.
    const Case cases[] = {
        {"123\"abc\"xyz", 0, 12, 1, {"abc"}},
        {"123\"ab\\\"c\"xyz</script>abcd", 0, 23, 2, {"ab\\\"c"}},
        {"123<script>xyz</script>abcd", 0, 24, 1, {}},
        {"123<script>xyz<>t<ignore>ext</script>abcd", 0, 38, 1, {}},
        {"a'b'\"c\"", 1, 8, 1, {"b", "c"}},
        {"\"\"", 1, 3, 1, {""}},
        {"\"open", 1, 6, 1, {"open"}},
        // Type 2 (a value in "'"): strings in "\"", a "'" ends the region.
        {"a\"b'\"c'rest\"d\"", 2, 7, 1, {"b'"}},
        // Type 3 (a value in "\""): strings in "'", a "\"" ends the region.
        {"a'b\"'c\"rest'd'", 3, 7, 1, {"b\""}},
        {"x\"y\"", 3, 2, 0, {}},
    };
    for (const Case& c : cases) {
        TFastHTMLParser parser;
        parser.SetText(c.text);
        TTagData* record = nullptr;
        // Records counts "</script>" as a tag of its own, so type 0 gives 2 with a string and 1
        // without.
        EXPECT_EQ(parser.ReadGenericScript(1, c.type, record), c.returns) << c.text;
        EXPECT_EQ(parser.TagCount(), c.records) << c.text;
        // No record is made when no strings are found.
        if (c.strings.empty()) {
            EXPECT_EQ(record, nullptr) << c.text;
        } else {
            ASSERT_NE(record, nullptr) << c.text;
            EXPECT_EQ(record, &parser.Tag(0)) << c.text;
            EXPECT_EQ(record->TagType, ttScript);
            EXPECT_EQ(record->NameID, -1);
            EXPECT_EQ(Values(*record), c.strings) << c.text;
            // String entries have no name part, so their name offset is -1 and length 0.
            EXPECT_EQ(record->Param(0).Offset, -1);
            EXPECT_EQ(record->Param(0).Length, 0);
        }
    }
}

TEST(FastHTMLParser, ScriptDocumentIsOneRegion) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("script \"string\" more \"hello\" goodbye", dtScript);
    ASSERT_EQ(parser.TagCount(), 1);
    EXPECT_EQ(Values(parser.Tag(0)), (std::vector<std::string>{"string", "hello"}));
    // "string" starts at byte 9 counting from 1 ("script " is 7 bytes, then the quote) and is 6
    // bytes long.
    EXPECT_EQ(parser.Tag(0).Param(0).ValueOffset, 9);
    EXPECT_EQ(parser.Tag(0).Param(0).ValueLength, 6);
    // A "<" in a script document is only a byte.
    parser.ReadHTMLString("a = '</script>' + \"<b>\"", dtScript);
    EXPECT_EQ(Values(parser.Tag(0)), (std::vector<std::string>{"</script>", "<b>"}));
}

TEST(FastHTMLParser, StyleSheetsGiveUrlsAndImports) {
    struct Case {
        const char* text;
        std::vector<std::string> urls;
    };
    // url( is matched in any case with spaces, quotes and backslash escapes inside; comments and
    // quoted strings are passed over; "@import" is matched only in lower case and takes a string,
    // url( or parentheses; an open url( or string runs to the end.
    const Case cases[] = {
        {"url(file.txt)", {"file.txt"}},
        {"a () url( \"file\\\".txt\" )gsd\"dfgh\" url(test2.txt)", {"file\".txt", "test2.txt"}},
        {"\"\"url( hello.txt )", {"hello.txt"}},
        {"@import \"hello.txt\"; @import \"b\"", {"hello.txt", "b"}},
        {"/* ( */ url(hello.txt)", {"hello.txt"}},
        {"@import url(hello.css); url(b.txt)", {"hello.css", "b.txt"}},
        {"@import url(\"hello.css\"); url(b.txt)", {"hello.css", "b.txt"}},
        {"@import 'a.css' screen;", {"a.css"}},
        {"url()url(b)", {"", "b"}},
        {"url(  ) x", {""}},
        {"URL(a) Url('b')", {"a", "b"}},
        {"url(a\\)b) url(c)", {"a)b", "c"}},
        {"url(a b )", {"a b"}},
        {"x(url) rl(a) url (b)", {}},
        {"/*/ url(a)", {"a"}},
        {"/* url(a) */url(b)", {"b"}},
        {"/* open url(a)", {}},
        {"'url(a)' \"url(b)\" url(c)", {"c"}},
        {"@IMPORT \"a\"", {}},
        {"@import\n\"a\" url(b)", {"b"}},
        {"@import \"a\nb\" url(c)", {}},  // the "\"" after the line break opens a string
        {"@import (a) url(b)", {"a", "b"}},
        {"@media print { a { background: url(p.png) } }", {"p.png"}},
        {"url(open", {"open"}},
        {"url(\"open", {"open"}},
    };
    for (const Case& c : cases) {
        TFastHTMLParser parser;
        parser.ReadHTMLString(c.text, dtCSS);
        if (c.urls.empty()) {
            // A style sheet with no url gives no record at all.
            EXPECT_EQ(parser.TagCount(), 0) << c.text;
            continue;
        }
        ASSERT_EQ(parser.TagCount(), 1) << c.text;
        EXPECT_EQ(parser.Tag(0).TagType, ttCSS);
        EXPECT_EQ(Values(parser.Tag(0)), c.urls) << c.text;
    }
}

TEST(FastHTMLParser, CSSTerminatorTypesEndTheRegion) {
    struct Case {
        const char* text;
        int start;
        int type;
        int returns;
        std::vector<std::string> urls;
    };
    // Type 4 ends at a space, ">" or "<", but not at a tab or line break, where "url(a)\turl(b)\n"
    // runs to 15, one past its 14 bytes. Types 2 and 3 end at an unquoted "'" or "\"". Type 0 ends
    // after the first "</style>", at 10.
    const Case cases[] = {
        {"url(a) url(b)", 1, 4, 7, {"a"}},
        {"url(a)\turl(b)\n", 1, 4, 15, {"a", "b"}},
        {"url(a)>url(b)", 1, 4, 7, {"a"}},
        {"url(a)<url(b)", 1, 4, 7, {"a"}},
        {"url(a)'url(b)", 1, 2, 7, {"a"}},
        {"\"'\"url(a)'url(b)", 1, 2, 10, {"a"}},
        {"url(a)\"url(b)", 1, 3, 7, {"a"}},
        {"url(a)'url(b)", 1, 3, 14, {"a"}},  // the "'" opens a string left open
        {"url(a)", 2, 1, 7, {}},  // the letters before "(" must lie at or after the start
        {"x</style>url(a)</style>", 1, 0, 10, {}},
    };
    for (const Case& c : cases) {
        TFastHTMLParser parser;
        parser.SetText(c.text);
        TTagData* record = nullptr;
        EXPECT_EQ(parser.ReadGenericCSS(c.start, c.type, record), c.returns) << c.text;
        EXPECT_EQ(record ? Values(*record) : std::vector<std::string>(), c.urls) << c.text;
    }
}

TEST(FastHTMLParser, UnknownTypesRaise) {
    TFastHTMLParser parser;
    parser.SetText("abc");
    TTagData* record = nullptr;
    // Script types above 3, CSS types above 4 and data type 3 raise errors with these messages.
    ExpectError([&] { parser.ReadGenericScript(1, 4, record); },
                "ReadGenericScript: unknown script terminator type");
    ExpectError([&] { parser.ReadGenericCSS(1, 5, record); },
                "ReadGenericCSS: unknown CSS terminator type");
    ExpectError([&] { parser.ReadHTMLString("abc", static_cast<TDataType>(3)); },
                "Unknown Data type for TFastHTMLParser.ReadHTMLStream");
}

TEST(FastHTMLParser, EventAttributesGetTheirStrings) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<tag onclick='abc\"link.html\",\"2\",\"3\"def'>", dtHTML);
    ASSERT_EQ(parser.TagCount(), 1);
    EXPECT_EQ(SubValues(parser, 0, 0), (std::vector<std::string>{"link.html", "2", "3"}));
    // The strings of an event attribute go into a ttScript record hung on the attribute.
    EXPECT_EQ(parser.Tag(0).Param(0).SubParams()->TagType, ttScript);
    // The tag holding the scanned attribute is marked Changed, while the attribute's own state
    // stays msOld.
    EXPECT_TRUE(parser.Tag(0).Changed);
    EXPECT_EQ(parser.Tag(0).Param(0).EffectiveState(), msOld);

    parser.ReadHTMLString(
        "<tag><tag2 value=a onclick='hello\"one\"to\"two\"' b=b><tag3 onvalue='a\"b\"'>", dtHTML);
    // The records for attribute strings hang on their attributes, so the count holds only the
    // three tags.
    ASSERT_EQ(parser.TagCount(), 3);  // the string records are not in the tag list
    // Only the event attribute gets strings; "value" and "b" of the same tag get none.
    EXPECT_EQ(SubValues(parser, 1, 0), std::vector<std::string>());
    EXPECT_EQ(SubValues(parser, 1, 1), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(SubValues(parser, 1, 2), std::vector<std::string>());
    EXPECT_EQ(SubValues(parser, 2, 0), std::vector<std::string>{"b"});
    EXPECT_FALSE(parser.Tag(0).Changed);

    // Event names are recognised in any case; "on" alone is not one.
    parser.ReadHTMLString("<a ONQUILLONTEST='go(\"x\")' on='\"y\"' onx=\"'z'\">", dtHTML);
    EXPECT_EQ(SubValues(parser, 0, 0), std::vector<std::string>{"x"});
    EXPECT_EQ(SubValues(parser, 0, 1), std::vector<std::string>());
    EXPECT_EQ(SubValues(parser, 0, 2), std::vector<std::string>{"z"});
}

TEST(FastHTMLParser, StyleAttributesGetTheirUrls) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"<a style=\"hello\">\"url(test.txt)<img>", {}},
        {"<a style=hello>url(test.txt)</img>", {}},
        {"<a style='hello'>'url(test.txt)</img>", {}},
        {"<b style='text: url(\"x.png\") end'>", {"x.png"}},
        {"<b style=\"background: url('x.png')\">", {"x.png"}},
        {"<b style=background:url(x.png)>", {"x.png"}},
    };
    for (const auto& [text, urls] : cases) {
        TFastHTMLParser parser;
        parser.ReadHTMLString(text, dtHTML);
        EXPECT_EQ(SubValues(parser, 0, 0), urls) << text;
        if (!urls.empty()) {
            EXPECT_EQ(parser.Tag(0).Param(0).SubParams()->TagType, ttCSS);
        }
    }
    TFastHTMLParser parser;
    parser.ReadHTMLString("<a style=\"hello\">\"url(test.txt)<img>", dtHTML);
    // The text after the style value is read as markup again, so "<img>" is still tag 1.
    ASSERT_EQ(parser.TagCount(), 2);
    EXPECT_EQ(TagName(parser, parser.Tag(1)), "img");
}

TEST(FastHTMLParser, ScansStayWithinTheirValueOrBody) {
    TFastHTMLParser parser;
    // An unquoted value ends at a tab, so b and c are not scanned; c is not an event attribute
    // either way.
    parser.ReadHTMLString("<a onclick=go(\"x\")\tb=\"y\" c='\"z\"'>", dtHTML);
    EXPECT_EQ(SubValues(parser, 0, 0), std::vector<std::string>{"x"});
    parser.ReadHTMLString("<a style=url(a)\tb=url(c)\nd=\"url(e)\">", dtHTML);
    EXPECT_EQ(SubValues(parser, 0, 0), std::vector<std::string>{"a"});
    // A string still open at the value's closing quote ends there, giving "x)"; an open url( does
    // the same, giving "x".
    parser.ReadHTMLString("<a onclick=\"go('x)\" href='y'>", dtHTML);
    EXPECT_EQ(SubValues(parser, 0, 0), std::vector<std::string>{"x)"});
    parser.ReadHTMLString("<a style=\"url(x\" href='y)'>", dtHTML);
    EXPECT_EQ(SubValues(parser, 0, 0), std::vector<std::string>{"x"});
    // An unquoted value ends at ">", giving "x".
    parser.ReadHTMLString("<a onclick=go(\"x>", dtHTML);
    EXPECT_EQ(SubValues(parser, 0, 0), std::vector<std::string>{"x"});

    // The apostrophe in "don't" opens a string running to "</script>", so the body record holds
    // "t\n" and the four tags are script, record, closing tag, "<a>".
    parser.ReadHTMLString("<script>// don't\n</script><a href=x>", dtHTML);
    ASSERT_EQ(parser.TagCount(), 4);
    EXPECT_EQ(Values(parser.Tag(1)), std::vector<std::string>{"t\n"});
    EXPECT_EQ(parser.Tag(2).TagType, ttClosing);
    EXPECT_EQ(TagName(parser, parser.Tag(3)), "a");
    // The first "</script>" ends the body even inside an open string, so the string is empty and
    // the text after it is read as markup.
    parser.ReadHTMLString("<script>document.write(\"</script>\")</script><i>", dtHTML);
    ASSERT_EQ(parser.TagCount(), 5);
    EXPECT_EQ(Values(parser.Tag(1)), std::vector<std::string>{""});
    EXPECT_EQ(TagName(parser, parser.Tag(4)), "i");
    // An open comment in a style body ends at "</style>", and the body gives no record, so "<a>"
    // is tag 2 with its own url.
    parser.ReadHTMLString("<style>/* open </style><a style='url(x)'>", dtHTML);
    ASSERT_EQ(parser.TagCount(), 3);
    EXPECT_EQ(TagName(parser, parser.Tag(2)), "a");
    EXPECT_EQ(SubValues(parser, 2, 0), std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace quillon
