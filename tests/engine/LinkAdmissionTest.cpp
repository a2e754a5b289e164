/*
 * Tests AdmitLink, which decides whether a link address joins a site's file list. It normalises
 * the address and checks it against range, type, filter, trap and safety rules. It then either
 * appends an entry with derived depth values and a local name, or records the refusal bits in a
 * TLinkList. World builds a three-entry site, so the first address admitted to a fresh World
 * becomes index 3. RejectCodes turns a refusal word into the two-letter codes most expectations
 * compare. The last tests check TLinkList lookup, removal and its text round trip.
 */
#include "engine/LinkAdmission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/AddressTraps.h"
#include "foundation/Exceptions.h"
#include "foundation/NetUtils.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Used as a depth limit that no level reaches.
constexpr int kNoLimit = INT_MAX;
const std::string kFolder = "/sites/one/";
const std::string kRoot = "http://host/dir/";

// Server defaults to 0, so a page link to another server is refused with Th unless a row raises
// it; the pic.jpg rows from other.org still pass at 0.
struct Limits {
    int primary = kNoLimit;
    int server = 0;
    int other = kNoLimit;
};

// A site rooted at http://host/dir/ whose file list holds
//   0  the start page http://host/dir/            (level 0)
//   1  http://host/dir/sub.html, found on 0       (level 1)
//   2  http://other.org/page.html, found on 1     (level 2, one server hop)
class World {
public:
    World() {
        site.SetFolder(kFolder);
        site.SetRemoteRoot(kRoot);
        AddFile(files, kRoot, "", ffStartAddress, "", -1, 0, 0, 0, kFolder + "dir/index.html");
        AddFile(files, kRoot + "sub.html", "", 0, "", 0, 0, 0, 1, kFolder + "dir/sub.html");
        AddFile(files, "http://other.org/page.html", "", 0, "", 1, 0, 1, 2,
                kFolder + "other.org/page.html");
    }

    void ExcludeSecret() {
        site.Filters().Items().push_back({fkExclude, fldEntirePath, fmContains, "secret"});
    }

    // Builds one request and runs AdmitLink on this World's site, file list and link list, so
    // entries and refusal records from earlier calls affect later ones. Without a given local name
    // it proposes URLToLocalPath of the address under kFolder.
    TAdmission Admit(const std::string& address, std::uint8_t linkKind, int parent,
                     std::uint8_t flags = 0, Limits limits = {}, std::string postData = "",
                     std::string localName = "") {
        TAdmissionRequest request;
        request.Address = address;
        request.PostData = std::move(postData);
        request.Flags = flags;
        request.LinkKind = static_cast<TLinkType>(linkKind);
        request.ParentIndex = parent;
        request.LocalName =
            localName.empty() ? URLToLocalPath(address, kFolder, "http://host/") : localName;
        request.PrimaryDepth = limits.primary;
        request.ServerDepth = limits.server;
        request.OtherDepth = limits.other;
        return AdmitLink(site, files, links, std::move(request));
    }

    std::string LocalNameOf(int index) { return files.Get(index)->GetLocalName(); }
    void Configure(const std::function<void(TSite&)>& setUp) {
        if (setUp) setUp(site);
    }

    TSite site;
    TDiskFileList files{"", kFolder};
    TLinkList links;
};

// Codes follow bit order from the lowest up, so Aa precedes Gs whatever the or-ing order. 0x3FFF,
// the low 14 bits, yields 14 codes and 0xC000 yields none.
TEST(RejectCodes, BitsInAscendingOrder) {
    struct Case {
        std::uint16_t word;
        const char* codes;
    };
    for (const Case& c : {
             Case{0, ""},
             Case{rrTooDeep | rrFiltered, "TdFi"},
             Case{rrGraphicServer | rrAlreadyListed, "AaGs"},
             Case{0x3FFF, "AaHoWtTdThSdFiTsToTlWpGsTrRo"},
             Case{0xC000, ""},
         }) {
        EXPECT_EQ(RejectCodes(c.word), c.codes) << c.word;
    }
}

