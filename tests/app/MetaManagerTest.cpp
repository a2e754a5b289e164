/*
 * Checks the start and news pages that TMetaManager builds, and its answers to page queries,
 * against expected HTML in the test data folder. The fixture joins a site list, its history, a
 * command dispatcher and settings. StartHandlers then registers the grabber, news and paused-list
 * handlers on that same dispatcher, so queries the manager does not answer itself reach them.
 * Pages are built from fragment files and written to an output file under the temporary folder.
 * Messages sent through the dispatcher are collected so each test can require that none was
 * raised.
 */
#include "app/MetaManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GrabberManager.h"
#include "engine/ActiveList.h"
#include "engine/LoopbackServer.h"
#include "foundation/Commands.h"
#include "foundation/DateTime.h"
#include "foundation/Globals.h"
#include "foundation/SysUtil2.h"
#include "html/MetaHTML.h"
#include "news/InAppRSS.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteHistory.h"
#include "sitemodel/SiteList.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using quillon::testing::FileText;
using quillon::testing::TempFolder;

// Folder of expected pages, with the page fragments in its "fragments" subfolder; it ends in a
// separator, so names are appended directly.
const std::string kPages = std::string(QUILLON_TEST_DATA) + "/pages/";

// Address source that always reports the address it was built with.
class FixedSource : public TAddressSource {
public:
    explicit FixedSource(std::string address) : address_(std::move(address)) {}
    std::string CurrentAddress() override { return address_; }

private:
    std::string address_;
};

// Wraps the items in a minimal RSS 2.0 document with one channel.
std::string Feed(const std::string& items) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>" + items +
           "</channel></rss>";
}

// Builds one item whose guid equals its title; extra goes inside the item, such as a pubDate or a
// description.
std::string FeedItem(const std::string& title, const std::string& extra = {}) {
    return "<item><title>" + title + "</title><guid>" + title + "</guid>" + extra + "</item>";
}

// The start page's world: a site list with its history, and the handlers the
// program registers at its start (the news feed, the browser address grabber
// and the paused-site list), all on one dispatcher.
class MetaManagerTest : public ::testing::Test {
protected:
    MetaManagerTest() {
        quillon::test::EnsureApplication();  // the news feed's connection pool
        // The feed is read from "rss.xml" only when it has an address; no
        // test fetches it.
        settings.NewsFeedURL = "http://127.0.0.1:9/feed.xml";
        // Every message sent through the dispatcher is kept, so tests can check that none was
        // raised.
        commands.OnMessage = [this](const std::string& message) { messages.push_back(message); };
    }

    // Starts the handlers; the news comes from the "rss.xml" written before.
    void StartHandlers() {
        // The factory captures this, so browserAddress is read whenever a source is made, not when
        // the handlers start.
        grabber = std::make_unique<TGrabberManager>(
            commands, [this] { return std::make_unique<FixedSource>(browserAddress); });
        // The news handler reads rss.xml from the temporary root, so a test writes that file
        // before calling this.
        news = std::make_unique<TInAppRSS>(commands, settings, temp.Root());
        paused = std::make_unique<TActiveList>(sites, commands, temp.Path("Active.dat"));
    }

    // Adds a site with the given counts. Its folder is named by the first letter of the name, so
    // names that begin alike share a folder. Every site gets the same last update time.
    TSite& AddSite(const std::string& name, SiteAction lastAction, int newPages, int changedPages) {
        TSite& site = sites.NewSite();
        site.SetName(name);
        site.SetFolder(temp.Path(name.substr(0, 1)) + "/");
        site.SetLastAction(lastAction);
        site.SetLastUpdate(EncodeDateTime(2026, 3, 10, 14, 5, 0));
        site.SetNewPages(newPages);
        site.SetChangedPages(changedPages);
        return site;
    }

    // The three sites of the full page, newest first in the history.
    void FillHistory() {
        // Only this site gets an icon, which the history queries report through haveicon and icon.
        TSite& updated = AddSite("Example News", saUpdate, 3, 2);
        updated.SetIconFile(temp.Write("favicon01.ico", "icon"));
        TSite& resumed = AddSite("Field Guide", saContinueStrip, 1, 0);
        TSite& downloaded = AddSite("Handbook", saStrip, 12, 0);
        // Added oldest first with rising times, so the history lists Example News, then Field
        // Guide, then Handbook.
        history.Add(downloaded, nullptr, EncodeDateTime(2026, 3, 8, 9, 0, 0));
        history.Add(resumed, nullptr, EncodeDateTime(2026, 3, 9, 9, 0, 0));
        history.Add(updated, nullptr, EncodeDateTime(2026, 3, 10, 9, 0, 0));
    }

