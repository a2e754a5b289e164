/*
 * Tests for the scanning helpers and the tokenizer that turns a page, script or style sheet into
 * tag records and parameter records. All positions are 1-based, and a step that runs off the text
 * returns its length plus one. The tests cover single tags and attributes, whole documents whose
 * script and style bodies add ttScript or ttCSS records of found values, and substring helpers.
 * They also cover stream and file input with its errors, plug-in notification after each read,
 * reuse of one parser, oversized tags, the dump format, and a random round trip.
 */
#include "html/FastHTMLParser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ParserTestSupport.h"
#include "foundation/Exceptions.h"
#include "html/HTMLScan.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using testing::TagName;
using testing::Values;

// Each step takes the text and a 1-based start and returns the position of the byte it stopped on.
// For "NAME=NAME2 NAME3>NAME4", ReadParamName from 1 stops at the "=" (5), and from 18 it runs
// past the 22nd byte to 23.
TEST(HTMLScan, StepsStopAtTheirBytesOrAfterTheText) {
    using Step = int (*)(std::string_view, int);
    struct Case {
        Step step;
        const char* text;
        int from;
        int expected;
    };
    // A captureless lambda converts to the Step function pointer, so ReadToChar with a fixed quote
    // fits the same table.
    const Step toQuote = [](std::string_view text, int from) {
        return ReadToChar(text, from, '"');
    };
    // Rows to note: a name may hold "/", so "a/b=c" stops at the "=" (4); ReadSpaces skips the
    // control byte \x01 as well; and a comment ends one past its first ">" (15), not at a "-->".
    const Case cases[] = {
        {ReadParamName, "NAME=NAME2 NAME3>NAME4", 1, 5},
        {ReadParamName, "NAME=NAME2 NAME3>NAME4", 6, 11},
        {ReadParamName, "NAME=NAME2 NAME3>NAME4", 12, 17},
        {ReadParamName, "NAME=NAME2 NAME3>NAME4", 18, 23},
        {ReadParamName, "a/b=c", 1, 4},
        {ReadBareValue, "abc abc>abc", 1, 4},
        {ReadBareValue, "abc abc>abc", 5, 8},
        {ReadBareValue, "abc abc>abc", 9, 12},
        {ReadHTMLTagName, "name name/ name> name", 1, 5},
        {ReadHTMLTagName, "name name/ name> name", 6, 10},
        {ReadHTMLTagName, "name name/ name> name", 12, 16},
        {ReadHTMLTagName, "name name/ name> name", 18, 22},
        {ReadSpaces, "   w   ", 1, 4},
        {ReadSpaces, "   w   ", 5, 8},
        {ReadSpaces, "\t\r\n\x01w", 1, 5},
        {toQuote, "abc\"   ", 1, 4},
        {toQuote, "abc\"   ", 5, 8},
        {ReadHTMLComment, "<!-- comment >  ", 1, 15},
        {ReadHTMLComment, "<!-- no end", 1, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.step(c.text, c.from), c.expected) << c.text << " from " << c.from;
    }
}