// A folder address (trailing slash or bare host) gets index.html, with a separator added when the
// folder lacks one. A file address keeps its last path segment found before the query, so
// "a.php?x=1/2" stays whole. A folder argument not ending in a separator comes back unchanged.
TEST(AdmissionLocalName, FolderAddressesGetAnIndexPageAndFilesTheirNameInAFolder) {
    struct Case {
        const char* address;
        const char* localFolder;
        const char* proposed;
    };
    for (const Case& c : {
             Case{"http://host/dir/", "/site/dir/", "/site/dir/index.html"},
             Case{"http://host", "/site/host", "/site/host/index.html"},
             Case{"http://host/dir/a.html", "/site/dir/", "/site/dir/a.html"},
             Case{"http://host/dir/a.php?x=1/2", "/site/dir\\", "/site/dir\\a.php?x=1/2"},
             Case{"http://host/dir/news", "/site/dir/", "/site/dir/news"},
             Case{"http://host/dir/a.html", "/site/dir/b.html", "/site/dir/b.html"},
         }) {
        EXPECT_EQ(AdmissionLocalName(c.address, c.localFolder), c.proposed) << c.address;
    }
}

// Hosts compare without regard to case and match when one ends with the other; a different port
// makes them different servers.
TEST(SameServer, HostSuffixRule) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Case& c : {
             Case{"http://host.com/a", "http://host.com/b/c", true},
             Case{"http://www.host.com/", "http://HOST.com", true},
             Case{"http://evilhost.com/", "http://host.com/", true},  // no dot boundary
             Case{"http://other.org/", "http://host.com/", false},
             Case{"http://host.com:8080/", "http://host.com/", false},
         }) {
        EXPECT_EQ(SameServer(c.a, c.b), c.same) << c.a << " " << c.b;
    }
}

