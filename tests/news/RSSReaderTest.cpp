/*
 * Loads fixture feeds of each RSS version from QUILLON_TEST_DATA/news and checks the fields
 * TRSSData reads from them. It also checks the errors raised for text that is not a whole feed or
 * has an unknown append attribute, and the kMaxItems cap. The RFC 822 date parsing and formatting
 * of FeedText is tested last.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Exceptions.h"
#include "news/FeedText.h"
#include "news/RSSData.h"

namespace quillon {
namespace {

// Builds the path of a fixture below the news folder of the test data.
std::string Fixture(const std::string& name) {
    return std::string(QUILLON_TEST_DATA) + "/news/" + name;
}

TEST(RSSReader, ReadsVersion091WithImageTextInputAndSkips) {
    TRSSData feed;
    feed.Load(Fixture("rss091.xml"), false);
    EXPECT_EQ(feed.Format, rf091);
    EXPECT_EQ(feed.Title, "Old News & Notes");
    EXPECT_EQ(feed.Language, "en-gb");
    EXPECT_EQ(feed.ImageURL, "http://news.example.com/logo.gif");
    EXPECT_EQ(feed.ImageWidth, 120);
    EXPECT_EQ(feed.ImageHeight, 31);  // not a number
    EXPECT_EQ(feed.TextInputName, "q");
    // SkipHours is indexed 0 to 23 and SkipDays 0 to 6; day 3 is the one not skipped in this
    // fixture.
    EXPECT_TRUE(feed.SkipHours[0]);
    EXPECT_TRUE(feed.SkipHours[23]);
    EXPECT_TRUE(feed.SkipDays[0]);
    EXPECT_TRUE(feed.SkipDays[6]);
    EXPECT_FALSE(feed.SkipDays[3]);
    ASSERT_EQ(feed.ItemCount(), 2u);
    EXPECT_EQ(feed.Item(0).Title, "First caf\xC3\xA9");
    EXPECT_EQ(feed.Item(1).Link, "http://news.example.com/2");
}

TEST(RSSReader, ReadsVersion092CloudEnclosureSourceAndCategory) {
    TRSSData feed;
    feed.Load(Fixture("rss092.xml"), false);
    EXPECT_EQ(feed.Format, rf092);
    EXPECT_EQ(feed.CloudDomain, "rpc.example.com");
    EXPECT_EQ(feed.CloudPort, 80);
    EXPECT_EQ(feed.CloudRegisterProcedure, "notify");
    ASSERT_EQ(feed.ItemCount(), 1u);
    const TRSSItem& item = feed.Item(0);
    EXPECT_EQ(item.Description, "<b>bold</b> news");
    EXPECT_EQ(item.Source, "Other");
    EXPECT_EQ(item.SourceURL, "http://other.example.com/rss");
    EXPECT_EQ(item.EnclosureURL, "http://news.example.com/a.mp3");
    EXPECT_EQ(item.EnclosureLength, 12345);
    EXPECT_EQ(item.EnclosureType, "audio/mpeg");
    EXPECT_EQ(item.Category, "Audio");
    EXPECT_EQ(item.CategoryDomain, "http://news.example.com/cats");
}

// In RSS 1.0 the items stand beside the channel, not inside it, and are still read as its items.
TEST(RSSReader, ReadsVersion10RdfWithItemsBesideTheChannel) {
    TRSSData feed;
    feed.Load(Fixture("rss10.rdf"), false);
    EXPECT_EQ(feed.Format, rf10);
    EXPECT_EQ(feed.Title, "RDF News");
    ASSERT_EQ(feed.ItemCount(), 2u);
    EXPECT_EQ(feed.Item(1).Title, "RDF item two");
}

// KeepNewestFirst puts the later item at index 0 whatever its place in the file.
TEST(RSSReader, ReadsVersion20WithTargetingExtensionsNewestFirst) {
    TRSSData feed;
    feed.KeepNewestFirst = true;
    feed.Load(Fixture("rss20.xml"), false);
    EXPECT_EQ(feed.Format, rf20);
    EXPECT_EQ(feed.ManagingEditor, "editor@example.com");
    EXPECT_EQ(feed.TimeToLive, 60);
    EXPECT_EQ(feed.PubDate, EncodeDateTime(2003, 6, 10, 4, 0, 0));
    ASSERT_EQ(feed.ItemCount(), 2u);
    const TRSSItem& newest = feed.Item(0);
    EXPECT_EQ(newest.Title, "Newest");
    EXPECT_EQ(newest.PubDate, EncodeDateTime(2003, 6, 4, 8, 56, 2));
    EXPECT_EQ(newest.MinVersion, 300);
    EXPECT_EQ(newest.VersionLimit, 400);
    EXPECT_EQ(newest.Products, (std::vector<std::string>{"BETA", "pro"}));
    EXPECT_EQ(newest.Expires, EncodeDateTime(2040, 1, 1, 0, 0, 0));
    // With a guid present, the key is the guid alone.
    EXPECT_EQ(newest.Key(), "n-1");
    EXPECT_EQ(newest.FullDescription({"PRO"}), "Main text <i>here</i>For pro: caf\xC3\xA9.");
    EXPECT_EQ(feed.Item(1).Title, "Older");
    EXPECT_TRUE(feed.Item(1).IsPermaLink);
}

// A true second argument appends the new items to the ones loaded (2 + 1 = 3); false replaces them
// (1).
TEST(RSSReader, AppendingKeepsTheItemsAlreadyRead) {
    TRSSData feed;
    feed.Load(Fixture("rss091.xml"), false);
    feed.Load(Fixture("rss092.xml"), true);
    EXPECT_EQ(feed.ItemCount(), 3u);
    feed.Load(Fixture("rss092.xml"), false);
    EXPECT_EQ(feed.ItemCount(), 1u);
}

// A feed cut before its closing tag, non-XML text, another root element and empty text must all be
// refused.
TEST(RSSReader, RefusesWhatIsNotAWholeFeed) {
    const std::string whole = "<rss version=\"2.0\"><channel><title>t</title></channel></rss>";
    const std::string cases[] = {
        whole.substr(0, whole.size() - 6),             // cut off before </rss>
        "This is not XML at all {}",                   //
        "<html><body><title>t</title></body></html>",  // another root
        "",                                            //
    };
    for (const std::string& text : cases) {
        TRSSData feed;
        EXPECT_THROW(
            {
                try {
                    feed.LoadFromText(text, false);
                } catch (const Exception& error) {
                    EXPECT_STREQ(error.what(), "Error in file format");
                    throw;
                }
            },
            Exception)
            << text;
    }
}

// A version the reader does not know still loads, as rfUnknown, but Save then throws.
TEST(RSSReader, UnknownVersionReadsAsFormatZeroAndCannotBeSaved) {
    TRSSData feed;
    feed.LoadFromText("<rss version=\"3.0\"><channel><item><title>x</title></item></channel></rss>",
                      false);
    EXPECT_EQ(feed.Format, rfUnknown);
    EXPECT_THROW(feed.Save("/nonexistent/never"), Exception);
}

TEST(RSSReader, AppendWithAnUnknownAttributeIsAnError) {
    TRSSData feed;
    try {
        feed.LoadFromText(
            "<rss version=\"2.0\"><channel><item><append products=\"pro\" "
            "colour=\"red\">x</append></item></channel></rss>",
            false);
        FAIL() << "no error";
    } catch (const Exception& error) {
        // The message names the unknown attribute.
        EXPECT_STREQ(error.what(), "Unknown Append Products parameter: colour");
    }
}

// Twenty items beyond kMaxItems are given, and exactly kMaxItems are kept.
TEST(RSSReader, EndlessFeedIsBoundedInItems) {
    std::string text = "<rss version=\"2.0\"><channel>";
    for (std::size_t i = 0; i < TRSSData::kMaxItems + 20; ++i)
        text += "<item><title>x</title></item>";
    text += "</channel></rss>";
    TRSSData feed;
    feed.LoadFromText(text, false);
    EXPECT_EQ(feed.ItemCount(), TRSSData::kMaxItems);
}

TEST(FeedText, DatesOfRfc822) {
    EXPECT_EQ(ParseFeedDate("Sun, 6 Nov 1994 08:49:37 GMT"),
              EncodeDateTime(1994, 11, 6, 8, 49, 37));
    // A two-digit year 94 reads as 1994, missing seconds read as 0, and the +0100 offset leaves
    // the hour as written.
    EXPECT_EQ(ParseFeedDate("06 Nov 94 08:49 +0100"), EncodeDateTime(1994, 11, 6, 8, 49, 0));
    // Before 1899 the day counts down while the time of day still counts up.
    const char* early = "Wed, 03 Jun 1001 14:20:39 GMT";
    EXPECT_EQ(ParseFeedDate(early), EncodeDateTime(1001, 6, 3, 14, 20, 39));
    // Formatting the parsed early date gives back the exact text.
    EXPECT_EQ(FormatFeedDate(ParseFeedDate(early)), early);
    // Text that is no date, and a day the month lacks, both parse as 0.
    EXPECT_EQ(ParseFeedDate("yesterday"), 0);
    EXPECT_EQ(ParseFeedDate("Sun, 31 Feb 1994 08:49:37 GMT"), 0);
}

}  // namespace
}  // namespace quillon
