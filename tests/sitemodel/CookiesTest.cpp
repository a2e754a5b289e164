/*
 * Tests TCookieList: matching domains and paths, parsing Set-Cookie text against a request
 * address, ordering and sending, size and count limits, expiry, and saving to and loading from an
 * XML file. The list fixtures read the time from a clock the test controls through now, so expiry
 * checks are exact. CookieListInZone also fixes the local time zone, because header expiry times
 * are stored as local time. Tests observe the list only through Count, Get, Names and
 * CookieHeader. The order checks rely on longer paths coming first and, among equal path lengths,
 * newer cookies first.
 */
#include "sitemodel/Cookies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// "name=value" of every cookie, in list order.
std::vector<std::string> Names(const TCookieList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Get(i).Name);
    return names;
}

// An expiry of -1 marks a temporary cookie: DropTemporaryCookies removes it but keeps one with an
// expiry of 0.
TCookie MakeCookie(std::string name, std::string value, std::string domain, std::string path,
                   TDateTime expires = -1, bool secure = false) {
    TCookie cookie;
    cookie.Name = std::move(name);
    cookie.Value = std::move(value);
    cookie.Domain = std::move(domain);
    cookie.Path = std::move(path);
    cookie.Expires = expires;
    cookie.Secure = secure;
    return cookie;
}

// A list whose clock stands still at 1 June 2024, noon.
class CookieList : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads now through this, so a test that moves now also moves the list's clock.
        list.SetClock([this] { return now; });
    }

    // Times are in days: now + 1 is a day later, and 1.0 / 24 is the hour that Max-Age=3600 adds.
    TDateTime now = EncodeDateTime(2024, 6, 1, 12, 0, 0);
    TCookieList list;
};

// Fixes the local time zone for one test.
class CookieListInZone : public CookieList {
protected:
    void SetZone(const char* tz) { zone_.Set(tz); }

private:
    testing::ScopedTimeZone zone_;
};

struct DomainCase {
    const char* domain;
    const char* host;
    bool matches;
};

// The cases pin these rules. A leading dot and letter case are ignored, and a domain matches only
// at a label boundary. Bare top-level domains and two-label country domains are refused, while a
// domain under a country code needs three labels. A host always matches itself, and an empty
// domain never matches.
TEST(CookieMatching, DomainMatches) {
    const DomainCase cases[] = {
        {"www.example.com", "www.example.com", true},
        {"WWW.Example.COM", "www.example.com", true},
        {"example.com", "www.example.com", true},
        {".example.com", "www.example.com", true},
        {".example.com", "a.b.example.com", true},
        {".example.com", "example.com", true},
        {"www.example.com", "example.com", false},  // the host is a suffix of the domain
        {"ample.com", "www.example.com", false},    // not at a label boundary
        {"other.com", "www.example.com", false},
        {".com", "www.example.com", false},
        {".COM", "example.com", false},
        {".org", "example.org", false},
        {".co.uk", "www.example.co.uk", false},
        {".ac.jp", "a.b.ac.jp", false},
        {"example.co.uk", "www.example.co.uk", true},
        {".example.co.uk", "www.example.co.uk", true},
        {"example.de", "www.example.de", false},  // a country domain needs three labels
        {"192.168.1.10", "192.168.1.10", true},
        // A host may always set cookies for itself.
        {"example.de", "example.de", true},
        {"localhost", "localhost", true},
        {".localhost", "localhost", false},
        {"localhost", "www.localhost", false},
        {"", "", false},
        {"", "www.example.com", false},
    };
    for (const DomainCase& c : cases)
        EXPECT_EQ(TCookieList::DomainMatches(c.domain, c.host), c.matches)
            << c.domain << " / " << c.host;
}

struct PathCase {
    const char* path;
    const char* folder;
    bool matches;
};