// One row per rule: the codes of the reject word, and the address is added
// exactly when there are none. Refused addresses land in the link list.
TEST(LinkAdmission, RangeTypeAndFilterRules) {
    // Always over the limit: kMaxAddressLength characters on top of the root and ".html".
    const std::string longAddress = kRoot + std::string(kMaxAddressLength, 'a') + ".html";
    struct Case {
        std::string address;
        std::uint8_t linkKind;
        int parent;
        std::uint8_t flags;
        Limits limits;
        std::function<void(TSite&)> setUp;
        std::string codes;
    };
    const auto graphicsOff = [](TSite& site) { site.SetGraphicServers(false); };
    const auto anyFolder = [](TSite& site) { site.SetPrimaryOnlySubs(false); };
    const auto textOnly = [](TSite& site) { site.SetFileTypes(FileTypeBit(fgText)); };
    // Several rows show that each failing rule sets its own bit, e.g. secret.html at primary 2
    // gets both Td and Fi. A page link from entry 0 under primary 1 is refused, so a new level
    // that reaches the limit is too deep. The "a\x01" literal is split so 'b' is not read into the
    // hex escape.
    const std::vector<Case> cases = {
        {"mailto:someone@host", 1, 1, 0, {}, nullptr, "Wp"},
        {"ftp://host/dir/file.zip", 0, 1, 16, {}, nullptr, "Wp"},
        {"HTTPS://host/dir/pic.jpg", 0, 1, 16, {}, nullptr, ""},
        // A single-page site: links of the start page are too deep, its images are not.
        {kRoot + "a.html", 1, 0, 0, {.primary = 1}, nullptr, "Td"},
        {kRoot + "pic.jpg", 0, 0, 16, {.primary = 0}, nullptr, ""},
        {kRoot + "deeper.html", 1, 1, 0, {.primary = 2}, nullptr, "Td"},
        // Other servers.
        {"http://other.org/x.html", 1, 1, 0, {.server = 0}, nullptr, "Th"},
        {"http://other.org/x.html", 1, 1, 0, {.server = 1}, nullptr, ""},
        {"http://other.org/pic.jpg", 0, 1, 16, {.server = 0}, nullptr, ""},
        {"http://other.org/pic.jpg", 0, 1, 16, {.server = 0}, graphicsOff, "Gs"},
        {"http://other.org/deeper.html", 1, 2, 0, {.server = 1, .other = 0}, anyFolder, "Sd"},
        {"http://other.org/deeper.html", 1, 2, 0, {.server = 1, .other = 1}, anyFolder, ""},
        // The folder rule holds on the parent's server, even when that is another one.
        {"http://other.org/deeper.html", 1, 2, 0, {.server = 1}, nullptr, "Ho"},
        // The primary folder rule.
        {"http://host/other/page.html", 1, 1, 0, {}, nullptr, "Ho"},
        {"http://host/other/pic.jpg", 0, 1, 16, {}, nullptr, ""},
        {"http://host/other/page.html", 1, 1, 0, {}, anyFolder, ""},
        // File-type groups.
        {kRoot + "pic.jpg", 0, 1, 16, {}, textOnly, "Wt"},
        {kRoot + "page", 1, 1, 0, {}, textOnly, ""},
        // Filters (excluding "secret") apply to every page but the first.
        {kRoot + "secret.html", 1, 0, 0, {}, nullptr, ""},
        {kRoot + "secret.html", 1, 1, 0, {}, nullptr, "Fi"},
        {kRoot + "secret.html", 1, 1, 0, {.primary = 2}, nullptr, "TdFi"},
        // A start address skips every range rule.
        {"http://elsewhere.net/secret.html", 0, -1, ffStartAddress, {.primary = 0}, nullptr, ""},
        // Links that must not be fetched.
        {kRoot + "a\x01"
                 "b.html",
         1,
         1,
         0,
         {},
         nullptr,
         "Wp"},
        {kRoot + "a\r\nb.html", 1, 1, 0, {}, nullptr, "Wp"},
        {kRoot + "%2e%2e/%2E%2e/etc/passwd", 1, 1, 0, {}, nullptr, "Wp"},
        {kRoot + ".%2E/x.html", 1, 1, 0, {}, nullptr, "Wp"},
        {kRoot + "%2e/x.html", 1, 1, 0, {}, nullptr, "Wp"},
        {longAddress, 1, 1, 0, {}, nullptr, "Wp"},
        {kRoot + "%2e%2ex.html", 1, 1, 0, {}, nullptr, ""},
        {kRoot + "x.html?up=/%2e%2e/", 1, 1, 0, {}, nullptr, ""},
        {"http://host?up=/%2e%2e/", 0, 1, 16, {}, nullptr, ""},
    };
    // A fresh World per row keeps rows from seeing each other's entries and refusals.
    for (const Case& c : cases) {
        World w;
        w.Configure(c.setUp);
        // Rows naming "secret" get the exclude filter, the start-address row included, which shows
        // a start address passes it.
        if (c.address.find("secret") != std::string::npos) w.ExcludeSecret();
        const TAdmission result = w.Admit(c.address, c.linkKind, c.parent, c.flags, c.limits);
        const std::string label = c.address.substr(0, 60);
        EXPECT_EQ(RejectCodes(result.Reject), c.codes) << label;
        if (c.codes.empty()) {
            // Three fixture entries, so the admitted address is index 3 and nothing is recorded as
            // refused.
            EXPECT_EQ(result.Index, 3) << label;
            EXPECT_EQ(w.files.Count(), 4) << label;
            EXPECT_EQ(w.links.Count(), 0) << label;
        } else {
            EXPECT_EQ(result.Index, -1) << label;
            EXPECT_EQ(w.files.Count(), 3) << label;
            // A refused address is recorded under its own spelling with exactly the bits the call
            // returned.
            const TLink* link = w.links.Find(c.address);
            ASSERT_NE(link, nullptr) << label;
            EXPECT_EQ(link->Reasons, result.Reject) << label;
        }
    }
}

