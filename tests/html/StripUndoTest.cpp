// The link-keeping edits, the undo passes, and the round trip: a page
// rewritten again is the page rewritten once.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "StripTestSupport.h"
#include "html/ParseIterator.h"

namespace quillon {
namespace {

using testing::Site;

std::string ReadFixture(const std::string& name) {
    const std::string path = std::string(QUILLON_TEST_DATA) + "/strip/" + name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loads text into the parser and places an iterator on its first attribute
// (or, with script, on the first string inside it).
TParseIterator& FirstAttribute(TFastStripParser& parser, const char* text, bool script = false) {
    parser.HTMLParser().ReadHTMLString(text, dtHTML);
    TParseIterator& iterator = parser.HTMLParser().NewIterator();
    EXPECT_TRUE(iterator.FirstParam());
    if (script) {
        EXPECT_TRUE(iterator.NextParam());
    }
    return iterator;
}

TEST(StripEdits, ReplaceValueKeepsTheOldValueBehind) {
    TFastStripParser parser;
    TParseIterator& iterator = FirstAttribute(parser, "<tag param=value>");
    parser.ReplaceValue(iterator, "newvalue", "newparam", '"');
    const std::string out = parser.HTMLParser().WriteHTMLString();
    EXPECT_EQ(out, "<tag param=\"newvalue\"  newparam=value >");
    EXPECT_EQ(out.size(), 39u);
    EXPECT_EQ(iterator.ParamIdx, 1);  // past the inserted attribute
    EXPECT_FALSE(iterator.NextParam());
}

TEST(StripEdits, RemoveParamDisablesTheAttribute) {
    TFastStripParser parser;
    TParseIterator& iterator = FirstAttribute(parser, "<tag Param='value'>");
    parser.RemoveParam(iterator);
    EXPECT_EQ(parser.HTMLParser().WriteHTMLString(),
              "<tag quillonattrwas=\"Param\"  quillonlinkwas='value' >");
    EXPECT_EQ(iterator.ParamIdx, 1);
}

TEST(StripEdits, DialProtectByLevel) {
    struct Row {
        int level;
        const char* input;
        const char* expected;
    };
    const Row rows[] = {
        {0, "<tag src=http://host/image.jpg>", "<tag src=http://host/image.jpg>"},
        {2, "<tag src=http://host/image.jpg>",
         "<tag quillonattrwas=\"src\"  quillonlinkwas=http://host/image.jpg >"},
        {2, "<tag href=http://host/image.jpg>", "<tag href=http://host/image.jpg>"},
        {3, "<tag href=http://host/image.jpg>", "<tag href=http://host/image.jpg>"},
    };
    for (const Row& row : rows) {
        TFastStripParser parser;
        parser.DialProtection = static_cast<TDialProtection>(row.level);
        TParseIterator& iterator = FirstAttribute(parser, row.input);
        parser.DialProtect(iterator, "http://host/image.jpg");
        EXPECT_EQ(parser.HTMLParser().WriteHTMLString(), row.expected) << row.level;
    }
}

TEST(StripEdits, DialProtectLeavesScriptsAndUnkeptPagesAlone) {
    TFastStripParser parser;
    parser.DialProtection = dpTotal;
    TParseIterator& inScript =
        FirstAttribute(parser, "<tag onclick='go(\"http://host/a.html\")'>", true);
    ASSERT_EQ(inScript.SubParamIdx, 0);
    parser.DialProtect(inScript, "http://host/a.html");
    EXPECT_EQ(parser.HTMLParser().WriteHTMLString(), "<tag onclick='go(\"http://host/a.html\")'>");

    parser.KeepOriginals = false;
    TParseIterator& href = FirstAttribute(parser, "<a href=http://host/a.html>");
    parser.DialProtect(href, "http://host/a.html");
    EXPECT_EQ(parser.HTMLParser().WriteHTMLString(), "<a href=http://host/a.html>");
}

struct UndoCase {
    const char* input;
    const char* expected;
};

const UndoCase kUndoCases[] = {
    {"<img src=test quillonwas=\"http://host/link\" param=value>",
     "<img src=\"http://host/link\" param=value>"},
    {"<tag quillonattrwas=attr quillonlinkwas='value'>", "<tag attr='value' >"},
    {"<tag quillonattrwas=attr onclick='Dial Protect' quillonlinkwas='value'>",
     "<tag attr='value' >"},
    {"<tag quillonlinkwas=value>", "<tag >"},
    {"<tag quillonattrwas=\"integrity\"  quillonlinkwas >", "<tag integrity >"},
    {"<tag img=value quillonlinkwas=\"link\"><tag>", "<tag img=\"link\" ><tag>"},
    {"<tag onclick='go()'>", "<tag onclick='go()'>"},
    {"<a href  quillonwas name=upgrade>", "<a href  name=upgrade>"},
    {"<tag href=\"Dial Protected\"  quillonwas=\"http://host/image.jpg\"  "
     "onclick=\"if(confirm('Marlowe "
     "Pro Dial Protection ...')) {href='http://host/image.jpg'}else{href='javascript:void(0)'}\" >",
     "<tag href=\"http://host/image.jpg\" >"},
    {"<a href=x quillonwas=x\"y>", "<a href='x\"y' >"},
    {"<script>x=\"Dial Protect=http://host/a.html\"; y='Dial Protect'</script>",
     "<script>x=\"http://host/a.html\"; y='Dial Protect'</script>"},
    // The address follows the "=" after the mark, not an earlier one.
    {"<script>s='a = \"Dial Protect=http://host/b.html'</script>",
     "<script>s='http://host/b.html'</script>"},
};

TEST(StripUndo, RestoresThePageAsItWasOnTheWeb) {
    Site site;
    for (const UndoCase& c : kUndoCases) {
        EXPECT_EQ(site.Undo(c.input), c.expected) << c.input;
    }
}

// Pages rewritten a second time (the parse first undoes the first rewrite)
// come out as they did the first time, and the undo alone leaves no marks.
TEST(StripUndo, RewriteUndoRewriteGivesTheSameBytes) {
    const std::string page = ReadFixture("site.html");
    ASSERT_FALSE(page.empty());
    for (const bool local : {true, false}) {
        for (const int level : {0, 2, 4}) {
            SCOPED_TRACE(std::string(local ? "local" : "remote") + ", level " +
                         std::to_string(level));
            Site site(local, level);
            const std::string once = site.Rewrite(page);
            EXPECT_NE(once, page);
            EXPECT_EQ(site.Rewrite(once), once);
            const std::string undone = site.Undo(once);
            EXPECT_EQ(undone.find("quillon"), std::string::npos) << undone;
            EXPECT_EQ(undone.find("Dial Protect"), std::string::npos) << undone;
        }
    }
}

// Pages whose second rewrite once differed from the first.
TEST(StripUndo, RewriteIsStableOnAwkwardPages) {
    struct Row {
        std::string page;
        bool local;
        int dialLevel = 0;
    };
    const Row rows[] = {
        // A value whose quote never closes runs to the end of the page.
        {"<a href=\"x.html>text</a>", true},
        {"<a href=\"x.html>text</a>", false},
        {"<img src='http://host/a.png>", true},
        // A CSS escape inside a style url.
        {"<div style=\"background: url('http:/\\)host/dir/img/tile.png')\">", true},
        {"<style>p { background: url('http:/\\)host/dir/img/tile.png') }</style>", true},
        // A base in another folder: script strings and style urls keep only
        // their rewritten values, relative to the page.
        {"<base href=\"http://host/x/y/\"><script>a = \"t.json\"</script>"
         "<style>p{background:url(t.png)}</style><p style=\"background:url('u.png')\">",
         true},
        // An attribute disabled with an empty value.
        {"<base href=\"\">", true},
        {"<base href=\"\"alert(1)>", true},
        // An attribute with "=" and no value, before the link-keeping one.
        {"<img src=x href=>", true},
        {"<img src=x href= >", true},
        {"<img src=x href=", true},
        {"<img src=x href=\"", true},
        {"<aplet code='", true},
        // A page that already holds a link-keeping attribute of its own, for
        // the page's own folder.
        {"<bdse href=\"http://host/dir/\" quillonwas=\"http://host/dir/\">", true},
        {"<bdse href=\"http://host/dir/\" quillonwas=\"http://host/dir/\">", false},
        // Local paths that hold a quote, in style attributes quoted with it,
        // and in bodies.
        {"<base href=t\"htp://host/dir/\"><p style=\"background:url(img/a.png)\">", true},
        {"<base href=t\"htp://host/dir/\"><script>go('a.js')</script>"
         "<style>p{background:url(b.png)}</style>",
         true},
        {"<base href=t'htp://host/dir/><p style='background:url(\"img/a.png\")'>", true},
        // An older dial-protection mark inside the address after another, and
        // one in a local path.
        {"<script>x='Dial Protect=a Dial Protect=b'</script>", true},
        {"<base href=\"//Dial Protect=\"><script>\"c.gif", true},
        {"<base href=\"//Dial Protect=\"><script>\"c.gif", false, 3},
        // The same from the server's root, which a second rewrite reads
        // against the page.
        {"<base href=\"http://Dial Protect=\"><script>\"/s.js", true},
        {"<base href=\"http://Dial Protect=\"><script>\"/s.js", false, 3},
        // An address with more than two slashes before its server, whose
        // local path began with an empty folder name.
        {"<script>\"http:////t.js", true, 4},
        // A base that names no server, under which a relative address would
        // be one.
        {"<a url=l><base href=http://", false},
        {"<a href=l><base href=\"http://?q\">", false},
        // A local path holding a space, put into an unquoted event attribute
        // (and a style one), which it would end.
        {"<v onl==\"p.mp4><base href=\"a href=/", true, 4},
        {"<base href=\"a b/\"><p style=background:url(c.png)>", true},
        // An address holding both quotes and a ">", which no quoting of the
        // attribute reads back as itself.
        {"<base href=\"'>/\"><t href=l\"", false, 4},
        {"<base href=\"' /\"><a href=l\">", false},
        // An empty link value before an attribute without a name, whose "="
        // the empty keeper written between them would take.
        {"<e href=\"\" =m", true},
        // A link-keeping attribute after an event attribute, which a rewrite
        // never writes: the value stays out of the script.
        {"<f onj\x03quillonwas==\"n.mid", false, 4},
        // An event script made relative to a base holding the mark of an
        // older version's dial protection, which the undo removes an onclick
        // attribute for.
        {"<\" onclick=\"'e.htm\"><base href=\"Dial Protect/", true, 4},
        // An older version's dial-protection string with nothing after its
        // mark, in a value whose quote never closes.
        {"</ ond='\"Dial Protect=", false, 2},
        // Link-keeping attributes of the page's own one after another.
        {"<e quillonwas quillonwas>", true},
        {"<e quillonwas=a quillonwas=b quillonlinkwas=c>", true},
        // A local path whose first folder name is empty.
        {"<style>p{background:url(.//)}</style><script>x=\".//?p\"</script>", true},
        // Control bytes at the ends of a local path and of an address, which a
        // reading trims.
        {"<base href=\"http:\x19/\"><style>@import\"s\"", true},
        {"<base href=\"<\x01#\" src", false, 3},
        // A local path whose first name holds a ":".
        {"<base href=\"http:file:///x\"><p style=\"background:url('img/t.png')\">", true},
        // A disabled attribute's name that is no name, on a page the rewrite
        // never wrote.
        {"<img quillonattrwas=src=\"a.png\">", true},
        {"<applet code=\"G.class\" quillonattrwas=archive=\"g.jar\">", true, 4},
        {"<r quillonattrwas=/href", true, 4},
        // A local path that would end the script or style body it is put in,
        // the rest of it then read as markup.
        {"<base href=\"http://host/</script><img src=/\"><script>a=\"b.png\"</script>", true},
        {"<base href=\"http://host/</STYLE><img src=/\"><style>p{background:url(b.png)}</style>",
         true},
        // An address holding both quotes, kept and dial-protected.
        {"<a href=h\"t'x>", false, 4},
        {"<a href=h\"t'x>", false},
        {"<a href=h\"t'x>", true},
        // A local base: the file addresses written under it name their files
        // when the undo gives the base back.
        {"<base href=\"file:///x/\"><img src=img/a.png>", false},
        {"<base href=file:///\"http://host/\"><img src=img/a.png>", false},
    };
    for (const Row& row : rows) {
        Site site(row.local, row.dialLevel);
        // A page below the site's root, so that relative paths have a folder.
        auto rewrite = [&site](std::string_view text) {
            return site.parser.ParseText(pmRewrite, dtHTML, text, 0, "http://host/dir/page.html",
                                         "/site/dir/page.html");
        };
        const std::string once = rewrite(row.page);
        EXPECT_EQ(rewrite(once), once) << row.page << (row.local ? " (local)" : " (remote)");
    }
}

// Attribute values come back as they were on the web, so the undone page
// has the links of the original. (Script strings and style urls keep their
// rewritten values: there is no place to keep the old ones.)
TEST(StripUndo, UndoGivesBackEveryAttributeLink) {
    const std::string page = ReadFixture("attributes.html");
    ASSERT_FALSE(page.empty());
    for (const bool local : {true, false}) {
        for (const int level : {0, 2, 4}) {
            SCOPED_TRACE(std::string(local ? "local" : "remote") + ", level " +
                         std::to_string(level));
            Site site(local, level);
            const std::string undone = site.Undo(site.Rewrite(page));
            EXPECT_EQ(site.Discover(undone), site.Discover(page));
        }
    }
}

TEST(StripUndo, RemoveMarksOffKeepsEarlierMarks) {
    Site site(true);
    site.parser.RemoveMarks = false;
    const char* page = "<img src=\"image.jpg\"  quillonwas=\"http://host/image.jpg\" >";
    EXPECT_EQ(
        site.Rewrite(page),
        "<img src=\"image.jpg\"  quillonwas=\"image.jpg\" quillonwas=\"http://host/image.jpg\" >");
}

}  // namespace
}  // namespace quillon
