/*
 * Tests TRobotsRules, which parses robots.txt text and answers whether a path is allowed. The
 * decision uses the group chosen for the crawler's own agent token, falling back to "*", and the
 * longest matching rule. The tests also cover the chosen group's crawl delay, the kRobotsMaxBytes
 * read limit, and RobotsPathOf, which reduces an address to the path and query that rules match.
 */
#include "engine/RobotsRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillon {
namespace {

struct TCase {
    const char* name;
    std::string file;
    const char* path;
    bool allowed;
};

TEST(RobotsRules, DecidesByTheGroupAndTheLongestMatch) {
    // The agent token matches ignoring case and ignores a trailing version. Its own groups merge
    // and replace "*" entirely, and lines before any User-agent are ignored. On equal length Allow
    // wins. "*" and "$" are wildcards and anchors, and the query counts toward a match. Escapes of
    // unreserved bytes are decoded, but "%2F" stays distinct from "/". Hex case does not matter,
    // and raw UTF-8 equals its escaped form. /robots.txt is always allowed, and unparsable text
    // allows everything.
    const TCase cases[] = {
        {"no rules", "", "/a", true},
        {"disallow prefix", "User-agent: *\nDisallow: /private\n", "/private/x.html", false},
        {"disallow is a prefix, not a folder", "User-agent: *\nDisallow: /private\n",
         "/privateer.html", false},
        {"outside the prefix", "User-agent: *\nDisallow: /private/\n", "/public.html", true},
        {"empty disallow allows", "User-agent: *\nDisallow:\n", "/x", true},
        {"longer allow wins", "User-agent: *\nDisallow: /a/\nAllow: /a/open/\n", "/a/open/x", true},
        {"longer disallow wins", "User-agent: *\nAllow: /a/\nDisallow: /a/shut/\n", "/a/shut/x",
         false},
        {"allow wins a tie", "User-agent: *\nDisallow: /a\nAllow: /a\n", "/a", true},
        {"own group over *", "User-agent: *\nDisallow: /\n\nUser-agent: Marlowe\nDisallow: /x\n",
         "/y", true},
        {"own group, own rules",
         "User-agent: *\nDisallow: /x\n\nUser-agent: marlowe\nDisallow: /y\n", "/y", false},
        {"* rules do not add to the own group",
         "User-agent: *\nDisallow: /x\n\nUser-agent: marlowe\nDisallow: /y\n", "/x", true},
        {"agent value with version", "User-agent: Marlowe Pro/3.26\nDisallow: /\n", "/a", false},
        {"other agents only", "User-agent: OtherBot\nDisallow: /\n", "/a", true},
        {"agents share a group", "User-agent: OtherBot\nUser-agent: Marlowe\nDisallow: /s\n", "/s",
         false},
        {"groups of one agent merge",
         "User-agent: Marlowe\nDisallow: /a\n\nUser-agent: Marlowe\nDisallow: /b\n", "/b", false},
        {"rules before any agent", "Disallow: /\nUser-agent: *\nDisallow: /x\n", "/a", true},
        {"wildcard", "User-agent: *\nDisallow: /*.pdf\n", "/docs/a.pdf?x=1", false},
        {"wildcard misses", "User-agent: *\nDisallow: /*.pdf\n", "/docs/a.html", true},
        {"end anchor", "User-agent: *\nDisallow: /*.pdf$\n", "/docs/a.pdf", false},
        {"end anchor with a query", "User-agent: *\nDisallow: /*.pdf$\n", "/docs/a.pdf?x=1", true},
        {"query in the pattern", "User-agent: *\nDisallow: /*?sort=\n", "/list?sort=up", false},
        {"comments and blanks", "# rules\n  User-Agent : * # all\n\tDISALLOW: /x # no\n", "/x/1",
         false},
        {"CR LF lines", "User-agent: *\r\nDisallow: /x\r\n", "/x", false},
        {"escape of an unreserved byte", "User-agent: *\nDisallow: /%7Euser/\n", "/~user/a", false},
        {"escaped slash stays escaped", "User-agent: *\nDisallow: /a%2Fb\n", "/a/b", true},
        {"escape case", "User-agent: *\nDisallow: /a%2fb\n", "/a%2Fb", false},
        {"raw UTF-8 in the pattern", "User-agent: *\nDisallow: /caf\xc3\xa9\n", "/caf%C3%A9",
         false},
        {"robots.txt itself", "User-agent: *\nDisallow: /\n", "/robots.txt", true},
        {"garbage", "<html><body>Not found</body></html>\n\x01\x02:::\n", "/a", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TRobotsRules::Parse(c.file).Allows(c.path), c.allowed) << c.name;
}

TEST(RobotsRules, CrawlDelayOfTheChosenGroup) {
    // Only the chosen group's delay counts, so an own group without one gives none even when "*"
    // sets 9. Fractions are kept, and non-numbers or negatives give none.
    const struct {
        std::string file;
        std::optional<double> delay;
    } cases[] = {
        {"User-agent: *\nCrawl-delay: 2\n", 2.0},
        {"User-agent: *\nCrawl-delay: 0.5\nDisallow: /x\n", 0.5},
        {"User-agent: *\nCrawl-delay: soon\n", std::nullopt},
        {"User-agent: *\nCrawl-delay: -3\n", std::nullopt},
        {"User-agent: *\nCrawl-delay: 9\n\nUser-agent: Marlowe\nDisallow: /x\n", std::nullopt},
        {"User-agent: Marlowe\nCrawl-delay: 4\n\nUser-agent: *\nCrawl-delay: 9\n", 4.0},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRobotsRules::Parse(c.file).CrawlDelay(), c.delay) << c.file;
}

TEST(RobotsRules, OnlyTheFirst500KiBAreRead) {
    // Filler lines are 18 bytes, so the loop stops 3 to 20 bytes short of the limit. The 41-byte
    // final line then crosses it. That rule being ignored shows a cut line is dropped, not read as
    // the shorter prefix it would otherwise become.
    std::string file = "User-agent: *\n";
    while (file.size() < kRobotsMaxBytes - 20) file += "Disallow: /filler\n";
    file += "Disallow: /cut-in-the-middle-of-the-line\n";
    ASSERT_GT(file.size(), kRobotsMaxBytes);
    const TRobotsRules rules = TRobotsRules::Parse(file);
    EXPECT_FALSE(rules.Allows("/filler"));
    EXPECT_TRUE(rules.Allows("/cut-in-the-middle-of-the-line"));
}

// An empty path becomes "/". The query is kept, while the port and fragment are dropped.
TEST(RobotsRules, PathOfAnAddress) {
    EXPECT_EQ(RobotsPathOf("http://h"), "/");
    EXPECT_EQ(RobotsPathOf("http://h?q=1"), "/?q=1");
    EXPECT_EQ(RobotsPathOf("http://h:8080/a/b.html?x=1#top"), "/a/b.html?x=1");
    EXPECT_TRUE(TRobotsRules::AllowAll().Allows("/a"));
    EXPECT_FALSE(TRobotsRules::DisallowAll().Allows("/a"));
}

}  // namespace
}  // namespace quillon