// A page link adds a level (from entry 1 at level 1 to 2), while the pic.jpg row keeps its
// parent's level 1. A link to a new server adds a hop and restarts the sub-server level. A link on
// the parent's own server (entry 2 on other.org) keeps one hop while the sub-server level grows
// from 0 to 1. A start address starts at zero everywhere.
TEST(LinkAdmission, DepthValuesOfNewEntries) {
    struct Case {
        std::string address;
        std::uint8_t linkKind;
        int parent;
        std::uint8_t flags;
        int level, serverHops, subServerLevel;
    };
    for (const Case& c : {
             Case{kRoot + "next.html", 1, 1, 0, 2, 0, 0},
             Case{kRoot + "pic.jpg", 0, 1, 16, 1, 0, 0},
             Case{"http://third.net/x.html", 1, 1, 0, 2, 1, 0},
             Case{"http://other.org/next.html", 1, 2, 0, 3, 1, 1},
             Case{"http://third.net/x.html", 1, 2, 0, 3, 2, 0},
             Case{"http://fresh.net/", 0, -1, ffStartAddress, 0, 0, 0},
         }) {
        World w;
        // Folder rule off and primary and server limits open, so every row is admitted and only
        // derived values are compared.
        w.site.SetPrimaryOnlySubs(false);
        const TAdmission result = w.Admit(c.address, c.linkKind, c.parent, c.flags,
                                          {.primary = kNoLimit, .server = kNoLimit});
        ASSERT_EQ(result.Reject, 0) << c.address << " " << RejectCodes(result.Reject);
        const TFileDataHandle entry = w.files.Get(result.Index);
        EXPECT_EQ(entry->GetLevel(), c.level) << c.address;
        EXPECT_EQ(entry->GetServerHops(), c.serverHops) << c.address;
        EXPECT_EQ(entry->GetSubServerLevel(), c.subServerLevel) << c.address;
        // The referer is the parent index, -1 for the start address; new entries wait with an
        // unknown size of -1.
        EXPECT_EQ(entry->GetReferer(), c.parent) << c.address;
        EXPECT_EQ(entry->GetStatus(), FileStatus::NewWaiting) << c.address;
        EXPECT_EQ(entry->GetFileSize(), -1) << c.address;
    }
}

// A link found on the start page passes the filter and is marked arFirstPage. Once entry 0
// redirects to entry 1, links found on entry 1 get the same treatment, even an address refused and
// recorded just before.
TEST(LinkAdmission, FirstPageAndItsRedirectTargetSkipTheFilters) {
    World w;
    w.ExcludeSecret();
    const TAdmission first = w.Admit(kRoot + "secret.html", 1, 0);
    EXPECT_EQ(first.Reject, 0);
    EXPECT_EQ(first.Accept, arFirstPage);

    EXPECT_EQ(w.Admit(kRoot + "secret2.html", 1, 1).Reject, rrFiltered);
    w.files.Get(0)->SetRedirectsTo(1);
    const TAdmission redirected = w.Admit(kRoot + "secret2.html", 1, 1);
    EXPECT_EQ(redirected.Reject, 0);
    EXPECT_EQ(redirected.Accept, arFirstPage);
}

// Post data a=1 and a=2 make two entries, 3 and 4. The upper-case spelling with #top finds entry 3
// as rrAlreadyListed. page.html#part is stored without its fragment at 5, and FORM.cgi is a new
// entry 6 because path case counts.
TEST(LinkAdmission, EntryIdentityIsAddressAndPostData) {
    World w;
    const TAdmission form = w.Admit(kRoot + "form.cgi", 1, 1, 0, {}, "a=1");
    ASSERT_EQ(form.Reject, 0);
    EXPECT_EQ(w.Admit(kRoot + "form.cgi", 1, 1, 0, {}, "a=2").Index, 4);

    // Scheme and host ignore case, the path does not.
    const TAdmission again = w.Admit("HTTP://Host/dir/form.cgi#top", 1, 1, 0, {}, "a=1");
    EXPECT_EQ(again.Reject, rrAlreadyListed);
    EXPECT_EQ(again.Index, form.Index);

    const TAdmission page = w.Admit(kRoot + "page.html#part", 1, 1);
    ASSERT_EQ(page.Reject, 0);
    EXPECT_EQ(w.files.Get(page.Index)->GetURL(), kRoot + "page.html");
    // Finding an existing entry again is reported, not recorded in the link list, so its count
    // stays 0.
    EXPECT_EQ(w.Admit(kRoot + "page.html", 1, 0).Index, page.Index);
    EXPECT_EQ(w.links.Count(), 0);
    EXPECT_EQ(w.files.Count(), 6);
    EXPECT_EQ(w.Admit(kRoot + "FORM.cgi", 1, 1, 0, {}, "a=1").Index, 6);
}