// A path matches when it is a prefix of the folder ending at a separator. '/' and '\' count alike,
// case matters, and an empty path matches anything.
TEST(CookieMatching, PathMatches) {
    const PathCase cases[] = {
        {"/", "/anything/", true},       {"\\", "/anything/", true},
        {"/a/b", "/a/b/c", true},        {"/a/b/", "/a/b/c", true},
        {"/a/b", "/a/b", true},          {"/a/b/c/", "/a/b/c/", true},
        {"/a/b", "/a/b/c/", true},       {"/a/b/d", "/a/b/c", false},
        {"/a/bc", "/a/b/c", false},      {"/a/bc/", "/a/b/c", false},
        {"/a/b", "/a/bc/", false},       {"/a/b/c/d", "/a/b/c/", false},
        {"/A/B", "/a/b/c", false},       {"\\a\\b", "\\a\\b\\c", true},
        {"\\a\\b\\", "\\a\\b\\c", true}, {"\\a\\b\\d", "\\a\\b\\c", false},
        {"\\a\\bc", "\\a\\b\\c", false}, {"\\a\\bc\\", "\\a\\b\\c", false},
        {"/a/b", "/a/b\\c", true},       {"", "/x/", true},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(TCookieList::PathMatches(c.path, c.folder), c.matches)
            << c.path << " / " << c.folder;
}

// The leading "Set-Cookie:" is skipped, the domain defaults to the host, and the two-digit year 99
// is read as 1999. Storing the same header twice replaces the cookie instead of adding one.
TEST_F(CookieListInZone, StoresTheCustomerExampleOnce) {
    SetZone("UTC0");
    // Without this move the 1999 expiry would lie before the fixture's 2024 clock, and the header
    // would delete instead of store.
    now = EncodeDateTime(1999, 1, 1, 12, 0, 0);  // before the cookie expires
    const char* header =
        "Set-Cookie: CUSTOMER=WILE_E_COYOTE; path=/; expires=Wednesday, 09-Nov-99 23:12:40 GMT";
    list.StoreFromHeader(header, "http://www.acme.com/shop/index.html");
    ASSERT_EQ(list.Count(), 1);
    const TCookie& cookie = list.Get(0);
    EXPECT_EQ(cookie.Name, "CUSTOMER");
    EXPECT_EQ(cookie.Value, "WILE_E_COYOTE");
    EXPECT_EQ(cookie.Domain, "www.acme.com");
    EXPECT_EQ(cookie.Path, "/");
    EXPECT_FALSE(cookie.Secure);
    EXPECT_DOUBLE_EQ(cookie.Expires, EncodeDateTime(1999, 11, 9, 23, 12, 40));

    list.StoreFromHeader(header, "http://www.acme.com/shop/index.html");
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(CookieListInZone, ExpiryIsTurnedIntoLocalTime) {
    SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
    list.StoreFromHeader("a=1; expires=Sat, 01 Jun 2024 11:30:00 GMT", "http://example.com/");
    ASSERT_EQ(list.Count(), 1);
    // 11:30 universal time is 13:30 summer time in central Europe.
    EXPECT_DOUBLE_EQ(list.Get(0).Expires, EncodeDateTime(2024, 6, 1, 13, 30, 0));
    EXPECT_EQ(list.CookieHeader("http://example.com/"), "a=1");
}

TEST_F(CookieList, DefaultsComeFromTheRequestAddress) {
    // The default domain keeps the host's case but drops the user information and the port. The
    // default path is the request path up to its last '/', so "/a/b/page.html?x=/y/z" gives
    // "/a/b/". An address with no path gives "/".
    list.StoreFromHeader("id=7", "http://user:pw@Shop.Example.com:8080/a/b/page.html?x=/y/z");
    list.StoreFromHeader("top=1", "http://other.com");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0).Domain, "Shop.Example.com");
    EXPECT_EQ(list.Get(0).Path, "/a/b/");
    EXPECT_DOUBLE_EQ(list.Get(0).Expires, -1);
    EXPECT_EQ(list.Get(1).Path, "/");
    // The port does not matter for sending either.
    EXPECT_EQ(list.CookieHeader("http://shop.example.com/a/b/c/"), "id=7");
}

TEST_F(CookieList, ParsesAttributesAndSeveralCookies) {
    // Attributes belong to the cookie before them, so "secure; path=/x" ahead of a is ignored.
    // b=2=3 splits at the first '=', and c without '=' gets an empty value. a comes first for its
    // longer path; b and c share "/dir/" and c is newer.
    list.StoreFromHeader(
        "secure; path=/x; a = 1 ;PATH=/p/q/r/;DOMAIN=.example.com;Secure; b=2=3; c",
        "https://www.example.com/dir/");
    ASSERT_EQ(Names(list), (std::vector<std::string>{"a", "c", "b"}));
    const TCookie& a = list.Get(0);
    EXPECT_EQ(a.Value, "1");
    EXPECT_EQ(a.Path, "/p/q/r/");
    EXPECT_EQ(a.Domain, ".example.com");
    EXPECT_TRUE(a.Secure);
    EXPECT_EQ(list.Get(2).Value, "2=3");
    EXPECT_EQ(list.Get(2).Path, "/dir/");
    EXPECT_FALSE(list.Get(2).Secure);
    EXPECT_EQ(list.Get(1).Value, "");
}