// ReadHTMLTag starts at the "<" and returns the position just past the tag, so with the tag at 1
// its Length is that position minus one. In "<//tag>" the second slash makes an empty-named
// ttClosed tag whose text "tag" becomes a parameter. "< \t/a>" skips the white space, so its name
// starts at 5. "<!DOCTYPE html>" keeps the "!" in its 8-byte name.
TEST(FastHTMLParser, ReadHTMLTagRecordsPositionsAndType) {
    struct Case {
        const char* text;
        int returns;
        int length;
        int nameOffset;
        int nameLength;
        int params;
        TTagType type;
    };
    const Case cases[] = {
        {"<tag>  ", 6, 5, 2, 3, 0, ttOpening},
        {"</tag>  ", 7, 6, 3, 3, 0, ttClosing},
        {"<TAG/>  ", 7, 6, 2, 3, 0, ttClosed},
        {"<tagtest p=1>  ", 14, 13, 2, 7, 1, ttOpening},
        {"<tag p=1 q=2 >  ", 15, 14, 2, 3, 2, ttOpening},
        {"<//tag>", 8, 7, 3, 0, 1, ttClosed},
        {"< \t/a>", 7, 6, 5, 1, 0, ttClosing},
        {"<!DOCTYPE html>", 16, 15, 2, 8, 1, ttOpening},
        {"<a href='x", 11, 10, 2, 1, 1, ttOpening},  // left open: runs to the end
        {"<img src=\"a\"/>", 15, 14, 2, 3, 1, ttOpening},
        {"<img src=\"a\" />", 16, 15, 2, 3, 1, ttClosed},
    };
    // A "/" glued to a quoted value leaves the tag ttOpening; only a separate "/" before ">" makes
    // it ttClosed, as the two img rows show.
    for (const Case& c : cases) {
        TFastHTMLParser parser;
        parser.SetText(c.text);
        EXPECT_EQ(parser.ReadHTMLTag(1), c.returns) << c.text;
        ASSERT_EQ(parser.TagCount(), 1) << c.text;
        const TTagData& tag = parser.Tag(0);
        EXPECT_EQ(tag.Offset, 1) << c.text;
        EXPECT_EQ(tag.Length, c.length) << c.text;
        EXPECT_EQ(tag.NameOffset(), c.nameOffset) << c.text;
        EXPECT_EQ(tag.NameLength(), c.nameLength) << c.text;
        EXPECT_EQ(tag.ParamCount(), c.params) << c.text;
        EXPECT_EQ(tag.TagType, c.type) << c.text;
        // A record just read is in state msOld and unchanged.
        EXPECT_EQ(tag.State, msOld) << c.text;
        EXPECT_FALSE(tag.Changed) << c.text;
    }
    TFastHTMLParser parser;
    parser.SetText("<//tag>");
    parser.ReadHTMLTag(1);
    EXPECT_EQ(parser.Tag(0).Param(0).GetName(), "tag");
    EXPECT_EQ(parser.Tag(0).Param(0).Length, 3);
}

// These inputs still advance the position but add no record. "<!-- a > b" ends at its first ">"
// (position 8), so it returns 9. A lone "<" or "<!--" runs to the end.
TEST(FastHTMLParser, ReadHTMLTagMakesNoRecordForCommentsAndEmptyTags) {
    const std::pair<const char*, int> cases[] = {
        {"<", 2},  {"<!", 3},  {"<!-- a > b", 9}, {"<! x>", 6},
        {"<>", 2}, {"</>", 3}, {"</", 3},         {"<!--", 5},
    };
    for (const auto& [text, returns] : cases) {
        TFastHTMLParser parser;
        parser.SetText(text);
        EXPECT_EQ(parser.ReadHTMLTag(1), returns) << text;
        EXPECT_EQ(parser.TagCount(), 0) << text;
    }
}