// With IgnoreQuery the query is cut before storing, so list.php?page=2 finds the entry made for
// page=1.
TEST(LinkAdmission, IgnoreQueryMakesQueriesOneEntry) {
    World w;
    w.site.SetIgnoreQuery(true);
    const TAdmission first = w.Admit(kRoot + "list.php?page=1", 1, 1);
    ASSERT_EQ(first.Reject, 0);
    EXPECT_EQ(w.files.Get(first.Index)->GetURL(), kRoot + "list.php");
    EXPECT_EQ(w.Admit(kRoot + "list.php?page=2", 1, 1).Index, first.Index);
}

TEST(LinkAdmission, AddressIsNormalised) {
    World w;
    const TAdmission result = w.Admit("http://host/dir/caf\xE9 menu.html?a=1&amp;b=2", 1, 1);
    ASSERT_EQ(result.Reject, 0);
    // Byte 0xE9 and the space become upper-case percent escapes, and the entity &amp; is decoded
    // to &.
    EXPECT_EQ(w.files.Get(result.Index)->GetURL(), "http://host/dir/caf%E9%20menu.html?a=1&b=2");
}

// Every rule sees the address as the server will serve it: dot segments
// resolved (a ".." cannot lead out of the primary folder) and the scheme in
// lower case (an upper-case one is the same address).
TEST(LinkAdmission, RulesSeeTheCanonicalAddress) {
    struct Case {
        std::string address;
        std::uint8_t linkKind;
        std::string codes;
        std::string listed;  // the entry's address, or the link list's
    };
    const std::vector<Case> cases = {
        {kRoot + "../private/admin.html", 1, "Ho", "http://host/private/admin.html"},
        {kRoot + "./a/../../private/", 1, "Ho", "http://host/private/"},
        {kRoot + "sub/../page.html", 1, "", kRoot + "page.html"},
        {"HTTP://host/dir/page.html", 1, "", kRoot + "page.html"},
        {"Http://host/dir/../x.html", 1, "Ho", "http://host/x.html"},
        {"FILE:///etc/passwd", 1, "Wp", "FILE:///etc/passwd"},
        {"file://localhost/etc/passwd", 1, "Wp", "file://localhost/etc/passwd"},
        {"file:x.html", 1, "Wp", "file:x.html"},
    };
    for (const Case& c : cases) {
        World w;
        const TAdmission result = w.Admit(c.address, c.linkKind, 1);
        EXPECT_EQ(RejectCodes(result.Reject), c.codes) << c.address;
        if (c.codes.empty()) {
            ASSERT_GE(result.Index, 0) << c.address;
            EXPECT_EQ(w.files.Get(result.Index)->GetURL(), c.listed) << c.address;
        } else {
            // Refused rows are looked up in the link list by the listed address.
            EXPECT_NE(w.links.Find(c.listed), nullptr) << c.address;
        }
    }
    // One page under two spellings is one entry.
    World w;
    const TAdmission first = w.Admit(kRoot + "page.html", 1, 1);
    EXPECT_EQ(w.Admit("HTTP://host/dir/x/../page.html", 1, 1).Index, first.Index);
}