TEST_F(CookieList, SkipsALeadingHeaderNameOnly) {
    // A header name is skipped only at the very start, ignoring case and blanks. Later, it is part
    // of a value, and "set-cookies" is a cookie name.
    list.StoreFromHeader("  SET-COOKIE :  n=v", "http://example.com/");
    list.StoreFromHeader("note=set-cookie: x=y", "http://example.com/");
    list.StoreFromHeader("set-cookies=2", "http://example.com/");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"set-cookies", "note", "n"}));
    EXPECT_EQ(list.Get(1).Value, "set-cookie: x=y");
}

TEST_F(CookieList, DiscardsCookiesForOtherDomains) {
    list.StoreFromHeader("a=1; domain=.other.com; b=2; c=3; domain=.com; d=4; domain=example.com",
                         "http://www.example.com/");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"d", "b"}));
}

TEST_F(CookieList, UnreadableExpiryIsIgnored) {
    // A word, a bare 0 and an unknown month name all leave the expiry at -1.
    list.StoreFromHeader(
        "a=1; expires=someday; b=2; expires=0; c=3; expires=Sun, 06 Foo 1994 "
        "08:49:37 GMT",
        "http://example.com/");
    ASSERT_EQ(list.Count(), 3);
    for (int i = 0; i < list.Count(); ++i) EXPECT_DOUBLE_EQ(list.Get(i).Expires, -1);
}

TEST_F(CookieList, ModernAttributesAreNotCookies) {
    list.StoreFromHeader("sid=abc; Max-Age=3600; HttpOnly; SameSite=Lax; Priority=High",
                         "http://example.com/");
    ASSERT_EQ(list.Count(), 1);
    // Max-Age=3600 is one hour: now + 1/24 day.
    EXPECT_NEAR(list.Get(0).Expires, now + 1.0 / 24, 1e-9);
    EXPECT_EQ(list.CookieHeader("http://example.com/"), "sid=abc");

    // Max-Age wins over Expires in either order; zero or less deletes.
    list.StoreFromHeader("sid=abc; Max-Age=0; expires=Wed, 01 Jan 2098 00:00:00 GMT",
                         "http://example.com/");
    EXPECT_EQ(list.Count(), 0);
    list.StoreFromHeader("sid=abc; expires=Wed, 01 Jan 2098 00:00:00 GMT; Max-Age=60",
                         "http://example.com/");
    ASSERT_EQ(list.Count(), 1);
    // Max-Age=60 becomes now + 1/1440 day, even though the expires attribute comes first in the
    // header.
    EXPECT_NEAR(list.Get(0).Expires, now + 1.0 / 24 / 60, 1e-9);
}

TEST_F(CookieList, RefusesControlBytesButKeepsTheOtherCookies) {
    const std::string bad[] = {
        "bad=x\ry",   "bad=x\ny", "bad=x\r\nSet-Cookie: evil=1", "b\nad=1", "bad=a\x01z",
        "bad=a\x7fz", "bad=a\tz", "bad=1; path=/a\nb",
    };
    // Each bad cookie is refused, including one with a tab in its value and one with a line break
    // in its path, while the cookies around it in the same header are kept.
    for (const std::string& text : bad) {
        list.Clear();
        list.StoreFromHeader("first=1; " + text + "; last=2", "http://example.com/");
        EXPECT_EQ(Names(list), (std::vector<std::string>{"last", "first"})) << text;
    }
    // Blanks and line ends around a cookie are not part of it.
    list.Clear();
    list.StoreFromHeader("Set-Cookie: ok=1\r\n", "http://example.com/");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0).Value, "1");

    // Store returns false for a value with control bytes and leaves the list unchanged.
    EXPECT_FALSE(list.Store(MakeCookie("n", "v\r\nX: y", "example.com", "/")));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(CookieList, StoreKeepsLongestPathsFirstAndReplacesInPlace) {
    const char* site = "http://www.example.com/";
    // item1's path "verylong" is longer than "short", so item1 goes first.
    list.StoreFromHeader("item1=value1;path=verylong;item2=value2;path=short", site);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"item1", "item2"}));

    // A replacement keeps the old cookie's place in the list.
    list.StoreFromHeader("item1=newvalue;path=verylong", site);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"item1", "item2"}));
    EXPECT_EQ(list.Get(0).Value, "newvalue");

    // Equal path length: the newcomer goes first. Another domain or path, or
    // another case of the name, is another cookie.
    list.StoreFromHeader("item3=x;path=other", site);
    list.StoreFromHeader("Item2=y;path=short", site);
    list.StoreFromHeader("item2=z;path=/", site);
    // item3 and Item2 share the five-letter length of "short", and Item2 is newer. item2 with
    // "short" stays where it was, and the item2 with path "/" goes last.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"item1", "Item2", "item3", "item2", "item2"}));
}