// ReadHTMLParam stops at the next parameter or the ">", so trailing white space and bytes after a
// closing quote belong to the parameter. In "p='v'junk>" it returns 10, at the ">". ValueOffset -1
// means no value: a bare name, or "=" with nothing after it. "p=>" gives an empty value at 3, and
// "=v x" gives a nameless parameter.
TEST(FastHTMLParser, ReadHTMLParamRecordsNameAndValue) {
    struct Case {
        const char* text;
        int returns;
        int nameLength;
        int valueOffset;
        int valueLength;
        char quote;
    };
    const Case cases[] = {
        {"Param=Value>", 12, 5, 7, 5, 0},
        {"Param=\"Value\" param2=value2", 15, 5, 8, 5, '"'},
        {"Param1 Param2", 8, 6, -1, 0, 0},
        {"Param='s'\" >", 12, 5, 8, 1, '\''},
        {"p=data p2=data", 8, 1, 3, 4, 0},
        {"p = 'v'  q", 10, 1, 6, 1, '\''},
        {"p='v'junk>", 10, 1, 4, 1, '\''},
        {"p=\"open", 8, 1, 4, 4, 0},  // no closing quote: the value runs to the end
        {"p=", 3, 1, -1, 0, 0},
        {"p=  ", 5, 1, -1, 0, 0},
        {"p=>", 3, 1, 3, 0, 0},
        {"=v x", 4, 0, 2, 1, 0},
    };
    // Each case needs a tag record to append to. SetText swaps the text but keeps the "<t>" record
    // read before it.
    for (const Case& c : cases) {
        TFastHTMLParser parser;
        // A tag record to read the attribute into: SetText keeps the records.
        parser.SetText("<t>");
        parser.ReadHTMLTag(1);
        parser.SetText(c.text);
        TTagData& tag = parser.Tag(0);
        EXPECT_EQ(parser.ReadHTMLParam(tag, 1), c.returns) << c.text;
        ASSERT_EQ(tag.ParamCount(), 1) << c.text;
        const TParamData& param = tag.Param(0);
        EXPECT_EQ(param.Offset, 1) << c.text;
        // The parameter spans from its offset up to where reading stopped, so its Length is that
        // position minus one.
        EXPECT_EQ(param.Length, c.returns - 1) << c.text;
        EXPECT_EQ(param.NameLength, c.nameLength) << c.text;
        EXPECT_EQ(param.ValueOffset, c.valueOffset) << c.text;
        EXPECT_EQ(param.ValueLength, c.valueLength) << c.text;
        EXPECT_EQ(param.QuoteChar, c.quote) << c.text;
        EXPECT_EQ(param.State, msOld) << c.text;
    }
}

// Body text of a script or style is not tokenized: "<nontag>" inside a script makes no record, and
// the closing tag matches its name ignoring case ("SCRIPT"). In these cases a ttScript or ttCSS
// record sits between the two tags only where the body yields strings or url() values.
TEST(FastHTMLParser, DocumentsGiveTheirRecords) {
    using namespace std::string_view_literals;  // for the cases that hold NUL bytes
    struct Case {
        std::string_view text;
        std::vector<std::string> names;  // "" for a ttScript or ttCSS record
    };
    const Case cases[] = {
        {"text<tag>text</tag>text", {"tag", "tag"}},
        {"text<script>text<nontag>test</SCRIPT>text", {"script", "SCRIPT"}},
        {"text<style><!-- url(text.txt)--></style>text", {"style", "", "style"}},
        {"<script><!--\"abc'def\\\"ghi\"--></script>", {"script", "", "script"}},
        {"<a><!-- <b> --><c>", {"a", "c"}},
        {"<a><!-x <b>", {"a"}},                  // the comment ends at the first ">"
        {"<script/><b>", {"script", "b"}},       // self-closed: no script body follows
        {"<script>a</script/><b>", {"script"}},  // "</script/>" does not close it
        {"<script>x < / script>y</script>", {"script", "script"}},
        {"<script >if (a<b) x();</script ><i>", {"script", "script", "i"}},
        {"<style>a{}</style foo=1><i>", {"style", "style", "i"}},
        {"<script>a</script\f><i>", {"script", "script", "i"}},
        // Only "</" and the name close a body: white space after the "<", or a
        // byte other than white space, "/" or ">" after the name, makes text.
        {"<script>a< /script><b></script><i>", {"script", "script", "i"}},
        {"<script>a<\0\0/script><b></script><i>"sv, {"script", "script", "i"}},
        {"<style>a</style\0><b></style><i>"sv, {"style", "style", "i"}},
        {"<script>i<\0\0\0\0\0\0/script\x02ocument.write(\"<a hef='*/\");\0\0/script\x03\0\0\0"
         "2\0\0\xfa\xff"
         "4\0\x7fu</script><a href=next>"sv,
         {"script", "", "script", "a"}},
        {"<script>never closed <b>", {"script"}},
        {"", {}},
        {"no tags at all", {}},
    };
    // A fresh parser for each case, so earlier records cannot leak into the names.
    for (const Case& c : cases) {
        TFastHTMLParser parser;
        parser.ReadHTMLString(c.text, dtHTML);
        std::vector<std::string> names;
        for (int i = 0; i < parser.TagCount(); ++i) names.push_back(TagName(parser, parser.Tag(i)));
        EXPECT_EQ(names, c.names) << c.text;
    }
    TFastHTMLParser parser;
    // The value is the string without its quotes; the backslash-escaped quote does not end it, and
    // the other quote kind is kept as text.
    parser.ReadHTMLString("<script><!--\"abc'def\\\"ghi\"--></script>", dtHTML);
    EXPECT_EQ(parser.Tag(1).TagType, ttScript);
    EXPECT_EQ(Values(parser.Tag(1)), std::vector<std::string>{"abc'def\\\"ghi"});
    parser.ReadHTMLString("text<style><!-- url(text.txt)--></style>text", dtHTML);
    EXPECT_EQ(parser.Tag(1).TagType, ttCSS);
    EXPECT_EQ(Values(parser.Tag(1)), std::vector<std::string>{"text.txt"});
}

