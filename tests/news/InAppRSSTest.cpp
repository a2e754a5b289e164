#include "news/InAppRSS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/LoopbackServer.h"
#include "foundation/Commands.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using quillon::test::LoopbackServer;
using quillon::test::RunLoopUntil;
using quillon::test::TRoute;
using quillon::testing::TempFolder;

// Wraps item markup in an RSS 2.0 channel titled News, so each test only has to write its items.
std::string Feed(const std::string& items) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>" + items +
           "</channel></rss>";
}

// The title doubles as the guid, so each item's key is its title; extra goes inside the item
// unchanged.
std::string Item(const std::string& title, const std::string& extra = {}) {
    return "<item><title>" + title + "</title><guid>" + title + "</guid>" + extra + "</item>";
}

class InAppRSSTest : public ::testing::Test {
protected:
    InAppRSSTest() { quillon::test::EnsureApplication(); }

    // The clock lambda reads now through this, so a test can change the time between calls without
    // restarting the reader.
    std::unique_ptr<TInAppRSS> Start() {
        return std::make_unique<TInAppRSS>(commands, settings, folder.Root(),
                                           [this] { return now; });
    }

    // Runs a fetch if one is due and waits for its end.
    void FetchAndWait(TInAppRSS& news) {
        news.FetchIfDue();
        // ASSERT_TRUE fails the test if Fetching is still true when the 20000 limit given to
        // RunLoopUntil runs out; it returns only from this helper, not from the test.
        ASSERT_TRUE(RunLoopUntil([&] { return !news.Fetching(); }, 20000));
    }

    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        // An answer other than "T" from feedfirst means no item matches, and the list stays empty.
        if (commands.Execute("app://feedfirst") != "T") return titles;
        // The do-while takes the current title before each feednext, so the item feedfirst landed
        // on is included.
        do titles.push_back(commands.Execute("app://feeditemtitle"));
        while (commands.Execute("app://feednext") == "T");
        return titles;
    }

    // The reader from Start refers to these members, so it must be destroyed before the fixture
    // is; test locals always are.
    TempFolder folder;
    TCommandManager commands;
    TSettings settings;
    // A fixed morning; tests move it forward to stay within the day or cross into the next.
    TDateTime now = EncodeDateTime(2026, 3, 10, 9, 0, 0);
};

// One item carries markup in its title, a script link, a cut marker and an append for pro, and
// another is for the standard product only. The commands must show the rest as escaped page text.
TEST_F(InAppRSSTest, CommandsListTheFilteredItemsAsPageText) {
    folder.Write("rss.xml", Feed(Item("<![CDATA[One <script>alert(1)</script>]]>",
                                      "<link>javascript:alert(1)</link><description>&lt;img src=x "
                                      "onerror=alert(1)&gt;'\"<![CDATA[<.>]]>gone</description>"
                                      "<append products=\"pro\">&lt;b&gt;pro only</append>"
                                      "<pubDate>Tue, 10 Mar 2026 08:00:00 GMT</pubDate>") +
                                 Item("Two", "<link>https://www.example.com/2</link>") +
                                 Item("Hidden", "<products>standard</products>") + Item("Three") +
                                 Item("Four")));
    // The cache is shown only when an address is set, as NoAddressMeansNoNewsAndNoError shows.
    // This test never calls FetchIfDue, so nothing is fetched from this address.
    settings.NewsFeedURL = "http://127.0.0.1:9/feedinapp.xml";
    auto news = Start();

    EXPECT_EQ(commands.Execute("app://feedhaveitems"), "T");
    // CDATA content is taken as plain text and then escaped for the page, so the tags come out as
    // entities.
    EXPECT_EQ(commands.Execute("app://feeditemtitle"), "One &lt;script&gt;alert(1)&lt;/script&gt;");
    // The description is decoded, the text after the "<.>" marker ("gone") is dropped, and the pro
    // append is added. Everything is then escaped again, so quotes come out as &#39; and &quot;.
    EXPECT_EQ(commands.Execute("app://feeditemdescription"),
              "&lt;img src=x onerror=alert(1)&gt;&#39;&quot;&lt;b&gt;pro only");
    // A javascript: link comes back empty, while the https link of the next item passes unchanged.
    EXPECT_EQ(commands.Execute("app://feeditemlink"), "");
    EXPECT_FALSE(commands.Execute("app://feeditemdate").empty());
    EXPECT_EQ(commands.Execute("app://feeditemlink?id=1"), "https://www.example.com/2");
    EXPECT_EQ(commands.Execute("app://feeditemid"), "0");
    // An id past the end gives an empty answer, not an error.
    EXPECT_EQ(commands.Execute("app://feeditemtitle?id=99"), "");

    // count=3 caps the walk: of the four matching items, feedhaveitem turns "F" after the third.
    EXPECT_EQ(commands.Execute("app://feedfirst?count=3"), "T");
    std::vector<std::string> shown;
    while (commands.Execute("app://feedhaveitem") == "T") {
        shown.push_back(commands.Execute("app://feeditemtitle"));
        commands.Execute("app://feednext");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"One &lt;script&gt;alert(1)&lt;/script&gt;", "Two",
                                               "Three"}));
    // Hidden is left out by its product, so One, Two, Three and Four remain.
    EXPECT_EQ(Titles().size(), 4u);  // without a count every matching item

    // Id 4 names the fifth item of the file, since ids here count Hidden too.
    EXPECT_EQ(commands.Execute("app://feeditemhaveread?id=4"), "F");
    commands.Execute("app://feedmarkitemasread?id=4");
    EXPECT_EQ(commands.Execute("app://feeditemhaveread?id=4"), "T");
}