TEST_F(CookieList, OrdersByPathAndBuildsTheHeader) {
    list.StoreFromHeader(
        "a=b; path=/a; domain=.x.example.com; b=c; path=/; "
        "domain=www.x.example.com; c=d; path=/a/b; domain=x.example.com",
        "http://www.x.example.com/");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(list.CookieHeader("http://y.x.example.com/a/b/"), "c=d; a=b");
    EXPECT_EQ(list.CookieHeader("http://www.x.example.com/a/b/page.html"), "c=d; a=b; b=c");
    // "/a/bc/" does not match "/a/b" at a boundary, so c is left out.
    EXPECT_EQ(list.CookieHeader("http://www.x.example.com/a/bc/"), "a=b; b=c");
    EXPECT_EQ(list.CookieHeader("http://www.example.com/a/b/"), "");
}

TEST_F(CookieList, SecureCookiesGoOverHttpsOnly) {
    list.Store(MakeCookie("s", "1", "example.com", "/", -1, true));
    list.Store(MakeCookie("p", "2", "example.com", "/"));
    // p is sent before s because it is newer on the same path; the scheme is compared without
    // regard to case.
    EXPECT_EQ(list.CookieHeader("https://example.com/"), "p=2; s=1");
    EXPECT_EQ(list.CookieHeader("HTTPS://example.com/"), "p=2; s=1");
    EXPECT_EQ(list.CookieHeader("http://example.com/"), "p=2");
}

TEST_F(CookieList, ExpiredCookiesAreNotSent) {
    list.Store(MakeCookie("past", "1", "example.com", "/", now - 1.0 / 86400));
    list.Store(MakeCookie("now", "2", "example.com", "/", now));
    list.Store(MakeCookie("future", "3", "example.com", "/", now + 1));
    list.Store(MakeCookie("session", "4", "example.com", "/"));
    // A cookie that expires exactly now is still sent; one that expired a second earlier is not.
    EXPECT_EQ(list.CookieHeader("http://example.com/"), "session=4; future=3; now=2");

    // Two days later only the cookie without an expiry is left.
    now += 2;
    EXPECT_EQ(list.CookieHeader("http://example.com/"), "session=4");
}

TEST_F(CookieList, DropTemporaryCookiesKeepsPersistentOnes) {
    list.Store(MakeCookie("a", "1", "example.com", "/"));
    list.Store(MakeCookie("b", "2", "example.com", "/", now + 1));
    list.Store(MakeCookie("c", "3", "example.com", "/", 0));
    list.DropTemporaryCookies();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "b"}));
    // Get throws for any index outside 0 to Count() - 1.
    EXPECT_THROW(list.Get(2), Exception);
    EXPECT_THROW(list.Get(-1), Exception);
}

// Header("n", 3, "; path=/") gives "n=vvv; path=/".
std::string Header(const std::string& name, std::size_t valueSize, const std::string& attributes) {
    return name + "=" + std::string(valueSize, 'v') + attributes;
}