// A calendar: every month's page links to the next one. The chain of one
// path's query pages, each found on the one before, is followed up to
// kMaxQueryChain pages.
TEST(LinkAdmission, AnEndlessQueryChainIsATrap) {
    // With detection on, month kMaxQueryChain, the chain's page number kMaxQueryChain+1, is
    // refused with Tr alone and recorded. With detection off it is admitted.
    for (const bool detect : {true, false}) {
        World w;
        w.site.SetDetectTraps(detect);
        int parent = 1;
        TAdmission last;
        for (int month = 0; month <= kMaxQueryChain; ++month) {
            last = w.Admit(kRoot + "cal.php?month=" + std::to_string(month), 1, parent);
            if (month < kMaxQueryChain) {
                ASSERT_EQ(last.Reject, 0) << month;
            }
            // Each month is found on the previous month's entry, building one chain of cal.php
            // query pages.
            parent = last.Index;
        }
        const std::string trapped = kRoot + "cal.php?month=" + std::to_string(kMaxQueryChain);
        if (detect) {
            EXPECT_EQ(RejectCodes(last.Reject), "Tr");
            ASSERT_NE(w.links.Find(trapped), nullptr);
            EXPECT_EQ(w.links.Find(trapped)->Reasons, rrTrap);
        } else {
            EXPECT_EQ(last.Reject, 0);
        }
    }
}

// Many query pages of one script are no trap when they are found on pages of
// other paths, or on each other a few steps from such a page: a shop's items
// listed on one page, a wiki's pages linking to each other.
TEST(LinkAdmission, ManyQueryPagesFoundSideBySideAreNoTrap) {
    World w;
    // These item pages are all found on entry 1, so they are siblings and form no chain.
    for (int id = 0; id < 3 * kMaxQueryChain; ++id)
        ASSERT_EQ(w.Admit(kRoot + "item.php?id=" + std::to_string(id), 1, 1).Reject, 0) << id;
    // Wiki pages, each linking to the next ten: a few steps from the first.
    const TAdmission home = w.Admit(kRoot + "wiki.php?title=0", 1, 1);
    ASSERT_EQ(home.Reject, 0);
    std::vector<int> index(1, home.Index);
    for (int page = 1; page < 3 * kMaxQueryChain; ++page) {
        // Page p is found on page (p-1)/10: pages 1 to 10 on home, 11 to 20 on page 1. Page 25 is
        // found on page 2, which is found on home, so chains stay a few steps long.
        const int foundOn = index[static_cast<std::size_t>((page - 1) / 10)];
        const TAdmission result =
            w.Admit(kRoot + "wiki.php?title=" + std::to_string(page), 1, foundOn);
        ASSERT_EQ(result.Reject, 0) << page;
        index.push_back(result.Index);
    }
    // A start address is never a trap.
    EXPECT_EQ(w.Admit(kRoot + "cal.php?m=1", 0, -1, ffStartAddress).Reject, 0);
}

// A path that names one segment more than kMaxSegmentRepeats times is a trap:
// a relative link that repeats its folders at every step.
TEST(LinkAdmission, ARepeatingPathIsATrap) {
    struct Case {
        std::string path;
        bool trap;
    };
    // Five uses of one segment trap: a/b five times, or x five times with other segments between.
    // Four do not, and "0.png" differs from the "0" folders. The slashes after x give seven empty
    // segments, which repeat like named ones; a query is not counted.
    for (const Case& c : {
             Case{"a/a/a/page.html", false},
             Case{"a/b/a/b/a/b/a/b/", false},
             Case{"a/b/a/b/a/b/a/b/a/b/", true},
             Case{"x/x/x/x/x/", true},
             Case{"x/1/x/2/x/3/x/4/x/5.html", true},
             Case{"0/0/0/0/0.png", false},
             Case{"x////////page.html", true},
             Case{"page.html?p=/a/a/a/a/a/a", false},
         }) {
        World detecting;
        EXPECT_EQ(RejectCodes(detecting.Admit(kRoot + c.path, 1, 1).Reject), c.trap ? "Tr" : "")
            << c.path;
        // With trap detection off every row is admitted.
        World trusting;
        trusting.site.SetDetectTraps(false);
        EXPECT_EQ(trusting.Admit(kRoot + c.path, 1, 1).Reject, 0) << c.path;
    }
}

