// The address tests of the link parser: what counts as a link, as an
// address, and as an address inside a script string.

#include <gtest/gtest.h>

#include "html/StripParser.h"

namespace quillon {
namespace {

// One parser serves every row, so AllowHTTPS is set before each IsLink call. An empty value and a
// plain relative name count as links, while a bare fragment, mailto in any case and a news address
// do not. https counts only while AllowHTTPS is on.
TEST(StripAddress, IsLink) {
    struct Row {
        const char* value;
        bool allowHttps;
        bool link;
    };
    // "#x:mailto" fails as a bare fragment whatever follows it. A colon after the "#", or a
    // one-letter drive before the colon, makes no scheme. javascript counts as a link here, unlike
    // in HasAddressScheme.
    const Row rows[] = {
        {"", true, true},
        {"page.html", true, true},
        {"#top", true, false},
        {"page.html#top", true, true},
        {"MailTo:me@host", true, false},
        {"nntp://news/group", true, false},
        {"https://secure/", true, true},
        {"HTTPS://secure/", false, false},
        {"#x:mailto", true, false},
        {"a#mailto:x", true, true},  // the ":" comes after the "#"
        {"c:mailto", true, true},    // a drive, not a scheme
        {"javascript:go()", true, true},
    };
    TFastStripParser parser;
    for (const Row& row : rows) {
        parser.AllowHTTPS = row.allowHttps;
        // The value streamed after the check names the failing row, since every row runs inside
        // one test.
        EXPECT_EQ(parser.IsLink(row.value), row.link) << row.value;
    }
}

// IsMailto is static and needs both the colon and the prefix at the very start of the value; case
// is ignored.
TEST(StripAddress, IsMailto) {
    EXPECT_TRUE(TAbstractStripParser::IsMailto("MAILTO:me@host"));
    EXPECT_TRUE(TAbstractStripParser::IsMailto("mailto:"));
    EXPECT_FALSE(TAbstractStripParser::IsMailto("mailto"));
    EXPECT_FALSE(TAbstractStripParser::IsMailto("x.html?mailto:me"));
}

TEST(StripAddress, HasAddressScheme) {
    struct Row {
        const char* value;
        bool address;
    };
    // A colon after a slash or "?", or after a drive letter, still leaves a value an address.
    // javascript is refused even behind leading space or with a tab inside the word.
    const Row rows[] = {
        {"page.html", true},
        {"/a/b:c", true},
        {"c:/site/a.html", true},
        {"HTTP://host/", true},
        {"https://host/", true},
        {"file:///c:/a", true},
        {"?q=a:b", true},
        {"a.html?x=y:z", true},
        {"javascript:go()", false},
        {" JavaScript:go()", false},
        {"java\tscript:go()", false},
        {"data:image/png,", false},
        {"tel:+1", false},
        {"mailto:me@host", false},
        {"ftp://host/", false},
    };
    TFastStripParser parser;
    for (const Row& row : rows) {
        EXPECT_EQ(parser.HasAddressScheme(row.value), row.address) << row.value;
    }
    parser.AllowHTTPS = false;
    EXPECT_FALSE(parser.HasAddressScheme("https://host/"));
}

TEST(StripAddress, LooksLikeURL) {
    struct Row {
        const char* text;
        bool url;
    };
    // An explicit scheme is enough even with a space in the path. Without one, prose, numbers,
    // dotted names such as xml.dom and regular-expression fragments are refused, while file names,
    // paths under a folder and a query after a name pass.
    const Row rows[] = {
        {"http://host", true},
        {"HTTPS://host", true},
        {"file:///c:/a", true},
        {"http://host/a b", true},  // an explicit scheme is enough
        {"a.js", true},
        {"dir/page.html", true},
        {"movie.mpeg", true},
        {"long.extension", false},
        {"a.b/c", false},
        {"c:\\dir.x\\file", false},
        {"page.php?id=1", true},
        {"?id=1", false},
        {"search?q", true},
        {"say 'a.js'", false},
        {"a\"b.js", false},
        {"Done. OK", false},
        {"Are you sure?", false},
        {"What?", false},
        {"0.75", false},
        {"v1.x2", false},
        // Names and patterns that scripts and search indexes are full of.
        {"xml.dom", false},
        {"div.body", false},
        {"0.2em", false},
        {".html", false},
        {"about.rst", false},
        {"(?:", false},
        {"^(?:([+-])=|)(", false},
        {"a[href$=.png]", false},
        {"_static/logo.png", true},
        {"data.json?v=2", true},
        {"page.aspx", true},
        {"fonts/a.woff", true},
    };
    TFastStripParser parser;
    for (const Row& row : rows) {
        EXPECT_EQ(parser.LooksLikeURL(row.text), row.url) << row.text;
    }
    parser.AllowHTTPS = false;
    EXPECT_FALSE(parser.LooksLikeURL("https://host"));
}

}  // namespace
}  // namespace quillon