// The first reader marks item 0 read and is destroyed at the closing brace. rss.dat is checked
// only after that.
TEST_F(InAppRSSTest, ReadMarksSurviveARestartAndCommandsAreDescribed) {
    folder.Write("rss.xml", Feed(Item("a b%c+d") + Item("plain")));
    settings.NewsFeedURL = "http://127.0.0.1:9/feedinapp.xml";
    {
        auto news = Start();
        commands.Execute("app://feedmarkitemasread?id=0");
    }
    // Keys are stored one per line, percent-encoded: the space, '%' and '+' of "a b%c+d" become
    // %20, %25 and %2B.
    EXPECT_EQ(folder.Read("rss.dat"), "a%20b%25c%2Bd\n");
    auto news = Start();
    EXPECT_EQ(commands.Execute("app://feeditemhaveread?id=0"), "T");
    EXPECT_EQ(commands.Execute("app://feeditemhaveread?id=1"), "F");

    std::vector<std::string> described;
    commands.OnDescribeCommand = [&](const void*, const std::string& group, const std::string&,
                                     const std::string& name) {
        described.push_back(group + ":" + name);
    };
    commands.Execute("app://listcommands");
    // Listing the commands reports all eleven feed commands, in the "News feed" group.
    EXPECT_EQ(described.size(), 11u);
    EXPECT_EQ(described.front(), "News feed:FeedHaveItems");
    news.reset();
    // Destroying the reader unregisters its commands, so they now answer with an empty string.
    EXPECT_EQ(commands.Execute("app://feedhaveitems"), "");  // unregistered
}

// With NewsFeedURL left empty, FetchIfDue starts nothing and even the cached rss.xml is not shown.
TEST_F(InAppRSSTest, NoAddressMeansNoNewsAndNoError) {
    folder.Write("rss.xml", Feed(Item("old")));
    auto news = Start();
    news->FetchIfDue();
    EXPECT_FALSE(news->Fetching());
    EXPECT_EQ(commands.Execute("app://feedhaveitems"), "F");
    EXPECT_EQ(commands.Execute("app://feeditemtitle"), "");
}

// Two addresses mean two requests per fetch. Their items are listed first feed first, and the
// temporary rss.xml.tmp is gone afterwards.
TEST_F(InAppRSSTest, FetchesOnceADay) {
    LoopbackServer server({TRoute("/feedinapp.xml", Feed(Item("fresh"))),
                           TRoute("/second.xml", Feed(Item("second")))});
    settings.NewsFeedURL = server.Url("/feedinapp.xml");
    settings.NewsFeedURL2 = server.Url("/second.xml");
    auto news = Start();
    EXPECT_TRUE(Titles().empty());

    FetchAndWait(*news);
    EXPECT_EQ(server.Requested().size(), 2u);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"fresh", "second"}));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("rss.xml.tmp")));

    // Half a day later is still the same calendar day, so no request is made.
    now += 0.5;  // the same day
    FetchAndWait(*news);
    EXPECT_EQ(server.Requested().size(), 2u);

    // One second after midnight counts as a new day, and both feeds are requested again.
    now = EncodeDateTime(2026, 3, 11, 0, 0, 1);  // the next day
    FetchAndWait(*news);
    EXPECT_EQ(server.Requested().size(), 4u);
    news.reset();
    // Checked after reset: the setting holds the time of the last fetch.
    EXPECT_EQ(settings.NewsFeedLastUpdate, now);
}

TEST_F(InAppRSSTest, FailedFetchesKeepTheOldNews) {
    // Three MB of spaces inside an XML comment keep the feed well formed but push it past the 2048
    // KB cap.
    const std::string big(3 * 1024 * 1024, ' ');
    quillon::test::SilentListener silent;
    LoopbackServer server({TRoute("/gone.xml", "missing", {}, 404),
                           TRoute("/page.html", "<html><body>not a feed</body></html>"),
                           TRoute("/cut.xml", Feed(Item("cut")).substr(0, 60)),
                           TRoute("/huge.xml", Feed(Item("huge") + "<!--" + big + "-->"))});
    // Each address is paired with the start of the problem the log must name for it. The silent
    // listener's address relies on the short time-out set below.
    const std::pair<std::string, std::string> cases[] = {
        {server.Url("/gone.xml"), "not fetched (404"},
        {server.Url("/page.html"), "not a news feed (Error in file format)"},
        {server.Url("/cut.xml"), "not a news feed (Error in file format)"},
        {server.Url("/huge.xml"), "larger than 2048 KB, cut off"},
        {"http://127.0.0.1:" + std::to_string(silent.Port()) + "/slow.xml", "not fetched"}};
    settings.TimeOut = 1;
    for (const auto& [address, problem] : cases) {
        // Every case starts from the same one-item cache, so any change to it would show.
        folder.Write("rss.xml", Feed(Item("old")));
        settings.NewsFeedURL = address;
        // A last update of zero makes the fetch due whatever now is.
        settings.NewsFeedLastUpdate = 0;
        auto news = Start();
        FetchAndWait(*news);
        EXPECT_EQ(Titles(), std::vector<std::string>{"old"}) << address;
        EXPECT_NE(folder.Read("rss.xml").find("old"), std::string::npos) << address;
        EXPECT_FALSE(std::filesystem::exists(folder.Path("rss.xml.tmp"))) << address;
        const std::string line = TLog::EventLog().LastMessage();
        // rfind with position 0 tests whether the line starts with the given text.
        EXPECT_EQ(line.rfind("News feed " + address + ": " + problem, 0), 0u) << line;
        EXPECT_NE(line.find("; the previous news are kept"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace quillon