TEST_F(CookieList, RefusesCookiesOverTheSizeLimit) {
    // Name, value, domain and path count; "example.com" and "/" take 12 bytes.
    struct Row {
        std::string text;
        bool stored;
    };
    // 1 name byte plus fits value bytes plus 12 equals kMaxCookieBytes exactly, so that row is
    // stored. One more byte is refused. "/long" adds 4 bytes over "/", balanced by fits - 4;
    // "/longer" goes 2 over.
    const std::size_t fits = TCookieList::kMaxCookieBytes - 12 - 1;
    const Row rows[] = {
        {Header("n", fits, ""), true},
        {Header("n", fits + 1, ""), false},
        {Header("n", 8 * 1024, "; path=/"), false},
        {Header("n", fits - 4, "; path=/long"), true},
        {Header("n", fits - 4, "; path=/longer"), false},
        {"n=1; path=/" + std::string(TCookieList::kMaxCookieBytes, 'p'), false},
    };
    for (const Row& row : rows) {
        list.Clear();
        // small=1 is stored first, so a stored row makes the count 2 and a refused one leaves it
        // at 1.
        list.StoreFromHeader("small=1", "http://example.com/");
        list.StoreFromHeader(row.text, "http://example.com/");
        EXPECT_EQ(list.Count(), row.stored ? 2 : 1) << row.text.substr(0, 20);
    }
    // A refused cookie leaves the one of the same name as it was.
    list.StoreFromHeader(Header("small", 8 * 1024, ""), "http://example.com/");
    EXPECT_EQ(list.CookieHeader("http://example.com/"), "small=1");
    EXPECT_FALSE(list.Store(
        MakeCookie("n", std::string(TCookieList::kMaxCookieBytes, 'v'), "example.com", "/")));
}

TEST_F(CookieList, APerDomainLimitEvictsTheLeastRecentlySetOrSent) {
    const int limit = TCookieList::kMaxCookiesPerDomain;
    for (int i = 0; i < limit; ++i)
        list.StoreFromHeader("c" + std::to_string(i) + "=1; path=/p" + std::to_string(i),
                             "http://www.example.com/");
    list.StoreFromHeader("other=1", "http://other.example.org/");
    // c0 is sent, c1 set again: c2 is now the least recent.
    EXPECT_EQ(list.CookieHeader("http://www.example.com/p0/"), "c0=1");
    list.StoreFromHeader("c1=2; path=/p1", "http://www.example.com/");
    // This cookie goes over the limit, so c2 is evicted. The total is limit + 1 because
    // other.example.org still holds its cookie.
    list.StoreFromHeader("new=1; path=/", "http://www.example.com/");
    EXPECT_EQ(list.Count(), limit + 1);
    EXPECT_EQ(list.CookieHeader("http://www.example.com/p2/"), "new=1");
    EXPECT_EQ(list.CookieHeader("http://www.example.com/p0/"), "c0=1; new=1");
    EXPECT_EQ(list.CookieHeader("http://other.example.org/"), "other=1");

    // "example.com" and ".example.com" are one domain; a cookie whose expiry
    // has passed goes before any other, however recent.
    list.Clear();
    // limit - 1 cookies plus soon fill the domain exactly, with differently cased and dotted
    // domains counted as one.
    for (int i = 0; i < limit - 1; ++i)
        list.StoreFromHeader("e" + std::to_string(i) + "=1; domain=example.com",
                             "http://www.example.com/");
    list.StoreFromHeader("soon=1; domain=.EXAMPLE.com; Max-Age=3600", "http://www.example.com/");
    // 1/12 day is two hours, so soon has expired. late then evicts soon rather than e0, the
    // oldest, which stays last.
    now += 1.0 / 12;
    list.StoreFromHeader("late=1; domain=.example.com", "http://www.example.com/");
    EXPECT_EQ(list.Count(), limit);
    EXPECT_EQ(Names(list).back(), "e0");
    EXPECT_EQ(Names(list).front(), "late");
    for (int i = 0; i < list.Count(); ++i) EXPECT_NE(list.Get(i).Name, "soon");
}

TEST_F(CookieList, ATotalLimitEvictsTheOldestOfAnyDomain) {
    const int perDomain = TCookieList::kMaxCookiesPerDomain;
    // Two domains more than the total fits means 2 * perDomain extra cookies, which evicts d0 and
    // d1 completely.
    const int domains = TCookieList::kMaxCookies / perDomain + 2;
    for (int d = 0; d < domains; ++d)
        for (int i = 0; i < perDomain; ++i)
            list.StoreFromHeader("c" + std::to_string(i) + "=1",
                                 "http://d" + std::to_string(d) + ".example.com/");
    EXPECT_EQ(list.Count(), TCookieList::kMaxCookies);
    // The first two domains' cookies were the oldest.
    EXPECT_EQ(list.CookieHeader("http://d0.example.com/"), "");
    EXPECT_EQ(list.CookieHeader("http://d1.example.com/"), "");
    EXPECT_NE(list.CookieHeader("http://d2.example.com/"), "");
    EXPECT_NE(list.CookieHeader("http://d" + std::to_string(domains - 1) + ".example.com/"), "");
}

