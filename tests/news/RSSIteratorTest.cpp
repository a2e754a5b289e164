/*
 * Tests the item filter and cursor over a TRSSData feed. It covers product lists, appended
 * description parts, and the rules TRSSIterator::Matches applies to products, version range, read
 * state and categories. It also checks that stepping with First, Next, Last and Previous visits
 * only matching items, and that KeepNewestFirst places inserted items by date.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/RSSData.h"
#include "news/RSSIterator.h"

namespace quillon {
namespace {

TEST(RSSItem, ProductsAndAppends) {
    // Spaces around the commas are trimmed and the case of each name is kept.
    EXPECT_EQ(ParseProductList(" BETA , pro"), (std::vector<std::string>{"BETA", "pro"}));
    TRSSItem item;
    item.Description = "a<.>z";
    item.Appends = {{{"pro"}, "b"}, {{"standard"}, "c"}, {{}, "never"}};
    // Product names match without regard to case, so "PRO" picks the pro append. An append with an
    // empty product list is never added, and the "<.>" marker cuts "z" off the description.
    EXPECT_EQ(item.FullDescription({"release", "PRO"}), "ab");
    EXPECT_EQ(item.FullDescription({}), "a");
    item.Guid.clear();
    item.PubDate = 1.5;
    item.Title = "t";
    // With no guid, the key is the publication date as text followed by the title: 1.5 and "t"
    // give "1.5t".
    EXPECT_EQ(item.Key(), "1.5t");
}

// One row sets the item fields and the iterator's IncludeRead, then gives the expected result of
// Matches.
struct TMatchCase {
    const char* what;
    std::vector<std::string> itemProducts;
    int minVersion, versionLimit;
    bool read;
    std::string category;
    bool includeRead;
    bool matches;
};

TEST(RSSIterator, MatchingRules) {
    // The iterator has version 326 and products pro and release. The limit is an exclusive upper
    // bound (300 hides, 400 shows) and the minimum is inclusive (326 shows). An item without
    // products shows for any product set. Categories match without regard to case, and an excluded
    // category hides the item even when it is also included.
    const TMatchCase cases[] = {
        {"every product", {}, 0, 0, false, "", true, true},
        {"shared product, other case", {"BETA", "Pro"}, 0, 0, false, "", true, true},
        {"other product", {"standard"}, 0, 0, false, "", true, false},
        {"limit 300 hides from 326", {}, 0, 300, false, "", true, false},
        {"limit 400 shows to 326", {}, 0, 400, false, "", true, true},
        {"negative limit never shows", {}, 0, -5, false, "", true, false},
        {"minimum 300 shows to 326", {}, 300, 0, false, "", true, true},
        {"minimum 327 hides from 326", {}, 327, 0, false, "", true, false},
        {"minimum equal to the version", {}, 326, 0, false, "", true, true},
        {"read and read included", {}, 0, 0, true, "", true, true},
        {"read and read skipped", {}, 0, 0, true, "", false, false},
        {"included category", {}, 0, 0, false, "NEWS", true, true},
        {"category not included", {}, 0, 0, false, "tips", true, false},
        {"excluded category", {}, 0, 0, false, "Ads", true, false},
    };
    for (const TMatchCase& c : cases) {
        TRSSData feed;
        TRSSItem item;
        item.Products = c.itemProducts;
        item.MinVersion = c.minVersion;
        item.VersionLimit = c.versionLimit;
        item.Read = c.read;
        item.Category = c.category;
        TRSSIterator iterator(feed);
        iterator.Products = {"pro", "release"};
        iterator.Version = 326;
        iterator.IncludeRead = c.includeRead;
        // The category lists are set only for rows with a category, so the other rows test
        // matching with empty lists.
        if (!c.category.empty()) {
            iterator.IncludeCategories = {"news", "ads"};
            iterator.ExcludeCategories = {"ADS"};
        }
        EXPECT_EQ(iterator.Matches(item), c.matches) << c.what;
    }
}

// Five items alternate standard and pro, so a pro iterator matches only indices 1 and 3.
TEST(RSSIterator, MovesOverMatchingItemsOnly) {
    TRSSData feed;
    for (const char* product : {"standard", "pro", "standard", "pro", "standard"}) {
        TRSSItem item;
        item.Products = {product};
        feed.InsertItem(item);
    }
    TRSSIterator iterator(feed);
    iterator.Products = {"pro"};
    // Before any move there is no current item.
    EXPECT_EQ(iterator.Index(), -1);
    EXPECT_EQ(iterator.Current(), nullptr);
    EXPECT_TRUE(iterator.First());
    EXPECT_EQ(iterator.Index(), 1);
    EXPECT_TRUE(iterator.Next());
    EXPECT_EQ(iterator.Index(), 3);
    // Stepping past either end returns false and resets Index to -1.
    EXPECT_FALSE(iterator.Next());
    EXPECT_EQ(iterator.Index(), -1);
    EXPECT_TRUE(iterator.Last());
    EXPECT_EQ(iterator.Index(), 3);
    EXPECT_TRUE(iterator.Previous());
    EXPECT_EQ(iterator.Index(), 1);
    EXPECT_FALSE(iterator.Previous());
    EXPECT_EQ(iterator.Index(), -1);
    // A changed product list takes effect on the next First or Last without a new iterator.
    iterator.Products = {"none"};
    EXPECT_FALSE(iterator.First());
    EXPECT_FALSE(iterator.Last());
}

// Dates 10, 30, 20, 30 and 5 are inserted with titles 0 to 4. Newest first this gives the order 1,
// 3, 2, 0, 4.
TEST(RSSData, NewestFirstPlacesEachItemByDate) {
    TRSSData feed;
    feed.KeepNewestFirst = true;
    for (const double date : {10.0, 30.0, 20.0, 30.0, 5.0}) {
        TRSSItem item;
        item.PubDate = date;
        item.Title = std::to_string(feed.ItemCount());
        feed.InsertItem(item);
    }
    std::string order;
    for (std::size_t i = 0; i < feed.ItemCount(); ++i) order += feed.Item(i).Title;
    EXPECT_EQ(order, "13204");  // equal dates keep their file order
    feed.DateFromItems = true;
    // SetDateFromItems sets the feed date to the largest item date, 30.
    feed.SetDateFromItems();
    EXPECT_EQ(feed.PubDate, 30.0);
    // MarkRead takes a list of keys and marks only the items whose key is in it.
    feed.MarkRead({feed.Item(4).Key()});
    EXPECT_TRUE(feed.Item(4).Read);
    EXPECT_FALSE(feed.Item(0).Read);
}

}  // namespace
}  // namespace quillon
