/*
 * Checks the text TRSSData::Text writes. A written feed must read back and write out unchanged for
 * every version, and bytes a feed text cannot hold must be dropped. Header and item lines have a
 * fixed form with CRLF line ends, and WriteExtensions decides whether the targeting lines are
 * written. It also covers the entity handling of EncodeFeedText and DecodeFeedText.
 */
#include <gtest/gtest.h>

#include <string>

#include "news/FeedText.h"
#include "news/RSSData.h"

namespace quillon {
namespace {

std::string Fixture(const std::string& name) {
    return std::string(QUILLON_TEST_DATA) + "/news/" + name;
}

// Parses text and writes it again with the given WriteExtensions setting.
std::string Written(const std::string& text, bool extensions) {
    TRSSData feed;
    feed.WriteExtensions = extensions;
    feed.LoadFromText(text, false);
    return feed.Text();
}

// The second write is compared with the first, not with the fixture, because the first write may
// already change the file's form.
TEST(RSSWriter, RoundTripIsStableForEveryVersion) {
    for (const char* name : {"rss091.xml", "rss092.xml", "rss10.rdf", "rss20.xml"}) {
        TRSSData feed;
        feed.WriteExtensions = true;
        feed.Load(Fixture(name), false);
        const std::string once = feed.Text();
        EXPECT_EQ(Written(once, true), once) << name;
    }
}

// Fields that were written once and left out (or defaulted) the next time:
// bytes a feed text cannot hold (controls, DEL) are not kept from a feed, and
// an empty language leaves the default.
TEST(RSSWriter, RoundTripIsStableForFieldsThatReadEmpty) {
    const std::string feeds[] = {
        std::string("<rss version=\"2.0\"><channel><category domain=\"\x01\"></category>"
                    "<language>\x7F</language></channel></rss>"),
        std::string("<rss version=\"2.0\"><channel><language></language></channel></rss>"),
        std::string("<rss version=\"2.0\"><channel><item><author>\x02\x7F</author>"
                    "<category domain=\"a\x1F\">b\x0B</category></item></channel></rss>"),
    };
    for (const std::string& feed : feeds) {
        const std::string once = Written(feed, true);
        EXPECT_EQ(Written(once, true), once) << feed;
    }
    // A category whose domain holds only a control byte reads empty, so no category element is
    // written.
    EXPECT_EQ(Written(feeds[0], true).find("<category"), std::string::npos);
    // Control bytes are removed from both the domain and the text, leaving "a" and "b".
    EXPECT_NE(Written(feeds[2], true).find("<category domain=\"a\">b</category>"),
              std::string::npos);
}

TEST(RSSWriter, WritesTheLinesOfAnItem) {
    TRSSData feed;
    feed.WriteExtensions = true;
    feed.Load(Fixture("rss20.xml"), false);
    const std::string text = feed.Text();
    // The header declares windows-1252. Each nesting level indents by one space and every line
    // ends in CRLF.
    EXPECT_EQ(
        text.rfind("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<rss version=\"2.0\">"
                   "\r\n <channel>\r\n  <title>Product news</title>\r\n",
                   0),
        0u);
    for (const char* line :
         {"  <generator>Brackwater Software RSS Generator</generator>\r\n",
          "   <guid ispermalink=\"True\">https://www.example.com/older</guid>\r\n",
          "   <products>BETA, pro</products>\r\n",
          "   <append products=\"pro\">For pro: caf&#233;.</append>\r\n",
          "   <description>Main text &lt;i&gt;here&lt;/i&gt;&lt;.&gt;hidden</description>\r\n",
          " </channel>\r\n</rss>\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Writing without extensions leaves out the products line.
    EXPECT_EQ(Written(text, false).find("<products>"), std::string::npos);
}

TEST(FeedText, EncodingKeepsTheFileValidWindows1252) {
    // Quotes are escaped as well as the three markup characters.
    EXPECT_EQ(EncodeFeedText("a&b<c>\"d"), "a&amp;b&lt;c&gt;&quot;d");
    EXPECT_EQ(EncodeFeedText("caf\xC3\xA9 \xE2\x82\xAC"), "caf&#233; &#8364;");
    // A stray byte is written as a numeric reference of its value, 0x81 as &#129;.
    EXPECT_EQ(EncodeFeedText("bad \x81 byte"), "bad &#129; byte");
    // NUL and the control byte 0x07 are dropped.
    EXPECT_EQ(EncodeFeedText(std::string("nul\0bell\x07", 9)), "nulbell");
    // Decimal and hex references are decoded and &amp;lt; is decoded only once. An unknown entity
    // and &#0; stay as written.
    EXPECT_EQ(DecodeFeedText("caf&#233; &#x20AC; &amp;lt; &bogus; &#0;"),
              "caf\xC3\xA9 \xE2\x82\xAC &lt; &bogus; &#0;");
    // A tab is kept, while other control bytes, DEL and NUL are dropped.
    EXPECT_EQ(DecodeFeedText(std::string("tab\there\x01\x7F\0", 11)), "tab\there");
}

}  // namespace
}  // namespace quillon