// Numbers in local names are the new entry's index. page.php?id=3 becomes entry 3 named
// "page.php.3.html", and the post to send.cgi becomes entry 4 named "send.cgi.4.html".
TEST(LinkAdmission, LocalNames) {
    World w;
    // A query or post data gives a numbered name marked as an added extension.
    const TAdmission query = w.Admit(kRoot + "page.php?id=3", 1, 1);
    ASSERT_EQ(query.Reject, 0);
    EXPECT_EQ(w.LocalNameOf(query.Index), kFolder + "dir/page.php.3.html");
    EXPECT_EQ(w.files.Get(query.Index)->GetFlags() & ffNewExtension, ffNewExtension);

    const TAdmission posted = w.Admit(kRoot + "send.cgi", 1, 1, 0, {}, "x=1");
    EXPECT_EQ(w.LocalNameOf(posted.Index), kFolder + "dir/send.cgi.4.html");

    const TAdmission plain = w.Admit(kRoot + "a.html", 1, 1);
    EXPECT_EQ(w.LocalNameOf(plain.Index), kFolder + "dir/a.html");
    EXPECT_EQ(w.files.Get(plain.Index)->GetFlags() & ffNewExtension, 0);

    // Different addresses with one local name get distinct names.
    const TAdmission clash = w.Admit(kRoot + "b.html", 1, 1, 0, {}, "", kFolder + "dir/a.html");
    // b.html is entry 6 and its proposed a.html is held by entry 5, so the index goes before the
    // extension.
    EXPECT_EQ(w.LocalNameOf(clash.Index), kFolder + "dir/a.6.html");
    const TAdmission bare = w.Admit(kRoot + "c", 1, 1, 0, {}, "", kFolder + "dir/sub.html");
    EXPECT_EQ(w.LocalNameOf(bare.Index), kFolder + "dir/sub.7.html");
    const TAdmission again = w.Admit(kRoot + "d", 1, 1, 0, {}, "", kFolder + "dir/sub.html");
    EXPECT_EQ(w.LocalNameOf(again.Index), kFolder + "dir/sub.8.html");
    // When the numbered name is taken as well, the next free number is used.
    w.Admit(kRoot + "e", 1, 1, 0, {}, "", kFolder + "dir/sub.10.html");
    const TAdmission taken = w.Admit(kRoot + "f", 1, 1, 0, {}, "", kFolder + "dir/sub.html");
    EXPECT_EQ(w.LocalNameOf(taken.Index), kFolder + "dir/sub.11.html");
    // Names differing in case are distinct files.
    const TAdmission upper = w.Admit(kRoot + "B.html", 1, 1, 0, {}, "", kFolder + "dir/A.html");
    // Name comparison is case-sensitive, so A.html does not clash with a.html.
    EXPECT_EQ(w.LocalNameOf(upper.Index), kFolder + "dir/A.html");
}

// '..' segments are dropped and a path outside the site folder is placed under it. A top folder
// named Quillon gets an underscore. A proposed folder gets an index page numbered 3, since
// dir/index.html belongs to entry 0.
TEST(LinkAdmission, LocalNamesStayInTheSiteFolder) {
    struct Case {
        std::string proposed;
        std::string local;
    };
    for (const Case& c : {
             Case{kFolder + "../../etc/passwd", kFolder + "etc/passwd"},
             Case{"/etc/cron.d/job", kFolder + "etc/cron.d/job"},
             Case{kFolder + "Quillon/FileList.dat", kFolder + "Quillon_/FileList.dat"},
             Case{kFolder + "dir/", kFolder + "dir/index.3.html"},
         }) {
        World w;
        const TAdmission result = w.Admit(kRoot + "x.html", 1, 1, 0, {}, "", c.proposed);
        ASSERT_EQ(result.Reject, 0) << c.proposed;
        EXPECT_EQ(w.LocalNameOf(result.Index), c.local) << c.proposed;
    }
}

