/*
 * Checks that the HTML parser writes its input back byte for byte, changed only by the edits made
 * through tag and parameter accessors. Each case reads a text as HTML, script or CSS, applies its
 * edit lambda and compares both the string writer and the stream writer against the exact expected
 * text. Further tests cover writing through a file descriptor, the values and modification states
 * the accessors report, the escaping of CSS urls in both directions, and the errors thrown for
 * states the writer refuses. The helpers P and Sub address parameters by tag and parameter index
 * as the parser numbers them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <string>

#include "ParserTestSupport.h"
#include "foundation/Exceptions.h"
#include "html/FastHTMLParser.h"
#include "html/Identifiers.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using Edit = std::function<void(TFastHTMLParser&)>;

// Tags are counted without the text between them, so in kTagText tag 0 is "<tag ...>". A script or
// style body counts as its own tag after its opening tag, with its strings or urls as parameters.
TParamData& P(TFastHTMLParser& parser, int tag, int param) {
    return parser.Tag(tag).Param(param);
}

// Entry index of the strings or urls inside attribute param of tag.
TParamData& Sub(TFastHTMLParser& parser, int tag, int param, int index) {
    // Setting a value on one of these entries marks the sub-list Changed and the outer parameter
    // modified, as ValuesAndStates checks.
    return P(parser, tag, param).SubParams()->Param(index);
}

// One writer case: a name for failure messages, the input, the data type it is read as, the edit
// made after reading, and the exact expected output.
struct Case {
    const char* name;
    const char* text;
    TDataType type;
    Edit edit;
    const char* expected;
};

// Tag 0 here has the unquoted "data" as parameter 0 and the double-quoted "value" as parameter 1.
const char* const kTagText = "My test <tag data=hello value=\"test\">more</tag>the end";

// Expected texts are byte-exact, spaces included. A deleted parameter takes its text up to the
// next parameter with it, so deleting "data" removes "data=hello " while deleting the last one
// leaves "hello " with its space. Inserted parameters get a space on each side, so where they meet
// existing white space it doubles.
const Case kCases[] = {
    {"unchanged page", kTagText, dtHTML, [](TFastHTMLParser&) {}, kTagText},
    {"unchanged script", "<script>abc\"def\"ghi\"jkl\"m</script>xyz", dtHTML,
     [](TFastHTMLParser&) {}, "<script>abc\"def\"ghi\"jkl\"m</script>xyz"},
    {"delete first", kTagText, dtHTML, [](TFastHTMLParser& p) { P(p, 0, 0).Delete(); },
     "My test <tag value=\"test\">more</tag>the end"},
    {"delete last", kTagText, dtHTML, [](TFastHTMLParser& p) { P(p, 0, 1).Delete(); },
     "My test <tag data=hello >more</tag>the end"},
    {"insert first", kTagText, dtHTML,
     [](TFastHTMLParser& p) {
         // With a quote set, the new value is written inside that quote: new='test'.
         TParamData& added = p.Tag(0).InsertParam(0);
         added.SetName("new");
         added.SetQuote('\'');
         added.SetValue("test");
     },
     "My test <tag new='test'  data=hello value=\"test\">more</tag>the end"},
    {"insert before", "<tag param=value>", dtHTML,
     [](TFastHTMLParser& p) {
         // With no quote set, the value is written bare: new=blah.
         TParamData& added = p.Tag(0).InsertParam(0);
         added.SetName("new");
         added.SetValue("blah");
     },
     "<tag new=blah  param=value>"},
    {"insert after", "<tag param=value>", dtHTML,
     [](TFastHTMLParser& p) {
         // An index equal to the parameter count appends after the last one, while an index past
         // it throws (see ValuesAndStates). The value is copied from the existing parameter,
         // giving new=value.
         TParamData& added = p.Tag(0).InsertParam(1);
         added.SetName("new");
         added.SetValue(P(p, 0, 0).GetValue());
     },
     "<tag param=value new=value >"},
    {"insert without value", "<a href name=x>", dtHTML,
     [](TFastHTMLParser& p) { p.Tag(0).InsertParam(1).SetName("quillonwas"); },
     "<a href  quillonwas name=x>"},
    {"insert twice at one place", "<a b=c>", dtHTML,
     [](TFastHTMLParser& p) {
         // The second insertion at index 1 is written before the first, giving " second  first ".
         p.Tag(0).InsertParam(1).SetName("first");
         p.Tag(0).InsertParam(1).SetName("second");
     },
     "<a b=c second  first >"},
    {"insert by identifier", "<a b=c>", dtHTML,
     [](TFastHTMLParser& p) {
         TParamData& added = p.Tag(0).InsertParam(1);
         // A name given as a registered identifier number is written the same as one given as
         // text.
         added.SetNameID(ParseFactory().Identifiers().Register("quillonwas"));
         added.SetValue("v");
     },
     "<a b=c quillonwas=v >"},
    // Written after a parameter with "=" and no value, a new one would be
    // read back as that parameter's value.
    {"insert after = without value", "<a b=c x=>", dtHTML,
     [](TFastHTMLParser& p) { p.Tag(0).InsertParam(2).SetName("quillonwas"); },
     "<a b=c x=\"\" quillonwas >"},
    {"insert after = and a space without value", "<a x= >", dtHTML,
     [](TFastHTMLParser& p) {
         // The space read after "=" stays in place and the empty "" is written after it, before
         // the new parameter.
         TParamData& added = p.Tag(0).InsertParam(1);
         added.SetName("k");
         added.SetValue("v");
     },
     "<a x= \"\" k=v >"},
    {"insert after = at the end of the text", "<a x=", dtHTML,
     [](TFastHTMLParser& p) { p.Tag(0).InsertParam(1).SetName("k"); }, "<a x=\"\" k "},
    {"insert after a quote open at the end of the text", "<a x=\"", dtHTML,
     [](TFastHTMLParser& p) { p.Tag(0).InsertParam(1).SetName("k"); }, "<a x=\"\" k "},
    {"insert after a quote open at the end of the text, new name", "<a x='", dtHTML,
     [](TFastHTMLParser& p) {
         // Renaming the parameter whose quote is left open keeps that quote and closes it on an
         // empty value: y=''.
         P(p, 0, 0).SetName("y");
         p.Tag(0).InsertParam(1).SetName("k");
     },
     "<a y='' k "},
    {"new name, then insert after = without value", "<a x=>", dtHTML,
     [](TFastHTMLParser& p) {
         // A renamed parameter with "=" and no value gets an empty double-quoted value, so "k" is
         // not read back as its value.
         P(p, 0, 0).SetName("y");
         p.Tag(0).InsertParam(1).SetName("k");
     },
     "<a y=\"\" k >"},
    {"= without value, nothing after it", "<a b=c x=>", dtHTML,
     [](TFastHTMLParser& p) {
         // The inserted parameter is deleted before writing, so nothing follows "x=" and no empty
         // value is filled in there. Only the change to b is written.
         P(p, 0, 0).SetValue("d");
         TParamData& added = p.Tag(0).InsertParam(2);
         added.SetName("k");
         added.Delete();
     },
     "<a b=d x=>"},
    {"inserted then deleted", "<a b=c>", dtHTML,
     [](TFastHTMLParser& p) {
         // A parameter inserted and deleted again leaves the text exactly as read.
         TParamData& added = p.Tag(0).InsertParam(0);
         added.SetName("x");
         added.SetValue("y");
         added.Delete();
     },
     "<a b=c>"},
    {"new name and new value", kTagText, dtHTML,
     [](TFastHTMLParser& p) {
         // A new name keeps the old value bytes, and a new value keeps the old quote character.
         P(p, 0, 0).SetName("newname");
         P(p, 0, 1).SetValue("newvalue");
     },
     "My test <tag newname=hello value=\"newvalue\" >more</tag>the end"},
    {"name, value and quote by fields", kTagText, dtHTML,
     [](TFastHTMLParser& p) {
         // Sets the change fields directly and marks the state by hand. The next case shows that
         // the accessors give the same text.
         TParamData& data = P(p, 0, 0);
         data.Changes().NewName = "newname";
         data.Changes().NewValue = "newvalue";
         data.Changes().NewQuoteChar = '"';
         data.SetState(msModified);
     },
     "My test <tag newname=\"newvalue\" value=\"test\">more</tag>the end"},
    {"name, value and quote by accessors", kTagText, dtHTML,
     [](TFastHTMLParser& p) {
         P(p, 0, 0).SetName("newname");
         P(p, 0, 0).SetValue("newvalue");
         P(p, 0, 0).SetQuote('"');
     },
     "My test <tag newname=\"newvalue\" value=\"test\">more</tag>the end"},
    {"new name keeps the quotes", "<a x=\"v\" y='w'>", dtHTML,
     [](TFastHTMLParser& p) {
         P(p, 0, 0).SetName("b");
         P(p, 0, 1).SetNameID(ParseFactory().Identifiers().Register("c"));
     },
     "<a b=\"v\" c='w'>"},
    {"modified but unchanged", "<a x=\"v\"  y='w' z=u >", dtHTML,
     [](TFastHTMLParser& p) {
         // None of these alters the output. A quote alone is not written, an empty new value
         // leaves the old value in place, and a state set by hand without a new name or value
         // rewrites nothing.
         P(p, 0, 0).SetQuote(0);
         P(p, 0, 1).SetValue("");
         P(p, 0, 2).SetState(msModified);
     },
     "<a x=\"v\"  y='w' z=u >"},
    {"new quote alone is not written", "<a x=v>", dtHTML,
     [](TFastHTMLParser& p) { P(p, 0, 0).SetQuote('"'); }, "<a x=v>"},
    {"new quote with new value", "<a x='v'>", dtHTML,
     [](TFastHTMLParser& p) {
         // A new quote is used once the value is rewritten as well, turning x='v' into x="w".
         P(p, 0, 0).SetQuote('"');
         P(p, 0, 0).SetValue("w");
     },
     "<a x=\"w\" >"},
    {"new name for a parameter without value", "<a href name=x><a href>", dtHTML,
     [](TFastHTMLParser& p) {
         // Both tags rename a valueless "href". Only the second, which is last in its tag, is
         // followed by an added space.
         P(p, 0, 0).SetName("h");
         P(p, 1, 0).SetName("h");
     },
     "<a h name=x><a h >"},
    {"value for a parameter without value", "<a href  name=x><a href>", dtHTML,
     [](TFastHTMLParser& p) {
         // A value given to a valueless parameter is written after its name. On the second tag the
         // quote set alongside it applies.
         P(p, 0, 0).SetValue("v");
         P(p, 1, 0).SetValue("w");
         P(p, 1, 0).SetQuote('"');
     },
     "<a href=v name=x><a href=\"w\" >"},
    {"new value in place of a quote left open", "<a x=y href=\"v>t</a>", dtHTML,
     [](TFastHTMLParser& p) {
         // The value read here runs from the open quote to the end of the text, so the new value
         // replaces all of it and the new quote closes it.
         P(p, 0, 1).SetValue("w>t</a>");
         P(p, 0, 1).SetQuote('"');
     },
     "<a x=y href=\"w>t</a>\" "},
    {"string changed after a quote left open", "<a onclick='go(\"x\")>", dtHTML,
     [](TFastHTMLParser& p) { Sub(p, 0, 0, 0).SetValue("y"); }, "<a onclick='go(\"y\")> "},
    {"string changed and new name after a quote left open", "<a onclick='go(\"x\")>", dtHTML,
     [](TFastHTMLParser& p) {
         // The string change inside the value and the rename of the attribute are both written,
         // and the open quote stays as read.
         Sub(p, 0, 0, 0).SetValue("y");
         P(p, 0, 0).SetName("onmouseover");
     },
     "<a onmouseover='go(\"y\")> "},
    {"name and value for a parameter without value", "<a href name=x>", dtHTML,
     [](TFastHTMLParser& p) {
         // A valueless parameter given both a new name and a value becomes src=v.
         P(p, 0, 0).SetName("src");
         P(p, 0, 0).SetValue("v");
     },
     "<a src=v name=x>"},
    {"script string in page", "<script>abc\"def\"ghi\"jkl\"m</script>xyz", dtHTML,
     [](TFastHTMLParser& p) { P(p, 1, 0).SetValue("changed"); },
     "<script>abc\"changed\"ghi\"jkl\"m</script>xyz"},
    {"script document", "script \"string\" more \"hello\" goodbye", dtScript,
     [](TFastHTMLParser& p) { P(p, 0, 0).SetValue("new"); },
     "script \"new\" more \"hello\" goodbye"},
    {"script strings emptied are kept", "a='x';b='y'", dtScript,
     [](TFastHTMLParser& p) {
         // In a script an emptied string and a deleted string both keep their original text, so
         // the output equals the input.
         P(p, 0, 0).SetValue("");
         P(p, 0, 1).Delete();
     },
     "a='x';b='y'"},
    {"event string, double quotes", "<tag onclick=\"text'string'more\">", dtHTML,
     [](TFastHTMLParser& p) { Sub(p, 0, 0, 0).SetValue("new"); },
     "<tag onclick=\"text'new'more\" >"},
    {"event string, single quotes", "<tag onclick='abc\"link.html\",\"2\",\"3\"def'>", dtHTML,
     [](TFastHTMLParser& p) { Sub(p, 0, 0, 1).SetValue("new.html"); },
     "<tag onclick='abc\"link.html\",\"new.html\",\"3\"def' >"},
    {"event string, no quotes", "<a onclick=go(\"x\")\tb>", dtHTML,
     [](TFastHTMLParser& p) { Sub(p, 0, 0, 0).SetValue("new"); }, "<a onclick=go(\"new\") b>"},
    {"event string and new name", "<a onclick=\"go('x')\">", dtHTML,
     [](TFastHTMLParser& p) {
         // The rename of the attribute and the edit of its inner string are combined in one
         // rewritten parameter.
         Sub(p, 0, 0, 0).SetValue("y");
         P(p, 0, 0).SetName("onmouseover");
     },
     "<a onmouseover=\"go('y')\" >"},
    {"event string cut at the value's end", "<a onclick=\"go('x)\" href='y'>", dtHTML,
     [](TFastHTMLParser& p) { Sub(p, 0, 0, 0).SetValue("z"); }, "<a onclick=\"go('z\" href='y'>"},
    {"new value replaces the strings", "<a onclick=\"go('x')\">", dtHTML,
     [](TFastHTMLParser& p) {
         // A new value for the whole attribute discards the earlier edit of a string inside it.
         Sub(p, 0, 0, 0).SetValue("y");
         P(p, 0, 0).SetValue("alert()");
     },
     "<a onclick=\"alert()\" >"},
    {"deleted stays deleted", "<a onclick=\"go('x')\" href=y><b onclick='z(\"w\")'>", dtHTML,
     [](TFastHTMLParser& p) {
         // A deleted attribute stays out of the output whether its inner string was changed before
         // the deletion or after it.
         Sub(p, 0, 0, 0).SetValue("changed");
         P(p, 0, 0).Delete();
         P(p, 1, 0).Delete();
         Sub(p, 1, 0, 0).SetValue("changed");
     },
     "<a href=y><b >"},
    {"style url", "<body style='text: url(\"http://host/script.html\") end'>", dtHTML,
     [](TFastHTMLParser& p) { Sub(p, 0, 0, 0).SetValue("script.html"); },
     "<body style='text: url(\"script.html\") end' >"},
    {"style body urls", "<style>a { background: url(\"x\") } b { x: url(y) }</style>", dtHTML,
     [](TFastHTMLParser& p) {
         P(p, 1, 0).SetValue("1.png");
         P(p, 1, 1).SetValue("a b.png");
     },
     "<style>a { background: url(\"1.png\") } b { x: url(a\\ b.png) }</style>"},
    {"style sheet import", "@import 'a.css';\nb{background:url( c.png )}", dtCSS,
     [](TFastHTMLParser& p) {
         // Read as CSS, the @import string is parameter 0 and the url is parameter 1. The
         // parentheses in the bare url value are escaped, and the spaces inside url( ... ) stay as
         // read.
         P(p, 0, 0).SetValue("local/a.css");
         P(p, 0, 1).SetValue("d(1).png");
     },
     "@import 'local/a.css';\nb{background:url( d\\(1\\).png )}"},
    {"every kind at once",
     "<html><a href=x onclick='go(\"y\")' style=\"url(z)\">t</a><script>'s'</script>", dtHTML,
     [](TFastHTMLParser& p) {
         // The tags are numbered <html> 0, <a> 1, </a> 2, <script> 3 and the script body 4, so one
         // case edits a plain value, an event string, a style url, a script string and an
         // insertion together.
         P(p, 1, 0).SetValue("X");
         Sub(p, 1, 1, 0).SetValue("Y");
         Sub(p, 1, 2, 0).SetValue("Z");
         P(p, 4, 0).SetValue("S");
         p.Tag(1).InsertParam(3).SetName("k");
     },
     "<html><a href=X onclick='go(\"Y\")' style=\"url(Z)\"  k >t</a><script>'S'</script>"},
};

// Each case gets a fresh parser, so no edit carries over into the next case.
TEST(HTMLWriter, WritesExactlyTheChanges) {
    for (const Case& c : kCases) {
        TFastHTMLParser parser;
        parser.ReadHTMLString(c.text, c.type);
        c.edit(parser);
        EXPECT_EQ(parser.WriteHTMLString(), c.expected) << c.name;
        // The stream writer must produce the same bytes as the string writer.
        std::ostringstream stream;
        parser.WriteHTMLStream(stream);
        EXPECT_EQ(stream.str(), c.expected) << c.name;
    }
}

// A file gets the bytes written to memory, from runs smaller and larger than
// the writer's buffer alike; a descriptor that refuses writes gives its error.
TEST(HTMLWriter, WritesFilesAsStrings) {
    std::string page;
    // 20,000 tags of ten bytes each come before the long text runs.
    for (int i = 0; i < 20'000; ++i) page += "<a href=x>";
    // Runs of 100,000 and 70,000 bytes sit around one more tag, giving 20,001 tags in all.
    page += std::string(100'000, 't') + "<a href=x>" + std::string(70'000, 'u');
    TFastHTMLParser parser;
    parser.ReadHTMLString(page, dtHTML);
    // Every third tag, 0, 3, ..., 19,998, is changed: 6,667 tags.
    for (int i = 0; i < parser.TagCount(); i += 3) P(parser, i, 0).SetValue("yy");
    // The last tag, 20,000, is not a multiple of 3, so it makes 6,668 changes, each adding 2
    // bytes.
    P(parser, parser.TagCount() - 1, 0).SetValue("zz");

    testing::TempFolder folder;
    const std::string path = folder.Path("page.html");
    // Writes through a plain POSIX descriptor. WriteHTMLFile returns 0 on success, not a byte
    // count.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(parser.WriteHTMLFile(fd), 0);
    ::close(fd);
    // The file must hold exactly what the string writer gives.
    const std::string written = folder.Read("page.html");
    EXPECT_EQ(written.size(), page.size() + 2 * 6'668);  // "x" became "yy "
    EXPECT_EQ(written, parser.WriteHTMLString());

    // A descriptor opened read-only refuses writes, and the errno value EBADF comes back as the
    // return value rather than as an exception.
    const int readOnly = ::open(path.c_str(), O_RDONLY);
    EXPECT_EQ(parser.WriteHTMLFile(readOnly), EBADF);
    ::close(readOnly);
}

TEST(HTMLWriter, ValuesAndStates) {
    TFastHTMLParser parser;
    // "y" has no value, and the trailing "url(q)" is plain page text, not a tag.
    parser.ReadHTMLString("<a x=1 y><b onclick='go(\"s\")'>url(q)", dtHTML);
    TParamData& x = P(parser, 0, 0);
    EXPECT_EQ(x.GetValue(), "1");
    // A parameter without a value reports an empty string.
    EXPECT_EQ(P(parser, 0, 1).GetValue(), "");
    // Name comparison ignores case but needs the whole name, so "xx" does not match "x".
    EXPECT_TRUE(x.NameEquals("X"));
    EXPECT_FALSE(x.NameEquals("xx"));
    EXPECT_TRUE(parser.Tag(0).NameEquals("A"));
    // Before a new name ID is set, the effective ID is the one read. After SetNameID it is the new
    // one.
    EXPECT_EQ(x.EffectiveNameID(), x.NameID);
    x.SetNameID(P(parser, 0, 1).NameID);
    EXPECT_EQ(x.EffectiveNameID(), P(parser, 0, 1).NameID);
    EXPECT_EQ(x.GetName(), ParseFactory().Identifiers().Name(x.NameID));
    // An unquoted value reports quote 0 until a quote is set.
    EXPECT_EQ(x.GetQuote(), 0);
    x.SetQuote('\'');
    EXPECT_EQ(x.GetQuote(), '\'');

    // An inserted parameter reports msNew, and setting msModified on it does not change that.
    TParamData& added = parser.Tag(0).InsertParam(2);
    EXPECT_EQ(added.EffectiveState(), msNew);
    added.SetState(msModified);
    EXPECT_EQ(added.EffectiveState(), msNew);  // an inserted parameter stays inserted

    // An event attribute starts unchanged. Editing one of its strings sets the sub-list's Changed
    // flag and makes the attribute msModified, and deleting it then gives msDeleted.
    TParamData& onclick = P(parser, 1, 0);
    EXPECT_FALSE(onclick.SubParams()->Changed);
    EXPECT_EQ(onclick.EffectiveState(), msOld);
    onclick.SubParams()->Param(0).SetValue("t");
    EXPECT_TRUE(onclick.SubParams()->Changed);
    EXPECT_EQ(onclick.EffectiveState(), msModified);
    onclick.Delete();
    EXPECT_EQ(onclick.EffectiveState(), msDeleted);

    TFastHTMLParser css;
    // In CSS, the backslash-escaped quote inside the url is read back as a plain quote.
    css.ReadHTMLString("url(file\\\".txt)", dtCSS);
    TParamData& url = P(css, 0, 0);
    EXPECT_EQ(url.GetValue(), "file\".txt");
    // The new value is kept escaped for writing, while GetValue returns it plain.
    url.SetValue("a b");
    EXPECT_EQ(url.NewValue(), "a\\ b");
    EXPECT_EQ(url.GetValue(), "a b");
    // Index 5 lies past the single parameter's end, so InsertParam throws.
    EXPECT_THROW(css.Tag(0).InsertParam(5), std::out_of_range);
}

TEST(HTMLWriter, CSSUrlEscaping) {
    const std::pair<const char*, const char*> quoted[] = {
        {"a(b)", "a\\(b\\)"},
        {"a(b)cde", "a\\(b\\)cde"},
        {"x y\t\"'\n,z", "x\\ y\\\t\\22\\27\\\n\\,z"},
        // Quotes by their code, so that the url ends no attribute around it;
        // six digits where a hex digit follows.
        {"t\"htp:/a'z", "t\\22htp:/a\\27z"},
        {"a\"1'F", "a\\0000221\\000027F"},
        // "</" would end a style element.
        {"a</style>/", "a<\\/style>/"},
        {"", ""},
    };
    // Each pair must escape to the listed text and unescape back to the plain one.
    for (const auto& [plain, escaped] : quoted) {
        EXPECT_EQ(QuoteCSSURL(plain), escaped) << plain;
        EXPECT_EQ(UnquoteCSSURL(escaped), plain) << escaped;
    }
    // Escapes as pages write them.
    const std::pair<const char*, const char*> read[] = {
        {"a\\\\b", "a\\b"},
        {"end\\", "end\\"},
        {"\\x\\", "x\\"},
        {"\\22 a\\22  b", "\"a\" b"},        // one white space ends the escape
        {"\\31\r\n.png", "1.png"},           // a CR LF counts as one
        {"\\0000311", "11"},                 // at most six digits
        {"\\E9t\\E9", "\xC3\xA9t\xC3\xA9"},  // UTF-8
        {"\\1F600", "\xF0\x9F\x98\x80"},
        {"\\0\\D800\\110000", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // These escapes are only read, since the writer produces other forms of them.
    for (const auto& [escaped, plain] : read) {
        EXPECT_EQ(UnquoteCSSURL(escaped), plain) << escaped;
    }
}

// Each step puts a field into a state the writer cannot write and checks the message thrown by
// WriteHTMLString, then restores it before the next step.
TEST(HTMLWriter, RefusesStatesItCannotWrite) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<a x=1><b y=2>", dtHTML);
    auto write = [&] { parser.WriteHTMLString(); };
    // A tag state other than msOld is refused when the tag is written.
    parser.Tag(0).State = msModified;
    parser.Tag(0).Changed = true;
    testing::ExpectError(
        write, "TFastHTMLParser.WriteHTMLTag: We can only handle tags which are State=msOld");
    parser.Tag(0).State = msOld;
    // A state value the writer does not handle is refused with "Unknown State".
    P(parser, 0, 0).State = static_cast<TModState>(7);
    testing::ExpectError(write, "TFastHTMLParser.WriteHTMLParam: Unknown State");
    P(parser, 0, 0).State = msOld;
    // The second tag gets a tag type the writer does not handle, with Changed set so that the tag
    // is written by type.
    parser.Tag(1).TagType = static_cast<TTagType>(9);
    parser.Tag(1).Changed = true;
    testing::ExpectError(write, "TFastHTMLParser.WriteHTMLTag: Unkown tag type");
}

}  // namespace
}  // namespace quillon