TEST_F(CookieListInZone, AnExpiryInThePastDeletesInsteadOfStoring) {
    // Noon under EST5 is 17:00 UTC. An expiry one second earlier deletes the cookie, and the later
    // case, one second after, keeps it.
    SetZone("EST5");  // now is 17:00 universal time
    const char* site = "http://example.com/a/";
    const std::string deletions[] = {
        "a=x; Max-Age=0",
        "a=x; max-age=-5; expires=Wed, 01 Jan 2098 00:00:00 GMT",
        "a=x; expires=Sat, 01 Jun 2024 16:59:59 GMT",
        "a=x; expires=Mon, 01 Jan 0001 00:00:00 GMT",
        "a=; expires=Thu, 01 Jan 1970 00:00:00 GMT",
        "a=x; expires=Sunday, 06-Nov-94 08:49:37 GMT",
    };
    for (const std::string& deletion : deletions) {
        list.Clear();
        // The deletion has no path, so its default "/a/" removes only the first a. The a stored
        // with path "/" survives.
        list.StoreFromHeader("a=1; b=2", site);
        list.StoreFromHeader("a=3; path=/", site);
        list.StoreFromHeader(deletion, site);
        EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "a"})) << deletion;
        EXPECT_EQ(list.CookieHeader("http://example.com/a/"), "b=2; a=3") << deletion;
    }
    // An expiry later today keeps the cookie.
    list.StoreFromHeader("c=1; expires=Sat, 01 Jun 2024 17:00:01 GMT", site);
    EXPECT_EQ(list.CookieHeader("http://example.com/a/"), "c=1; b=2; a=3");
}

TEST_F(CookieList, TheCookieHeaderIsCappedMostSpecificFirst) {
    // Ten cookies of about 1000 bytes on "/" plus deep and mid make a header longer than the cap.
    // Cookies are added most specific first, then newest first, until the next one would not fit.
    const std::size_t value = 1000;
    for (int i = 0; i < 10; ++i)
        list.StoreFromHeader(Header("root" + std::to_string(i), value, "; path=/"),
                             "http://example.com/");
    list.StoreFromHeader(Header("deep", value, "; path=/a/b"), "http://example.com/");
    list.StoreFromHeader(Header("mid", value, "; path=/a"), "http://example.com/");

    const std::string header = list.CookieHeader("http://example.com/a/b/c.html");
    EXPECT_LE(header.size(), TCookieList::kMaxCookieHeaderBytes);
    // The lower bound shows the header stops less than one cookie short of the cap.
    EXPECT_GT(header.size(), TCookieList::kMaxCookieHeaderBytes - value - 10);
    EXPECT_TRUE(header.starts_with("deep=")) << header.substr(0, 10);
    EXPECT_NE(header.find("; mid="), std::string::npos);
    // The newest of the equal paths come first; the oldest are left out.
    EXPECT_NE(header.find("root9="), std::string::npos);
    EXPECT_EQ(header.find("root0="), std::string::npos);
}

class CookieFile : public CookieList {
protected:
    testing::TempFolder folder;
    std::string file = folder.Path("Cookies.dat");
};

TEST_F(CookieFile, SaveAndLoadKeepEveryField) {
    // A value mixing non-ASCII bytes with XML special characters, which must come back unchanged
    // after escaping.
    const std::string binary = "caf\xe9 \x80\xff<&>\"'";
    list.Store(MakeCookie("plain", "v", "www.example.com", "/", now + 30.25));
    list.Store(MakeCookie("sec", binary, ".example.com", "/a/", now + 1.0 / 3, true));
    list.Store(MakeCookie("n\xe4me", "x", "example.com", "/a/b/", now + 365));
    list.Save(file);

    TCookieList loaded;
    loaded.SetClock([this] { return now; });
    loaded.Load(file);
    ASSERT_EQ(loaded.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TCookie& want = list.Get(i);
        const TCookie& got = loaded.Get(i);
        EXPECT_EQ(got.Name, want.Name);
        EXPECT_EQ(got.Value, want.Value);
        EXPECT_EQ(got.Domain, want.Domain);
        EXPECT_EQ(got.Path, want.Path);
        EXPECT_EQ(got.Expires, want.Expires);  // exact: the shortest form round-trips
        EXPECT_EQ(got.Secure, want.Secure);
    }
}