// Deep.html is refused under primary 1 and secret.html by the filter. Refusing secret.html again
// with Td in the word leaves its record at rrFiltered, and Find ignores case. Admitted from page
// 0, Deep.html leaves the list, and finding it again adds no record.
TEST(LinkAdmission, LinkListKeepsFirstReasonAndForgetsAdmittedAddresses) {
    World w;
    const std::string deep = kRoot + "Deep.html";
    EXPECT_EQ(w.Admit(deep, 1, 1, 0, {.primary = 1}).Reject, rrTooDeep);
    w.ExcludeSecret();
    EXPECT_EQ(w.Admit(kRoot + "secret.html", 1, 1).Reject, rrFiltered);
    // Refused again: the record is left as it is, so the refusal may name
    // only the first rules that refuse it.
    EXPECT_NE(w.Admit(kRoot + "secret.html", 1, 1, 0, {.primary = 1}).Reject & rrTooDeep, 0);
    ASSERT_NE(w.links.Find(kRoot + "SECRET.html"), nullptr);
    EXPECT_EQ(w.links.Find(kRoot + "SECRET.html")->Reasons, rrFiltered);

    // Found again where it is in range: admitted and no longer listed.
    EXPECT_EQ(w.Admit(deep, 1, 0).Reject, 0);
    EXPECT_EQ(w.links.Find(deep), nullptr);
    EXPECT_EQ(w.links.Count(), 1);
    // Already listed is no refusal to record.
    EXPECT_EQ(w.Admit(deep, 1, 1).Reject, rrAlreadyListed);
    EXPECT_EQ(w.links.Count(), 1);
}

// Remove ignores case and does nothing for an unknown address; remaining and newly entered records
// keep their own reasons.
TEST(LinkList, RemoveAndReuse) {
    TLinkList links;
    links.Enter("http://a/1", rrTooDeep);
    links.Enter("http://a/2", rrFiltered);
    links.Remove("HTTP://A/1");
    links.Remove("http://a/missing");
    EXPECT_EQ(links.Find("http://a/1"), nullptr);
    links.Enter("http://a/3", rrTooLarge);
    EXPECT_EQ(links.Count(), 2);
    EXPECT_EQ(links.Find("http://a/2")->Reasons, rrFiltered);
    EXPECT_EQ(links.Find("http://a/3")->Reasons, rrTooLarge);
}

TEST(LinkList, StoredText) {
    TLinkList links;
    links.Enter("HTTP://Host/Deep.html", rrTooDeep | rrFiltered);
    // Text writes one "codes;address" record per CR LF line, in ForEach order, with the address
    // lower-cased and CR and LF percent-encoded.
    EXPECT_EQ(links.Text(), "TdFi;http://host/deep.html\r\n");

    links.Enter("mailto:Me@Host", rrWrongProtocol);
    links.Enter("http://host/a\r\nb", rrWrongProtocol);
    links.Enter("http://host/big.zip", rrTooLarge);
    std::vector<std::string> lines;
    std::istringstream text(links.Text());
    for (std::string line; std::getline(text, line);) {
        ASSERT_TRUE(line.ends_with('\r')) << line;
        line.pop_back();
        lines.push_back(line);
    }
    std::vector<std::string> forEach;
    links.ForEach([&forEach](std::string_view address, std::uint16_t reasons) {
        forEach.push_back(RejectCodes(reasons) + ";" + std::string(address));
    });
    EXPECT_EQ(lines, forEach);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "TdFi;http://host/deep.html",
                         "Tl;http://host/big.zip",
                         "Wp;http://host/a%0D%0Ab",
                         "Wp;mailto:me@host",
                     }));

    // Read back, the list is the same; lines that are no records are passed over.
    TLinkList read;
    // AddText skips the line without codes and the bare ';' and accepts a line ended by LF alone.
    // It drops the unknown code Xx and splits at the first ';', so the address keeps its own ';'.
    read.AddText(links.Text() + "no record\r\n;\r\nRoXx;http://host/private/a;b\n");
    EXPECT_EQ(read.Count(), links.Count() + 1);
    links.ForEach([&read](std::string_view address, std::uint16_t reasons) {
        ASSERT_NE(read.Find(address), nullptr) << address;
        EXPECT_EQ(read.Find(address)->Reasons, reasons) << address;
    });
    ASSERT_NE(read.Find("http://host/private/a;b"), nullptr);
    EXPECT_EQ(read.Find("http://host/private/a;b")->Reasons, rrRobots);
}

}  // namespace
}  // namespace quillon