// What is found in an attribute's value lies within that value, and an open

// string or comment in a body ends at the body's closing tag.

TEST(FastHTMLParser, ExtractStringAndCharsUpTo) {
    // ExtractString takes count bytes from a 1-based start, clipped to the text. From -1 with 3,
    // only position 1 lies inside, giving "a". A start past the end or a count of 0 or less gives
    // "".
    TFastHTMLParser parser;
    parser.SetText("abcdef");
    const std::tuple<int, int, std::string> strings[] = {
        {1, 3, "abc"}, {4, 10, "def"}, {6, 1, "f"},  {7, 1, ""},
        {2, 0, ""},    {3, -1, ""},    {-1, 3, "a"}, {100, 2, ""},
    };
    for (const auto& [start, count, expected] : strings) {
        EXPECT_EQ(parser.ExtractString(start, count), expected) << start << "," << count;
    }
    // ExtractCharsUpTo gives up to count bytes just before the position. (9, 3) covers positions 6
    // to 8, of which only 6 exists, giving "f". Position 1 or less gives "".
    const std::tuple<int, int, std::string> before[] = {
        {1, 3, ""},        {3, 5, "ab"}, {3, 2, "ab"}, {5, 2, "cd"}, {7, 3, "def"},
        {7, 10, "abcdef"}, {9, 3, "f"},  {4, 0, ""},   {-1, 2, ""},
    };
    for (const auto& [position, count, expected] : before) {
        EXPECT_EQ(parser.ExtractCharsUpTo(position, count), expected) << position << "," << count;
    }
}

