#include <gtest/gtest.h>

#include <string>

#include "news/FeedText.h"
#include "news/RSSData.h"

namespace quillon {
namespace {

std::string Fixture(const std::string& name) {
    return std::string(QUILLON_TEST_DATA) + "/news/" + name;
}

std::string Written(const std::string& text, bool extensions) {
    TRSSData feed;
    feed.WriteExtensions = extensions;
    feed.LoadFromText(text, false);
    return feed.Text();
}

TEST(RSSWriter, RoundTripIsStableForEveryVersion) {
    for (const char* name : {"rss091.xml", "rss092.xml", "rss10.rdf", "rss20.xml"}) {
        TRSSData feed;
        feed.WriteExtensions = true;
        feed.Load(Fixture(name), false);
        const std::string once = feed.Text();
        EXPECT_EQ(Written(once, true), once) << name;
    }
}

TEST(RSSWriter, WritesTheLinesOfAnItem) {
    TRSSData feed;
    feed.WriteExtensions = true;
    feed.Load(Fixture("rss20.xml"), false);
    const std::string text = feed.Text();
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
    EXPECT_EQ(Written(text, false).find("<products>"), std::string::npos);
}

TEST(FeedText, EncodingKeepsTheFileValidWindows1252) {
    EXPECT_EQ(EncodeFeedText("a&b<c>\"d"), "a&amp;b&lt;c&gt;&quot;d");
    EXPECT_EQ(EncodeFeedText("caf\xC3\xA9 \xE2\x82\xAC"), "caf&#233; &#8364;");
    EXPECT_EQ(EncodeFeedText("bad \x81 byte"), "bad &#129; byte");
    EXPECT_EQ(EncodeFeedText(std::string("nul\0bell\x07", 9)), "nulbell");
    EXPECT_EQ(DecodeFeedText("caf&#233; &#x20AC; &amp;lt; &bogus; &#0;"),
              "caf\xC3\xA9 \xE2\x82\xAC &lt; &bogus; &#0;");
}

}  // namespace
}  // namespace quillon