// Cookies of one path length keep their order (newest first) through the file.
TEST_F(CookieFile, LoadKeepsTheSendingOrder) {
    const char* site = "http://www.example.com/dir/page.html";
    list.StoreFromHeader("Sea=", site);
    list.StoreFromHeader("rceM ux-Age=360", site);
    list.StoreFromHeader("other=1; Path=/", site);
    list.Save(file);

    TCookieList loaded;
    loaded.SetClock([this] { return now; });
    // These cookies have no expiry. A default Load drops such temporary cookies, as
    // LoadDropsExpiredAndTemporaryCookies shows.
    loaded.DropExpiredOnLoad = false;
    loaded.Load(file);
    EXPECT_EQ(Names(loaded), Names(list));
    // Both cookies without a path share "/dir/", so the newer one comes first; "other" on "/"
    // comes last.
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"rceM ux-Age", "Sea", "other"}));
}

TEST_F(CookieFile, PersistentCookiesOutliveTheRunAndTheFile) {
    // East of Greenwich the end of the calendar in universal time lies beyond
    // it in local time; such a cookie still lasts.
    testing::ScopedTimeZone zone("CET-1");
    const char* site = "http://example.com/";
    list.StoreFromHeader("forever=1; expires=Fri, 31 Dec 9999 23:59:59 GMT", site);
    list.StoreFromHeader("year=2; Max-Age=31536000", site);
    list.StoreFromHeader("dash=3; expires=Thu, 01-Jan-2099 00:00:00 GMT", site);
    list.StoreFromHeader("hour=4; Max-Age=3600", site);
    list.StoreFromHeader("session=5", site);
    // Two hours later, hour=4 has expired. Save writes neither it nor the session cookie dropped
    // next.
    now += 1.0 / 12;  // the run took two hours
    list.DropTemporaryCookies();
    list.Save(file);

    TCookieList loaded;
    loaded.SetClock([this] { return now; });
    loaded.Load(file);
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"dash", "year", "forever"}));
    // Checks that forever's local expiry lies beyond 31 December 9999.
    EXPECT_GT(loaded.Get(2).Expires, EncodeDateTime(9999, 12, 31, 0, 0, 0));

    TCookieList all;
    all.DropExpiredOnLoad = false;
    all.Load(file);
    EXPECT_EQ(all.Count(), 3) << "an expired cookie was written";
}