// A seekable stream is read from its start whatever its current position, so seekg(3) still yields
// all six bytes.
TEST(FastHTMLParser, ReadsStreamsFromTheirStartAndFiles) {
    TFastHTMLParser parser;
    std::istringstream seekable("<a><b>");
    seekable.seekg(3);
    parser.ReadHTMLStream(seekable, dtHTML);
    EXPECT_EQ(parser.Text(), "<a><b>");
    EXPECT_EQ(parser.TagCount(), 2);

    // A stream that cannot seek is read from where it stands.
    struct OneWay : std::streambuf {
        // Only the get area is set, and the base seekoff reports failure, so the parser must read
        // on to end of stream without knowing the size.
        explicit OneWay(std::string text) : text_(std::move(text)) {
            setg(text_.data(), text_.data(), text_.data() + text_.size());
        }
        std::string text_;
    } oneWay(std::string(100'000, 'x') + "<tag>");
    std::istream stream(&oneWay);
    parser.ReadHTMLStream(stream, dtHTML);
    EXPECT_EQ(parser.Length(), 100'005);
    EXPECT_EQ(parser.TagCount(), 1);

    // A file read as dtCSS gives one record whose value is the url() argument.
    testing::TempFolder folder;
    const std::string file = folder.Write("page.css", "url(a.png)");
    parser.ReadHTMLFile(file, dtCSS);
    EXPECT_EQ(Values(parser.Tag(0)), std::vector<std::string>{"a.png"});
    EXPECT_THROW(parser.ReadHTMLFile(folder.Path("missing.html"), dtHTML), EOSError);
}

// A file is read whole whatever the size of the page before it, also one the
// kernel gives a size of 0 (those of /proc).
TEST(FastHTMLParser, ReadsFilesWhole) {
    // Reading a long file and then a short one must not leave bytes of the first behind. An empty
    // file gives length 0 and no records.
    TFastHTMLParser parser;
    testing::TempFolder folder;
    parser.ReadHTMLFile(folder.Write("long.html", std::string(200'000, 'x') + "<a>"), dtHTML);
    EXPECT_EQ(parser.Length(), 200'003);
    EXPECT_EQ(parser.TagCount(), 1);
    parser.ReadHTMLFile(folder.Write("short.html", "<b><c>"), dtHTML);
    EXPECT_EQ(parser.Text(), "<b><c>");
    EXPECT_EQ(parser.TagCount(), 2);
    parser.ReadHTMLFile(folder.Write("empty.html", ""), dtHTML);
    EXPECT_EQ(parser.Length(), 0);
    EXPECT_EQ(parser.TagCount(), 0);
    // A /proc file reports size 0, yet its content must be read.
    parser.ReadHTMLFile("/proc/self/status", dtHTML);
    EXPECT_TRUE(parser.Text().starts_with("Name:")) << parser.Text();
}

// A file that cannot be opened leaves the previous reading as it was.
TEST(FastHTMLParser, FileErrors) {
    // The message quotes the path with the system error text, and ErrorCode keeps the errno.
    TFastHTMLParser parser;
    testing::TempFolder folder;
    parser.ReadHTMLString("<a>", dtHTML);
    const std::string missing = folder.Path("missing.html");
    try {
        parser.ReadHTMLFile(missing, dtHTML);
        ADD_FAILURE() << "no error";
    } catch (const EOSError& error) {
        EXPECT_STREQ(error.what(),
                     ("Cannot open file \"" + missing + "\": No such file or directory").c_str());
        EXPECT_EQ(error.ErrorCode(), ENOENT);
    }
    // The failed read left the earlier "<a>" record in place.
    EXPECT_EQ(parser.TagCount(), 1);
    // Opening a directory also throws, caught here as Exception.
    EXPECT_THROW(parser.ReadHTMLFile(folder.Root(), dtHTML), Exception);
}

// The reported end, 3'000'000'000, is past the largest int (2'147'483'647) that the parser's int
// positions can hold.
TEST(FastHTMLParser, RefusesTextsOfTwoGigabytes) {
    // Claims a size it does not have; the parser must refuse before reading.
    struct Huge : std::streambuf {
        // Only seeking is overridden: seeking to the end reports the claimed size, and no data is
        // ever supplied.
        pos_type seekoff(off_type offset, std::ios::seekdir dir, std::ios::openmode) override {
            position_ = dir == std::ios::end   ? 3'000'000'000 + offset
                        : dir == std::ios::cur ? position_ + offset
                                               : offset;
            return position_;
        }
        pos_type seekpos(pos_type position, std::ios::openmode) override {
            position_ = position;
            return position_;
        }
        std::streamoff position_ = 0;
    } huge;
    std::istream stream(&huge);
    TFastHTMLParser parser;
    EXPECT_THROW(parser.ReadHTMLStream(stream, dtHTML), Exception);
    // The refusal must leave the parser empty.
    EXPECT_EQ(parser.Length(), 0);
}

// Logs "name:tag count" each time the parser reports a finished read to it.
class RecordingPlugIn : public TFastHTMLPlugIn {
public:
    RecordingPlugIn(TFastHTMLParser& parser, std::vector<std::string>& log, std::string name)
        : TFastHTMLPlugIn(parser), log_(log), name_(std::move(name)) {}
    void Parsed(TFastHTMLParser& parser) override {
        log_.push_back(name_ + ":" + std::to_string(parser.TagCount()));
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Construction registers a plug-in with its parser, and the plug-ins hear in registration order.
// AddPlugIn of one already registered does not make it hear twice. A plug-in destroyed in its
// scope ("gone") is no longer called, and RemovePlugIn stops "first".
TEST(FastHTMLParser, PlugInsHearOfEveryRead) {
    std::vector<std::string> log;
    TFastHTMLParser parser;
    RecordingPlugIn first(parser, log, "first");
    { RecordingPlugIn gone(parser, log, "gone"); }
    RecordingPlugIn second(parser, log, "second");
    parser.AddPlugIn(&first);
    parser.ReadHTMLString("<a><b>", dtHTML);
    parser.ReadHTMLString("url(x)", dtCSS);
    EXPECT_EQ(log, (std::vector<std::string>{"first:2", "second:2", "first:1", "second:1"}));
    parser.RemovePlugIn(&first);
    log.clear();
    parser.ReadHTMLString("", dtScript);
    EXPECT_EQ(log, std::vector<std::string>{"second:0"});

    // Destroying the parser clears the plug-in's Parser() to null.
    auto shortLived = std::make_unique<TFastHTMLParser>();
    RecordingPlugIn orphan(*shortLived, log, "orphan");
    EXPECT_EQ(orphan.Parser(), shortLived.get());
    shortLived.reset();
    EXPECT_EQ(orphan.Parser(), nullptr);
}

// A parser keeps its records' storage for the next read: a second read must

// leave nothing of the first behind.

TEST(FastHTMLParser, ReusedParserReadsLikeANewOne) {
    // Edits made after the big read, a changed value and an inserted parameter, must leave no
    // trace once the small page is read. Both Dump and the written text must match a parser that
    // read only the small page.
    const std::string big =
        "<html><body onload=\"init('a')\" style='url(b)'><script>x=\"1\";y='2'</script>"
        "<a href=x name=y title='t' onclick=go(\"z\")>link</a><style>url(c)</style></html>";
    const std::string small = "<p class=x><script>'s'</script>";
    TFastHTMLParser reused;
    reused.ReadHTMLString(big, dtHTML);
    reused.Tag(5).Param(0).SetValue("changed");
    reused.Tag(5).InsertParam(0).SetName("new");
    reused.Tag(3).Param(0).SetValue("changed");
    reused.ReadHTMLString(small, dtHTML);
    TFastHTMLParser fresh;
    fresh.ReadHTMLString(small, dtHTML);
    EXPECT_EQ(reused.Dump(), fresh.Dump());
    EXPECT_EQ(reused.WriteHTMLString(), small);
}

// A tag counts its attributes in a byte; one with more keeps a list of them
// instead, read and edited like any other.
TEST(FastHTMLParser, TagsWithHundredsOfAttributes) {
    // 300 attributes is more than a byte can count, so the list form is used.
    std::string many;
    for (int i = 0; i < 300; ++i) many += " a" + std::to_string(i) + "=v" + std::to_string(i);
    // A closing tag inside a script body with as many attributes is read and
    // dropped again while the body is searched for its end.
    const std::string text = "<p" + many + "><script>'s'</script" + many + "><b x=1>";
    TFastHTMLParser parser;
    parser.ReadHTMLString(text, dtHTML);
    // The records are p, script, the ttScript record for 's', the 300-attribute closing tag, and
    // b.
    ASSERT_EQ(parser.TagCount(), 5);
    TTagData& p = parser.Tag(0);
    ASSERT_EQ(p.ParamCount(), 300);
    EXPECT_EQ(p.Param(253).GetValue(), "v253");
    EXPECT_EQ(p.Param(254).GetValue(), "v254");
    EXPECT_EQ(p.Param(299).GetName(), "a299");
    EXPECT_EQ(Values(parser.Tag(2)), std::vector<std::string>{"s"});
    EXPECT_EQ(parser.Tag(3).ParamCount(), 300);
    EXPECT_EQ(parser.Tag(4).Param(0).GetValue(), "1");
    EXPECT_EQ(parser.WriteHTMLString(), text);

    // Editing in the list form still works: the written text shows the new value of a299 followed
    // by the inserted parameter.
    p.Param(299).SetValue("last");
    p.InsertParam(300).SetName("new");
    EXPECT_EQ(p.ParamCount(), 301);
    const std::string written = parser.WriteHTMLString();
    EXPECT_NE(written.find(" a299=last  new ><script>"), std::string::npos) << written;
}

// The dump begins with the text, uses CRLF line ends, and shows each record with its state, type,
// names, quote characters and subparameters, such as the string "y" found in onclick.
TEST(FastHTMLParser, DumpListsTextAndRecords) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<a href=x onclick='go(\"y\")'>", dtHTML);
    const std::string dump = parser.Dump();
    EXPECT_TRUE(dump.starts_with("BEGINNING DUMP\r\n<a href=x onclick='go(\"y\")'>\r\nTag 0: "))
        << dump;
    EXPECT_TRUE(dump.ends_with("END SUBPARAMS\r\nENDING DUMP\r\n")) << dump;
    for (const char* part : {"Old Opening", "Name \"href\"", "No QuoteChar", "QuoteChar '",
                             "SUBPARAMS\r\n", "Value \"y\""}) {
        EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump;
    }
}

// Arbitrary bytes: the records stay inside the text, the parts of a record

// inside the record, and the document is written back unchanged.

TEST(FastHTMLParser, ArbitraryTextKeepsRecordsInBoundsAndWritesBackUnchanged) {
    // Pieces chosen to form tags, quotes, comments, script and style bodies, url() and @import,
    // plus odd bytes.
    const std::vector<std::string> pieces = {
        "<",        ">",        "\"",      "'",    "=",        " ",      "\t",
        "\n",       "/",        "!",       "-",    "\\",       "a",      "script",
        "style",    "on",       "(",       ")",    "*",        "url(",   "@import ",
        "/*",       "*/",       "<!--",    "-->",  "onclick=", "style=", "</script>",
        "</style>", "<script>", "<style>", "\x01", "\xff"};
    // A fixed seed makes each failing text reproducible.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> size(0, 60);
    TFastHTMLParser parser;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = size(random); n > 0; --n) text += pieces[piece(random)];
        // round % 3 is cast to TDataType, so successive rounds use the first three data type
        // values in turn on the same reused parser.
        const auto type = static_cast<TDataType>(round % 3);
        parser.ReadHTMLString(text, type);
        ASSERT_EQ(parser.WriteHTMLString(), text) << text;
        // end is the first position past the text. Ordinary records must follow one another
        // without overlap, each inside the text.
        const int end = parser.Length() + 1;
        int lastEnd = 1;
        for (int t = 0; t < parser.TagCount(); ++t) {
            const TTagData& tag = parser.Tag(t);
            const bool collection = tag.TagType == ttScript || tag.TagType == ttCSS;
            if (!collection) {
                ASSERT_GE(tag.Offset, lastEnd) << text;
                ASSERT_LE(tag.Offset + tag.Length, end) << text;
                ASSERT_GE(tag.NameOffset(), tag.Offset) << text;
                lastEnd = tag.Offset + tag.Length;
            }
            for (int i = 0; i < tag.ParamCount(); ++i) {
                const TParamData& param = tag.Param(i);
                const int valueEnd = param.ValueOffset + param.ValueLength;
                // Collection records have no span of their own checked; their values must lie
                // after the preceding ordinary tag and inside the text.
                if (collection) {
                    ASSERT_GE(param.ValueOffset, lastEnd) << text;
                    ASSERT_LE(valueEnd, end) << text;
                    continue;
                }
                // A parameter lies after the tag name and inside the tag, and its value after its
                // name and inside the parameter.
                ASSERT_GE(param.Offset, tag.NameOffset() + tag.NameLength()) << text;
                ASSERT_LE(param.Offset + param.Length, tag.Offset + tag.Length) << text;
                if (param.ValueOffset < 0) continue;
                ASSERT_GT(param.ValueOffset, param.Offset + param.NameLength) << text;
                ASSERT_LE(valueEnd, param.Offset + param.Length) << text;
                if (!param.SubParams()) continue;
                // Subparameters found inside a value must lie within that value.
                for (int s = 0; s < param.SubParams()->ParamCount(); ++s) {
                    const TParamData& entry = param.SubParams()->Param(s);
                    ASSERT_GE(entry.ValueOffset, param.ValueOffset) << text;
                    ASSERT_LE(entry.ValueOffset + entry.ValueLength, valueEnd) << text;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quillon
