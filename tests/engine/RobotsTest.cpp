// Whole runs against a loopback server that has a robots.txt: what is
// fetched, what is refused and how, and the crawl delay the server sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/DLEngine.h"
#include "engine/LoopbackServer.h"
#include "engine/SiteGlobals.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;
using test::LoopbackServer;
using test::RunLoopUntil;
using test::TRoute;

// Start page linking to one open page and two pages under /private/. The first test's rules
// disallow /private/ but allow /private/open.html, so the two private links are decided
// differently.
constexpr const char* kIndex =
    "<html><body><a href=\"/public.html\">p</a><a href=\"/private/a.html\">a</a>"
    "<a href=\"/private/open.html\">o</a></body></html>";

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so a missing
// log makes the later find() checks fail instead of throwing.
std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What one run left: the paths the server was asked for (with the time each
// request came in), the link list and the notices for the run's output.
struct TRun {
    // In arrival order across all server threads; the time lets the crawl-delay test measure the
    // gap between successive requests.
    std::vector<std::pair<std::string, Clock::time_point>> Requests;
    std::string LinkList;
    std::vector<std::string> Notices;
    std::string Log;

    // Keeps order and duplicates, so a path asked for twice can be counted.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& request : Requests) paths.push_back(request.first);
        return paths;
    }
    bool Asked(const std::string& path) const {
        for (const auto& request : Requests)
            if (request.first == path) return true;
        return false;
    }
};

class RobotsTest : public ::testing::Test {
protected:
    // One retry and three connections. With several connections at work, the crawl-delay test
    // shows the delay holds across them, not only within one.
    void SetUp() override { test::StartSiteGlobals(folders_, 1, 3); }

    // A run of a site starting at "/" on a server that answers robotsRoute
    // for "/robots.txt" (and whatever extra routes name).
    TRun Run(std::vector<TRoute> routes, bool obeyRobots = true) {
        TRun run;
        // Guards run.Requests: the handlers below run on the server's threads while the test
        // thread reads the run at the end.
        std::mutex lock;
        // Catch-all handler: "/" gets kIndex and any other path gets a page with no links, so the
        // crawl stops after the index's three links.
        auto page = [&](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard guard(lock);
                run.Requests.emplace_back(request.path, Clock::now());
            }
            const std::string body =
                request.path == "/" ? kIndex : "<html>" + request.path + "</html>";
            response.set_content(body, "text/html");
        };
        // Wraps a canned route so its requests are recorded like the others. The route is captured
        // by value because the loop moves from the vector's element. The body is set directly, so
        // the content type comes only from the route's own headers.
        auto recorded = [&](TRoute route) {
            return TRoute(route.Path,
                          [&, route](const httplib::Request& request, httplib::Response& response) {
                              {
                                  std::lock_guard guard(lock);
                                  run.Requests.emplace_back(request.path, Clock::now());
                              }
                              response.status = route.Status;
                              for (const auto& [name, value] : route.Headers)
                                  response.set_header(name, value);
                              response.body = route.Body;
                          });
        };
        std::vector<TRoute> served;
        for (TRoute& route : routes) served.push_back(recorded(std::move(route)));
        // Pattern matching every path, added after the given routes.
        served.emplace_back(R"(/.*)", page);
        LoopbackServer server(std::move(served));

        TSite site;
        site.SetName("Robots");
        // A fresh folder per run (site1, site2, ...), so the second pass of a looping test starts
        // with no files from the first.
        site.SetFolder(folders_.Path("site" + std::to_string(++runs_)) + "/");
        site.SetFirstStartAddress(server.Url("/"));
        site.SetObeyRobots(obeyRobots);
        // Server address with an empty path, so Origin() + "/private/a.html" spells the full
        // address the link list uses.
        origin_ = server.Url("");

        bool done = false;
        {
            // The engine lives only in this block, so it has ended before its log file is read
            // below.
            TDLEngine engine;
            engine.OnJobNotice = [&](TClientData&, const std::string& text) {
                run.Notices.push_back(text);
            };
            engine.OnSiteDone = [&](TClientData& job) {
                run.LinkList = job.LinkList.Text();
                done = true;
            };
            engine.AddSite(site, saStrip, false, true);
            // EXPECT rather than ASSERT, so a run that times out still returns what it gathered
            // for the test's own checks.
            EXPECT_TRUE(RunLoopUntil([&] { return done; }, 20000));
        }
        run.Log = ReadAll(site.Folder() + "Quillon/Strip.log");
        // Held while run is copied out, so no handler still answering a request can append to
        // Requests during the copy; the server stops only after the return.
        std::lock_guard guard(lock);
        return run;
    }

    std::string Origin() const { return origin_; }

    testing::TempFolder folders_;
    int runs_ = 0;
    std::string origin_;
};