TEST_F(CookieFile, WritesTheDocumentOwnerOnly) {
    // Expiry values are written as given, 46000.5 and -1. m comes first in the file because its
    // path "/x" is longer.
    list.Store(MakeCookie("n", "v", "example.com", "/", 46000.5, true));
    list.Store(MakeCookie("m", "w", "example.com", "/x", -1));
    list.Save(file);

    const std::string text = folder.Read("Cookies.dat");
    EXPECT_NE(text.find("<cookies>"), std::string::npos) << text;
    EXPECT_NE(text.find("<cookie name=\"m\" value=\"w\" domain=\"example.com\" path=\"/x\" "
                        "expires=\"-1\" secure=\"False\"/>"),
              std::string::npos)
        << text;
    EXPECT_LT(text.find("name=\"m\""), text.find("<cookie name=\"n\" value=\"v\" "
                                                 "domain=\"example.com\" path=\"/\" "
                                                 "expires=\"46000.5\" secure=\"True\"/>"))
        << text;

    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // Only the owner can read and write the saved file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The save leaves no temporary file beside the result.
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST_F(CookieFile, FailedSaveKeepsTheOldFile) {
    const std::string old = folder.Write("Cookies.dat", "<cookies/>");
    // A folder in place of the temporary file makes Save throw EOSError and leaves the old file as
    // it was.
    std::filesystem::create_directory(file + ".tmp");
    list.Store(MakeCookie("n", "v", "example.com", "/", now + 1));
    EXPECT_THROW(list.Save(file), EOSError);
    EXPECT_EQ(folder.Read("Cookies.dat"), "<cookies/>");

    EXPECT_THROW(list.Save(folder.Path("missing/Cookies.dat")), EOSError);
}

TEST_F(CookieFile, LoadDropsExpiredAndTemporaryCookies) {
    const std::string later = "99999", earlier = "45000";  // in 2173 and in 2023
    folder.Write("Cookies.dat",
                 "<?xml version=\"1.0\"?>\n<cookies>"
                 "<cookie name=\"keep\" value=\"1\" domain=\"example.com\" path=\"/\" expires=\"" +
                     later +
                     "\" secure=\"False\"/>"
                     "<COOKIE name=\"upper\" value=\"2\" domain=\"example.com\" path=\"/a/\" "
                     "expires=\"" +
                     later +
                     "\" secure=\"true\"><child/></COOKIE>"
                     "<other name=\"skip\" expires=\"" +
                     later +
                     "\"/>"
                     "<cookie name=\"old\" value=\"3\" domain=\"example.com\" path=\"/\" "
                     "expires=\"" +
                     earlier +
                     "\"/>"
                     "<cookie name=\"temp\" value=\"4\" domain=\"example.com\" path=\"/\" "
                     "expires=\"-1\"/>"
                     "<cookie name=\"comma\" value=\"5\" domain=\"example.com\" path=\"/b\" "
                     "expires=\"99999,5\" secure=\"False\"/>"
                     "</cookies>");
    list.Load(file);
    // The element name is matched without regard to case, the child is ignored and the other
    // element is skipped. The expired and -1 cookies are dropped, and "99999,5" reads as 99999.5.
    // The order follows path length: "/a/", then "/b", then "/".
    EXPECT_EQ(Names(list), (std::vector<std::string>{"upper", "comma", "keep"}));
    EXPECT_TRUE(list.Get(0).Secure);
    EXPECT_DOUBLE_EQ(list.Get(1).Expires, 99999.5);

    TCookieList all;
    all.DropExpiredOnLoad = false;
    all.Load(file);
    // All five cookie elements are kept; the element with another name is not counted.
    EXPECT_EQ(all.Count(), 5);
}

TEST_F(CookieFile, LoadStoresThroughStore) {
    list.Store(MakeCookie("n", "old", "example.com", "/", now + 1));
    list.Store(MakeCookie("other", "x", "example.com", "/", now + 1));
    TCookieList source;
    source.SetClock([this] { return now; });
    source.Store(MakeCookie("n", "new", "example.com", "/", now + 2));
    source.Store(MakeCookie("deep", "d", "example.com", "/deep/", now + 2));
    source.Save(file);

    list.Load(file);
    // Load merges through Store. n is replaced in place with the new value, other is kept, and
    // deep goes first for its longer path.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"deep", "other", "n"}));
    EXPECT_EQ(list.Get(2).Value, "new");
}

TEST_F(CookieFile, MissingFileChangesNothing) {
    list.Store(MakeCookie("n", "v", "example.com", "/"));
    // A missing file raises nothing and leaves the list as it was.
    list.Load(folder.Path("none.dat"));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(CookieFile, MalformedFileKeepsWhatWasReadAndRaises) {
    const std::string later = "99999";
    const std::string good =
        "<cookie name=\"good\" value=\"1\" domain=\"example.com\" path=\"/\" "
        "expires=\"" +
        later + "\"/>";
    // The three documents have a '<' inside an attribute value, a mismatched closing tag and an
    // unclosed root.
    const std::string documents[] = {
        "<cookies>" + good + "<cookie name=\"bad\" value=\"se<cret\"/></cookies>",
        "<cookies>" + good + "<cookie name=\"x\"></cookiez></cookies>",
        "<cookies>" + good,
    };
    for (const std::string& document : documents) {
        list.Clear();
        folder.Write("Cookies.dat", document);
        try {
            list.Load(file);
            ADD_FAILURE() << "no error for " << document;
        } catch (const Exception& e) {
            // The error text must name the file and must not repeat the cookie value.
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
        // Cookies read before the error stay in the list.
        EXPECT_EQ(Names(list), (std::vector<std::string>{"good"})) << document;
    }

    // An empty file raises, unlike a missing one.
    folder.Write("Cookies.dat", "");
    EXPECT_THROW(list.Load(file), Exception);
}

}  // namespace
}  // namespace quillon
