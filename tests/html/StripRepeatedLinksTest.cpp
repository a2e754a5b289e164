// A page names the same address many times, with and without fragments, and
// the parser works each address out once per reading and walk: every
// occurrence must still come out as it would on a page of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "StripTestSupport.h"

namespace quillon {
namespace {

using testing::Site;

// Values that share their address with others, that point into the page
// itself, and that cleaning changes.
const char* const kValues[] = {
    "a.html#x",
    "a.html#y",
    "a.html",
    "a.html#",
    "index.html#top",
    "index.html#",
    "index.html",
    "",
    "?q#f",
    "?q",
    "sub/../a.html#z",
    " a.html#w ",
    "a.html#x",
    "//host/a.html#v",
    "http://other/a.html#x",
    "a.html\\#x",
    "https://host/a.html#s",
    "https://host/a.html#t",
};

TEST(StripRepeatedLinks, EachOccurrenceIsRewrittenAndLoggedAsOnAPageOfItsOwn) {
    for (const bool local : {true, false}) {
        for (const bool rewriteHttps : {false, true}) {
            SCOPED_TRACE(std::string(local ? "local" : "remote") +
                         (rewriteHttps ? ", https made http" : ""));
            Site site(local);
            site.parser.RewriteHttps = rewriteHttps;
            std::string page;
            std::string expected;
            testing::EventLogLines alone;
            for (const char* value : kValues) {
                const std::string tag = "<a href=\"" + std::string(value) + "\">";
                page += tag;
                expected += site.Rewrite(tag);
            }
            const std::vector<std::string> expectedLog = alone.Lines();
            testing::EventLogLines together;
            EXPECT_EQ(site.Rewrite(page), expected);
            EXPECT_EQ(together.Lines(), expectedLog);
        }
    }
}

TEST(StripRepeatedLinks, LocalNamesAreAskedOncePerWalk) {
    Site site(true);
    site.parser.ReadText(dtHTML, "<a href=a.html#x><img src=a.html><a href=b.html#y>", 0,
                         testing::kPage, testing::kPageFile);
    site.parser.Walk(pmDiscover);
    EXPECT_TRUE(site.asked.empty());
    site.parser.Walk(pmRewrite);
    const std::vector<std::string> once = {"http://host/a.html", "http://host/b.html"};
    EXPECT_EQ(site.asked, once);

    // A later walk asks again and takes the new answers.
    site.holdsAll = false;
    site.parser.Walk(pmRewrite);
    EXPECT_EQ(site.asked.size(), 4u);
    EXPECT_EQ(
        site.parser.HTMLParser().WriteHTMLString(),
        "<a href=\"http://host/a.html#x\"  quillonwas=\"a.html#x\" ><img "
        "src=\"http://host/a.html\"  quillonwas=\"a.html\" ><a href=\"http://host/b.html#y\"  "
        "quillonwas=\"b.html#y\" >");
}

TEST(StripRepeatedLinks, AnAddressTakenForAbsoluteAlikeIsWrittenTheSameWhenAnsweredAbsolute) {
    struct Case {
        const char* page;
        TDataType type;
        int dialLevel;
        std::vector<std::string> alike;
    };
    const Case cases[] = {
        // Strings that name the local copy as they stand are left as they are.
        {"<script>var a = 'a.js', b = 'sub/b.js';</script>",
         dtHTML,
         0,
         {"http://host/a.js", "http://host/sub/b.js"}},
        {"var a = 'a.js'; var c = '/c.js';", dtScript, 0, {"http://host/a.js"}},
        // The same address in an attribute is written as answered.
        {"<script>var a = 'a.js';</script><img src=a.js>", dtHTML, 0, {}},
        // Made relative, or kept from going on line, a string changes.
        {"<script>var c = '/c.js';</script>", dtHTML, 0, {}},
        {"<script>var a = 'a.js';</script>", dtHTML, 4, {}},
        // A base tag's href is asked about without being kept: nothing is told.
        {"<base href=sub/><script>var a = 'a.js';</script>", dtHTML, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const auto rewrite = [&c](const std::set<std::string>& absolute,
                                  std::vector<std::string>* alike) {
            Site site(true, c.dialLevel);
            site.parser.OnLocalName = [&absolute](TAbstractStripParser& sender,
                                                  const std::string& address, const std::string&,
                                                  std::string& localName, bool& isLocal) {
                isLocal = !absolute.contains(address);
                if (isLocal) localName = sender.ProposedLocalName(address);
            };
            const std::string written = site.Rewrite(c.page, c.type);
            if (alike) *alike = site.parser.AbsoluteAlikeAddresses();
            return written;
        };
        std::vector<std::string> alike;
        const std::string local = rewrite({}, &alike);
        std::sort(alike.begin(), alike.end());
        EXPECT_EQ(alike, c.alike);
        EXPECT_EQ(rewrite({alike.begin(), alike.end()}, nullptr), local);
    }
}

TEST(StripRepeatedLinks, TheBaseDecidesWhatAnAddressResolvesTo) {
    // A base tag's own href resolves against the page, every other address
    // against the base.
    Site site;
    const std::vector<testing::Report> expected = {
        {"http://host/sub/", 1, 0, "/site/sub/", "", "", 7},
        {"http://host/sub/sub/", 1, 0, "/site/sub/sub/", "", "", 7},
    };
    EXPECT_EQ(site.Discover("<base href=sub/><a href=sub/>"), expected);

    // An owner that moves the parser to another page gets addresses of that page.
    std::string newValue;
    bool isLocal = false;
    site.parser.PageAddress = "http://host/one/";
    site.parser.BaseAddress.clear();
    site.parser.ProcessURL("x.html#a", "", ltPage, lkNone, newValue, isLocal);
    EXPECT_EQ(newValue, "http://host/one/x.html#a");
    site.parser.PageAddress = "http://host/two/";
    site.parser.ProcessURL("x.html#a", "", ltPage, lkNone, newValue, isLocal);
    EXPECT_EQ(newValue, "http://host/two/x.html#a");
}

}  // namespace
}  // namespace quillon