TEST_F(RobotsTest, ADisallowedPageIsNotFetchedAndIsListedWithItsCode) {
    const std::string rules = "User-agent: *\nDisallow: /private/\nAllow: /private/open.html\n";
    // Straight, and behind two redirects.
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "redirected" : "straight");
        std::vector<TRoute> routes;
        if (redirected) {
            routes.emplace_back("/robots.txt", "", std::vector<TRoute::Header>{{"Location", "/r1"}},
                                301);
            routes.emplace_back("/r1", "", std::vector<TRoute::Header>{{"Location", "/r2.txt"}},
                                302);
            routes.emplace_back("/r2.txt", rules,
                                std::vector<TRoute::Header>{{"Content-Type", "text/plain"}});
        } else {
            routes.emplace_back("/robots.txt", rules,
                                std::vector<TRoute::Header>{{"Content-Type", "text/plain"}});
        }
        // Each pass gets its own server and site folder from Run.
        const TRun run = Run(std::move(routes));
        ASSERT_FALSE(run.Requests.empty());
        EXPECT_EQ(run.Requests.front().first, "/robots.txt");
        EXPECT_TRUE(run.Asked("/"));
        EXPECT_TRUE(run.Asked("/public.html"));
        EXPECT_TRUE(run.Asked("/private/open.html"));
        EXPECT_FALSE(run.Asked("/private/a.html"));
        const std::vector<std::string> paths = run.Paths();
        EXPECT_EQ(std::count(paths.begin(), paths.end(), "/robots.txt"), 1);
        // A refused address is listed as "Ro;", the full address and CRLF; the allowed open.html
        // is not listed at all.
        EXPECT_NE(run.LinkList.find("Ro;" + Origin() + "/private/a.html\r\n"), std::string::npos)
            << run.LinkList;
        EXPECT_EQ(run.LinkList.find("open.html"), std::string::npos);
        // A readable robots.txt that refuses pages raises no notice.
        EXPECT_TRUE(run.Notices.empty());
    }
}

TEST_F(RobotsTest, AStartAddressIsRefusedToo) {
    // Only the Marlowe group disallows anything, so a refused start address shows the engine
    // follows that group rather than the "*" one.
    const TRun run = Run(
        {TRoute("/robots.txt", "User-agent: Marlowe\nDisallow: /\n\nUser-agent: *\nAllow: /\n")});
    EXPECT_EQ(run.Paths(), std::vector<std::string>{"/robots.txt"});
    EXPECT_NE(run.LinkList.find("Ro;" + Origin() + "/\r\n"), std::string::npos) << run.LinkList;
}

TEST_F(RobotsTest, AMissingFileAllowsEverything) {
    // A 404 reads as no rules: every linked page is fetched, the private ones too, with no notice.
    const TRun run = Run({TRoute("/robots.txt", "gone", {}, 404)});
    for (const char* path : {"/robots.txt", "/", "/public.html", "/private/a.html"})
        EXPECT_TRUE(run.Asked(path)) << path;
    EXPECT_TRUE(run.Notices.empty());
}

TEST_F(RobotsTest, AnUnreadableFileRefusesTheServerAndSaysSo) {
    // A 503 is treated unlike a 404: nothing else is fetched from the server, and the exact notice
    // goes both to OnJobNotice and to the run's log.
    const TRun run = Run({TRoute("/robots.txt", "down", {}, 503)});
    EXPECT_EQ(run.Paths(), std::vector<std::string>{"/robots.txt"});
    const std::string line = "robots.txt of " + Origin() +
                             " could not be read (503 Service Unavailable): nothing is fetched "
                             "from it this run";
    EXPECT_EQ(run.Notices, std::vector<std::string>{line});
    EXPECT_NE(run.Log.find(line), std::string::npos);
    EXPECT_NE(run.LinkList.find("Ro;" + Origin() + "/\r\n"), std::string::npos) << run.LinkList;
}

TEST_F(RobotsTest, TheCrawlDelayIsKeptBetweenRequests) {
    // Crawl-delay: 1 asks for a second between requests.
    const TRun run =
        Run({TRoute("/robots.txt", "User-agent: *\nCrawl-delay: 1\nDisallow: /private/\n")});
    ASSERT_GE(run.Requests.size(), 3u);
    EXPECT_EQ(run.Requests.front().first, "/robots.txt");
    EXPECT_TRUE(run.Asked("/public.html"));
    // Checks every consecutive pair, from robots.txt onward, across all three connections.
    for (std::size_t i = 1; i < run.Requests.size(); ++i) {
        EXPECT_GE(run.Requests[i].second - run.Requests[i - 1].second, std::chrono::seconds(1))
            << run.Requests[i].first;
    }
}

TEST_F(RobotsTest, SwitchedOffEverythingIsFetched) {
    // With obeyRobots false the rules are never even fetched, though they disallow everything, and
    // no address gets a "Ro;" line.
    const TRun run = Run({TRoute("/robots.txt", "User-agent: *\nDisallow: /\n")}, false);
    EXPECT_FALSE(run.Asked("/robots.txt"));
    for (const char* path : {"/", "/public.html", "/private/a.html"})
        EXPECT_TRUE(run.Asked(path)) << path;
    EXPECT_EQ(run.LinkList.find("Ro;"), std::string::npos);
}

}  // namespace
}  // namespace quillon