    // The page with the temporary folder written as "TEMP/".
    std::string Normalised(const std::string& html) const {
        return ReplaceString(html, temp.Root(), "TEMP/");
    }

    // Asks the manager an insert query the way a page tag would: the command, plus attr only when
    // one is given.
    std::string Query(const std::string& command, const std::string& attr = {}) {
        TTag tag("?insertquery");
        tag.Add("command", command, 0, true);
        if (!attr.empty()) tag.Add("attr", attr, 0, true);
        return pages.AnswerQuery(tag);
    }

    TempFolder temp;
    TSiteList sites;
    // Built after temp and sites, which it uses; members are built in declaration order, so this
    // order matters.
    TSiteHistory history{temp.Path("history.dat"), 10, sites};
    TCommandManager commands;
    TSettings settings;
    std::string browserAddress;
    std::unique_ptr<TGrabberManager> grabber;
    std::unique_ptr<TInAppRSS> news;
    std::unique_ptr<TActiveList> paused;
    std::vector<std::string> messages;
    // Declared last so that history and commands exist when it is built; it reads fragments from
    // the test data and writes pages under html in the temporary folder.
    TMetaManager pages{history, commands, kPages + "fragments", temp.Path("html")};
};

TEST_F(MetaManagerTest, HistoryQueriesWalkTheEntriesNewestFirst) {
    // Before there is any entry, the presence queries answer "F" and the current-entry queries
    // answer empty text or "F".
    EXPECT_EQ(Query("HaveHistory"), "F");
    EXPECT_EQ(Query("FirstHistory"), "");
    EXPECT_EQ(Query("MoreHistory"), "F");
    EXPECT_EQ(Query("CurrentHistory", "name"), "");
    EXPECT_EQ(Query("CurrentHistory", "wasupdated"), "F");

    FillHistory();
    const std::string icon = temp.Path("favicon01.ico");
    struct Row {
        const char* attr;
        std::vector<std::string> perEntry;  // newest first
    };
    // Expected answer of each attribute for each entry. date and time come from the site's last
    // update, which AddSite sets alike for all sites, not from the history times. newpagecount is
    // new plus changed pages, so Example News gives 3 + 2 = 5.
    const Row rows[] = {
        {"name", {"Example News", "Field Guide", "Handbook"}},
        {"date", {"03/10/26", "03/10/26", "03/10/26"}},
        {"time", {"2:05pm", "2:05pm", "2:05pm"}},
        {"WasUpdated", {"T", "F", "F"}},
        {"wasresumed", {"F", "T", "F"}},
        {"wasstripped", {"F", "F", "T"}},
        {"newpagecount", {"5", "1", "12"}},
        {"siteid",
         {std::to_string(history.Item(0)->Id), std::to_string(history.Item(1)->Id),
          std::to_string(history.Item(2)->Id)}},
        {"haveicon", {"T", "F", "F"}},
        {"icon", {icon, "", ""}},
    };
    // Command and attribute names are matched without regard to case, as the mixed spellings here
    // and above show.
    EXPECT_EQ(Query("havehistory"), "T");
    // Moves the cursor to the newest entry; morehistory then tells whether the cursor is on an
    // entry, and nexthistory steps to the next one.
    Query("firsthistory");
    for (int entry = 0; entry < 3; ++entry) {
        EXPECT_EQ(Query("morehistory"), "T");
        for (const Row& row : rows)
            EXPECT_EQ(Query("currenthistory", row.attr), row.perEntry[entry])
                << row.attr << " of entry " << entry;
        Query("nexthistory");
    }
    // Past the last entry the cursor gives empty answers, and an unknown attribute raises
    // EMetaException.
    EXPECT_EQ(Query("morehistory"), "F");
    EXPECT_EQ(Query("currenthistory", "name"), "");
    EXPECT_THROW(Query("currenthistory", "colour"), EMetaException);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MetaManagerTest, ResumedUpdatesCountAsResumed) {
    // A continued update counts as resumed, not as updated.
    TSite& site = AddSite("Site", saContinueUpdate, 0, 0);
    history.Add(site, nullptr, Now());
    Query("firsthistory");
    EXPECT_EQ(Query("currenthistory", "wasresumed"), "T");
    EXPECT_EQ(Query("currenthistory", "wasupdated"), "F");
}

