/*
 * Checks that PerformWebAction, given a form filler built from a stored request, finds the
 * matching form on a parsed page and reports its filled-in submission through the parser's OnLink
 * callback. Each test builds a filler with SetFromRequest, runs the fixed search page or a page
 * without forms through Perform, and compares the reported address, post data and link flags.
 */
#include "engine/WebActionPerform.h"

#include <gtest/gtest.h>

#include <vector>

#include "html/StripParser.h"

namespace quillon {
namespace {

struct Reported {
    std::string address;
    std::string postData;
    int isPage;
    int kind;
};

// Reads page in discover mode, performs the filler on it and returns what
// the parser reported after the page's own links.
std::vector<Reported> Perform(const TWAFormFiller& filler, const std::string& page) {
    const std::string address = "http://host/search/index.html";
    TFastStripParser parser;
    parser.SiteFolder = "/site/";
    parser.RootAddress = "http://host/";
    std::vector<Reported> reported;
    parser.ParseText(pmDiscover, dtHTML, page, 0, address, "/site/search/index.html");
    // OnLink is assigned only after ParseText has run, so links the page itself yields in discover
    // mode are never collected; only what PerformWebAction reports lands in the vector.
    parser.OnLink = [&](TAbstractStripParser&, const std::string& link, const std::string& post,
                        int, std::uint8_t isPage, std::uint8_t kind, const std::string&) {
        reported.push_back({link, post, isPage, kind});
    };
    PerformWebAction(filler, address, parser);
    return reported;
}

const char* const kSearchPage =
    "<html><body><form action=/login method=post><input name=user><input type=password "
    "name=pw><input type=submit></form>"
    "<form action=\"find.php\"><input type=hidden name=lang value=en>"
    "<input type=text name=q value=old><input type=submit name=go value=Go></form></body></html>";

TEST(WebActionPerform, FillsTheSearchFormAndReportsItsSubmission) {
    TWAFormFiller filler;
    // The stored query is decoded before reuse: "+" becomes a space and "%21" an exclamation mark,
    // which is why the expected address holds "hello%20world!".
    filler.SetFromRequest("http://host/search/find.php?q=hello+world%21&lang=fr", "");
    const auto reported = Perform(filler, kSearchPage);
    ASSERT_EQ(reported.size(), 1u);
    // The hidden field keeps the page's value; the text field takes the stored
    // one, encoded once.
    EXPECT_EQ(reported[0].address, "http://host/search/find.php?lang=en&q=hello%20world!&go=Go");
    EXPECT_EQ(reported[0].postData, "");
    EXPECT_EQ(reported[0].isPage, ltEmbedded);
    EXPECT_EQ(reported[0].kind, lkStartAddress | lkEmbedded);
}

TEST(WebActionPerform, FindsTheFormByItsAddressWhenTheFieldsDoNotMatch) {
    TWAFormFiller filler;
    filler.SetFromRequest("http://host/login", "user=me&pw=secret&unknown=1");
    const auto reported = Perform(filler, kSearchPage);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].address, "http://host/login");
    // Going by the test's name, the form is matched because its action /login resolves to the
    // stored address; unknown=1 has no input in that form and is left out of the post data.
    EXPECT_EQ(reported[0].postData, "user=me&pw=secret");
}

TEST(WebActionPerform, APageWithoutTheFormReportsNothing) {
    TWAFormFiller filler;
    filler.SetFromRequest("http://host/elsewhere", "a=1");
    EXPECT_TRUE(Perform(filler, "<html><p>No forms here</p></html>").empty());
    EXPECT_TRUE(Perform(filler, kSearchPage).empty());
}

}  // namespace
}  // namespace quillon