TEST_F(MetaManagerTest, OtherQueriesAreDispatchedWithTheirAttributes) {
    std::string seen;
    // A handler on the same dispatcher takes the query. The manager passes the command lowercased,
    // with the tag's other attributes as its values, and returns the handler's result.
    commands.AddHandler(
        [&seen](TCommandManager&, TCommand& command, std::string& result, bool& handled) {
            seen = command.Name() + " count=" + command.Value("count");
            result = "T";
            handled = true;
        },
        this);
    TTag tag("?ifquery");
    tag.Add("command", "FeedFirst", 0, true);
    tag.Add("count", "3", 0, true);
    EXPECT_EQ(pages.AnswerQuery(tag), "T");
    EXPECT_EQ(seen, "feedfirst count=3");

    // A query tag without a command attribute is refused with EMetaException.
    TTag withoutCommand("?insertquery");
    withoutCommand.Add("name", "x", 0, true);
    EXPECT_THROW(pages.AnswerQuery(withoutCommand), EMetaException);
}

TEST_F(MetaManagerTest, StartPageWithNothingToShow) {
    StartHandlers();
    // With an empty history, no feed file and no paused sites, the page matches
    // welcome-empty.html. Preparing it also writes it to OutputFile and leaves styles.css and the
    // welcome template, with its query tags, in the html folder.
    const std::string html = pages.PrepareStartPage();
    EXPECT_EQ(html, FileText(kPages + "welcome-empty.html"));
    EXPECT_EQ(FileText(pages.OutputFile()), html);
    EXPECT_FALSE(FileText(temp.Path("html/styles.css")).empty());
    EXPECT_NE(FileText(temp.Path("html/welcome.mhtml")).find("<?ifquery command=HaveHistory>"),
              std::string::npos);
    EXPECT_EQ(pages.LastPageName(), "welcome");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(MetaManagerTest, StartPageWithHistoryNewsAndPausedSites) {
    // Four items, one of them with a publication date; the built page is compared as a whole
    // against welcome-full.html.
    temp.Write(
        "rss.xml",
        Feed(FeedItem("Version 2 is out", "<pubDate>Tue, 10 Mar 2026 08:00:00 GMT</pubDate>") +
             FeedItem("Faster updates") + FeedItem("Dark pages") + FeedItem("Not on page")));
    browserAddress = "https://www.example.com/start?a=1&b=2";
    FillHistory();
    StartHandlers();
    // Both paused sites share the folder named "P", because AddSite takes only the first letter.
    for (const char* name : {"Paused One", "Paused Two"})
        paused->AddSite(AddSite(name, saStrip, 0, 0));
    // Marks one item read through the dispatcher and switches to the dark colours, both before the
    // page is built.
    commands.Execute("app://feedmarkitemasread?id=1");
    pages.Colours = TPageColours::Dark;

    const std::string html = pages.PrepareStartPage();
    // Normalised replaces the temporary root, which appears in the page, so the expected file need
    // not know where it is.
    EXPECT_EQ(Normalised(html), FileText(kPages + "welcome-full.html"));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(MetaManagerTest, OutsideTextIsEscapedOnceWhereItLands) {
    // Each outside source carries markup: a feed title in CDATA, a browser address that breaks out
    // of an attribute, a site name, an icon path with a quote, and a paused site's name.
    temp.Write("rss.xml", Feed(FeedItem("<![CDATA[<b>Bold</b> & <script>alert(2)</script>]]>")));
    browserAddress = "https://example.com/\"><script>alert(3)</script>";
    TSite& site = AddSite("<script>alert(1)</script>", saStrip, 1, 0);
    site.SetIconFile(temp.Write("a\"b.ico", "icon"));
    history.Add(site, nullptr, Now());
    StartHandlers();
    paused->AddSite(AddSite("<img src=x onerror=alert(4)>", saStrip, 0, 0));

    const std::string html = pages.PrepareStartPage();
    // None of the raw markup may survive, and finding "&amp;lt;" would mean some text was escaped
    // twice.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_EQ(html.find("a\"b.ico"), std::string::npos);
    EXPECT_EQ(html.find("&amp;lt;"), std::string::npos);
    // Each text must appear escaped exactly once, with the address inside a quoted value
    // attribute.
    for (const char* escaped :
         {"&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;b&gt;Bold&lt;/b&gt; &amp; &lt;script&gt;",
          "value=\"https://example.com/&quot;&gt;&lt;script&gt;alert(3)&lt;/script&gt;\"",
          "&lt;img src=x onerror=alert(4)&gt;", "a&quot;b.ico"})
        EXPECT_NE(html.find(escaped), std::string::npos) << escaped;
}

TEST_F(MetaManagerTest, NewsPagesListAndShowTheItems) {
    temp.Write("rss.xml", Feed(FeedItem("First",
                                        "<description>Details &amp; more</description>"
                                        "<link>https://www.example.com/1</link>") +
                               FeedItem("Second")));
    StartHandlers();

    // The colorscheme parameter carries markup, yet the result must still equal the expected page.
    std::string html = pages.GeneratePage(
        "FeedDetails", {{"id", "0"}, {"page", "feeddetails"}, {"colorscheme", "\"><script>"}});
    EXPECT_EQ(html, FileText(kPages + "feeddetails.html"));
    // Showing an item's details marks that item read.
    EXPECT_EQ(commands.Execute("app://feeditemhaveread?id=0"), "T");
    EXPECT_EQ(pages.LastPageName(), "FeedDetails");
    // The parameters are kept in the order given, so id comes first.
    EXPECT_EQ(pages.LastParameters().front().second, "0");

    html = pages.GeneratePage("feedlist", {});
    // Links escape the "&" between their parameters, and only the unread item gets the unread
    // class.
    EXPECT_NE(html.find("<li><a href=\"app://showwelcomepage?page=feeddetails&amp;id=0\">First"),
              std::string::npos);
    EXPECT_NE(html.find("<li class=\"unread\"><a href=\"app://showwelcomepage?page=feeddetails"
                        "&amp;id=1\">Second"),
              std::string::npos);
    // An empty name generates the last page again.
    EXPECT_EQ(pages.GeneratePage("", {}), html);
    // Generating the page again also replaces the output file.
    EXPECT_EQ(FileText(pages.OutputFile()), html);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(MetaManagerTest, NewsListWithoutItemsSaysSo) {
    StartHandlers();
    EXPECT_NE(pages.GeneratePage("feedlist", {}).find("There are no news items available to show."),
              std::string::npos);
}

TEST_F(MetaManagerTest, MissingFragmentLeavesAUsablePage) {
    // A fragments folder that holds only the text before and after the page, without
    // leftcol.mhtml.
    TempFolder fragments;
    fragments.Write("pretext.mhtml", "<header>pretext</header>\n");
    fragments.Write("posttext.mhtml", "<footer>posttext</footer>\n");
    TMetaManager withoutLeftColumn(history, commands, fragments.Root(), temp.Path("html"));
    StartHandlers();

    const std::string html = withoutLeftColumn.PrepareStartPage();
    // The missing fragment becomes an error line that names its path, while the rest of the page,
    // up to its closing tag, is still built.
    EXPECT_NE(html.find("Error opening file \"" + fragments.Path("leftcol.mhtml") + "\"."),
              std::string::npos);
    for (const char* part : {"<header>pretext</header>", "Add a New Site", "Recent Downloads",
                             "<footer>posttext</footer>", "</html>"})
        EXPECT_NE(html.find(part), std::string::npos) << part;
}

TEST_F(MetaManagerTest, UnknownPageIsAnErrorAndKeepsTheLastPage) {
    StartHandlers();
    const std::string before = pages.PrepareStartPage();
    try {
        pages.GeneratePage("nosuchpage", {});
        FAIL() << "no error";
    } catch (const Exception& error) {
        // The message reports the resource name in upper case.
        EXPECT_STREQ(error.what(),
                     "Error processing file: nosuchpage \"Resource not found: NOSUCHPAGE\".");
    }
    // The failed page still becomes the last page name, but the output file keeps the page written
    // before.
    EXPECT_EQ(pages.LastPageName(), "nosuchpage");
    EXPECT_EQ(FileText(pages.OutputFile()), before);
}

}  // namespace
}  // namespace quillon
