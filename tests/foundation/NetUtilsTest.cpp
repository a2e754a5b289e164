/*
 * Pins down the address helpers with tables of inputs and expected results. ResolveURL joins a
 * link to a web or local base, removing dot segments from the path only and lowering web schemes.
 * CanonicalAddress applies the same clean-up to a single address, and URLToLocalPath maps an
 * address into a folder without ever leaving it. RelativePath and RelativeFilePath go the other
 * way, from a page to a target. The remaining helpers split, classify, compare and encode
 * addresses, and each loop streams its inputs so that a failing row names itself.
 */
#include "foundation/NetUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

// Shared row type: the link and base for ResolveURL, or the target and page for RelativePath,
// followed by the expected result.
struct Pair {
    const char* first;
    const char* second;
    const char* expected;
};

TEST(NetUtilsResolveURL, WebBase) {
    const char* base = "http://host/dir/page.html";
    // "..", however often repeated, stops at the server's root: "../../x.html" from /dir/ gives
    // /x.html. An empty link gives the base's folder, not the page, while "?q=1" keeps the page
    // and replaces only the query.
    const Pair cases[] = {
        {"img/a.gif", base, "http://host/dir/img/a.gif"},
        {"/x.html", base, "http://host/x.html"},
        {"../x.html", base, "http://host/x.html"},
        {"../../x.html", base, "http://host/x.html"},
        {"./x.html", base, "http://host/dir/x.html"},
        {"a/./b/../c.html", base, "http://host/dir/a/c.html"},
        {"?q=1", base, "http://host/dir/page.html?q=1"},
        {"https://other/y", base, "https://other/y"},
        {"FILE:///c:/x.html", base, "FILE:///c:/x.html"},
        {"", base, "http://host/dir/"},
        // The base's own query never survives.
        {"?q=1", "http://host/dir/page.html?old=2", "http://host/dir/page.html?q=1"},
        {"x.html", "http://host/dir/a.php?u=/p/q", "http://host/dir/x.html"},
        // Nor does its fragment.
        {"Game.class", "http://host/dir/#lasses/", "http://host/dir/Game.class"},
        {"?q=1", "http://host/dir/page.html#a?b", "http://host/dir/page.html?q=1"},
        // A scheme without "//" is a reference on the base's server, or names
        // a server when the base has another scheme.
        {"http:/other/x.png", base, "http://host/other/x.png"},
        {"http:x.png", base, "http://host/dir/x.png"},
        {"https:/other/x.png", base, "https://other/x.png"},
        // Slashes beyond two before the server are skipped.
        {"http:////other/x.png", base, "http://other/x.png"},
        {"https:///other/x.png", base, "https://other/x.png"},
        {"http://", base, "http://"},
        // A base without a path gets one.
        {"a.html", "http://host", "http://host/a.html"},
        {"../a.html", "http://host", "http://host/a.html"},
        {"../c", "https://host/a/b/", "https://host/a/c"},
        {"/", "http://host/dir/", "http://host/"},
        // A network-path reference keeps only the base's scheme.
        {"//cdn.example.com/x.js", base, "http://cdn.example.com/x.js"},
        {"//cdn/x", "https://host/page", "https://cdn/x"},
        {"////cdn/x", "https://host/page", "https://cdn/x"},
        // Only whole "./" segments of the path are removed.
        {"/a/./b.html", base, "http://host/a/b.html"},
        {"v1./x.html", base, "http://host/dir/v1./x.html"},
        {"page.php?path=./a/b", base, "http://host/dir/page.php?path=./a/b"},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(ResolveURL(c.first, c.second), c.expected) << c.first << " against " << c.second;
    }
}

// The path of every web result is resolved, whatever the link's form, and only
// the path: a query keeps its "/" and "..". "%2e" is no dot (RFC 3986 6.2.2.2
// leaves it alone); link admission refuses such paths instead.
TEST(NetUtilsResolveURL, DotSegmentsAndSchemes) {
    const char* scope = "http://host/scope/";
    // Each attempt to leave /scope/ resolves to the path it really names:
    // "/scope/../../../../etc/passwd" loses /scope, then stops at the root, giving /etc/passwd.
    // "sub/.." and "sub/." both end in a slash, because a trailing dot segment names a folder.
    const Pair cases[] = {
        {"/scope/../private/admin.html", scope, "http://host/private/admin.html"},
        {"../private/admin.html", scope, "http://host/private/admin.html"},
        {"http://host/scope/../private/admin.html", scope, "http://host/private/admin.html"},
        {"//host/scope/./a/../../private/", scope, "http://host/private/"},
        {"/scope/../../../../etc/passwd", scope, "http://host/etc/passwd"},
        {"sub/..", scope, "http://host/scope/"},
        {"sub/.", scope, "http://host/scope/sub/"},
        {"a/b/../../c.html?x=1", "http://host/scope/page.html?y=/../",
         "http://host/scope/c.html?x=1"},
        {"/scope/%2e%2e/private/", scope, "http://host/scope/%2e%2e/private/"},
        {"page.php?next=../../x&p=./y", scope, "http://host/scope/page.php?next=../../x&p=./y"},
        {"/a/b/../c#../d", scope, "http://host/a/c#../d"},
        // Upper-case schemes are web addresses too, stored in lower case.
        {"HTTP://other/y", scope, "http://other/y"},
        {"Https://other/a/../y", scope, "https://other/y"},
        {"hTTp://other", scope, "http://other"},
        // Other schemes never become paths on the server.
        {"file://localhost/etc/passwd", scope, "file://localhost/etc/passwd"},
        {"file:x.html", scope, "file:x.html"},
        {"file:/etc/passwd", scope, "file:/etc/passwd"},
        {"FILE:secret.html", scope, "FILE:secret.html"},
        {"mailto:a@b", scope, "mailto:a@b"},
        {"javascript:go('../x')", scope, "javascript:go('../x')"},
        {"data:text/html,<p>x</p>", scope, "data:text/html,<p>x</p>"},
        {"svn+ssh://host/repo", scope, "svn+ssh://host/repo"},
        // Not schemes: a drive letter, a colon after the path began, a digit first.
        {"c:x.html", scope, "http://host/scope/c:x.html"},
        {"a/b:c.html", scope, "http://host/scope/a/b:c.html"},
        {"?q=a:b", scope, "http://host/scope/?q=a:b"},
        {"1x:y.html", scope, "http://host/scope/1x:y.html"},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(ResolveURL(c.first, c.second), c.expected) << c.first << " against " << c.second;
    }
}

// The scheme is lowered while the host keeps its case. Dot segments are removed from the path
// only: "/a/b/.." gives "/a/", an empty segment in "//a/../b" stays, and "%2E%2E" and "..." are
// ordinary names.
TEST(NetUtilsCanonicalAddress, SchemeAndPathOnly) {
    const struct {
        const char* address;
        const char* expected;
    } cases[] = {
        {"HTTP://Host/A/./B/../C", "http://Host/A/C"},
        {"http://host/a/b/..", "http://host/a/"},
        {"http://host/..", "http://host/"},
        {"http://host//a/../b", "http://host//b"},
        {"http://host", "http://host"},
        {"http://host?x=/../y", "http://host?x=/../y"},
        {"http://host/a/%2E%2E/b", "http://host/a/%2E%2E/b"},
        {"http://host/.../x", "http://host/.../x"},
    };
    for (const auto& c : cases) EXPECT_EQ(CanonicalAddress(c.address), c.expected) << c.address;
}

TEST(NetUtilsResolveURL, LocalBase) {
    const Pair cases[] = {
        {"img\\a.gif", "c:\\site\\page.html", "file:///c:/site/img/a.gif"},
        {"../x.html", "file:///c:/site/sub/page.html", "file:///c:/site/x.html"},
        {"/x.html", "file:///c:/site/sub/page.html", "file:///c:/x.html"},
        {"?q", "file:///c:/site/page.html?old", "file:///c:/site/page.html?q"},
        {"d:\\other\\x.html", "FILE:///c:/site/page.html", "file:///d:/other/x.html"},
        {"file:///c:/site/y.html", "file:///c:/site/page.html", "file:///c:/site/y.html"},
        {"http://h/x", "file:///c:/site/page.html", "http://h/x"},
        // A local base may lose all of its path.
        {"../../../x.html", "c:\\site\\page.html", "file:///x.html"},
        {"sub/x.html", "file:///home/u/site/page.html", "file:///home/u/site/sub/x.html"},
        {"../x.html", "file:///home/u/site/page.html", "file:///home/u/x.html"},
        {"./x.html", "file:///home/u/site/page.html", "file:///home/u/site/x.html"},
        {"file:///home/u/other/y.html", "file:///home/u/site/page.html",
         "file:///home/u/other/y.html"},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(ResolveURL(c.first, c.second), c.expected) << c.first << " against " << c.second;
    }
}

TEST(NetUtilsURLToLocalPath, MapsBelowTheFolder) {
    struct Case {
        const char* address;
        const char* folder;
        const char* root;
        const char* expected;
    };
    // Backslashes in the address act as separators and take part in dot removal, so "..\..\x"
    // gives /home/u/site/x. A query keeps its "../" untouched, and an empty path maps to the
    // folder itself.
    const Case cases[] = {
        {"http://host/image.jpg", "c:\\site\\", "http://host/", "c:/site/image.jpg"},
        {"http://host/image.jpg", "/home/u/site/", "http://host/", "/home/u/site/image.jpg"},
        {"HTTP://HOST/Dir/a.html", "/home/u/site/", "http://host/", "/home/u/site/Dir/a.html"},
        {"http://host/a.html", "/home/u/site/", "http://host", "/home/u/site/a.html"},
        {"http://host/a.html", "/home/u/site", "http://host", "/home/u/site/a.html"},
        {"http://host/a.html", "/home/u/site\\", "http://host", "/home/u/site/a.html"},
        {"http://other.com/x/y.gif", "/home/u/site/", "http://host/",
         "/home/u/site/other.com/x/y.gif"},
        {"http://host/dir\\a.html", "/home/u/site/", "http://host/", "/home/u/site/dir/a.html"},
        {"http://host/p.php?x=../y", "/home/u/site/", "http://host/", "/home/u/site/p.php?x=../y"},
        {"http://host/", "/home/u/site/", "http://host/", "/home/u/site/"},
        // "." and ".." segments are resolved and never climb out of the folder.
        {"http://host/a/./b/../c.html", "/home/u/site/", "http://host/", "/home/u/site/a/c.html"},
        {"http://host/../../etc/passwd", "/home/u/site/", "http://host/",
         "/home/u/site/etc/passwd"},
        {"http://host/a/../../x", "/home/u/site/", "http://host/", "/home/u/site/x"},
        {"http://host/..\\..\\x", "/home/u/site/", "http://host/", "/home/u/site/x"},
        {"http://host///../x", "/home/u/site/", "http://host/", "/home/u/site//x"},
        {"http://../x", "/home/u/site/", "http://host/", "/home/u/site/x"},
        {"http://host/a/..", "/home/u/site/", "http://host/", "/home/u/site/"},
        {"http://host/...//..//x", "/home/u/site/", "http://host/", "/home/u/site/...//x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLToLocalPath(c.address, c.folder, c.root), c.expected) << c.address;
    }
}

TEST(NetUtilsURLToLocalPath, ResolvedLinksStayInTheSite) {
    const std::string folder = "/home/u/site/";
    const char* links[] = {"/...//...//etc/passwd",
                           "../../../../etc/passwd",
                           "/a/../../../etc/passwd",
                           "..\\..\\etc",
                           "/./../x",
                           "a/../../../b"};
    for (const char* link : links) {
        // Each link is resolved against a page two levels down before it is mapped, so both steps
        // together must keep the result inside the folder.
        const std::string address = ResolveURL(link, "http://host/dir/page.html");
        const std::string path = URLToLocalPath(address, folder, "http://host/");
        EXPECT_TRUE(path.starts_with(folder)) << link << " -> " << path;
        // A remaining "/../" would climb out on disk even though the text starts with the folder.
        EXPECT_EQ(path.find("/../"), std::string::npos) << link << " -> " << path;
    }
}

TEST(NetUtilsRelativePath, FromPageToTarget) {
    // The result is relative to the page's folder, with backslashes turned into slashes. A target
    // equal to the page gives its file name, not an empty reference. With another scheme, the
    // target comes back unchanged. With either side empty, the other side is returned as it
    // stands.
    const Pair cases[] = {
        // {target, from, expected}
        {"file:///c:\\site\\image.jpg", "file:///c:\\site\\index.html", "image.jpg"},
        {"file:///c:\\site\\sub\\file.flash", "file:///c:\\site\\index.html", "sub/file.flash"},
        {"file:///c:\\site\\index.html#top", "file:///c:\\site\\index.html", "#top"},
        {"file:///c:\\site\\b.html", "file:///c:\\site\\sub\\a.html", "../b.html"},
        {"file:///home/u/site/b.html", "file:///home/u/site/x/y/a.html", "../../b.html"},
        {"file:///home/u/site/index.html", "file:///home/u/site/index.html", "index.html"},
        {"file:///home/u/site/index.html#", "file:///home/u/site/index.html", "index.html#"},
        {"http://other/x.html", "file:///home/u/site/index.html", "http://other/x.html"},
        {"", "file:///c:\\site\\a.html", "file:///c:\\site\\a.html"},
        {"file:///c:\\site\\a.html", "", "file:///c:\\site\\a.html"},
        // A fragment only stands alone when the target is the page itself.
        {"file:///home/u/site/a#x", "file:///home/u/site/a.html", "a#x"},
        {"file:///home/u/site/a.html#x", "file:///home/u/site/a.html#y", "a.html#x"},
        // The page's own folder is never an empty reference (that is the page).
        {"file:///home/u/site/dir/", "file:///home/u/site/dir/a.html", "./"},
        {"file:///home/u/site/dir/?q=1", "file:///home/u/site/dir/a.html", "./?q=1"},
        {"file:///home/u/site/dir/#x", "file:///home/u/site/dir/a.html", "./#x"},
        {"file:///home/u/site/", "file:///home/u/site/dir/a.html", "../"},
        // An empty folder name first would start at the server's root.
        {"file:///home/u/site/dir//?p", "file:///home/u/site/dir/a.html", ".//?p"},
        {"file:///home/u/site/dir//x//y", "file:///home/u/site/dir/a.html", ".//x//y"},
        {"file:///home/u/site//x", "file:///home/u/site/dir/a.html", "..//x"},
        // A first name that begins with a scheme or a drive; "t\"htp:" is neither.
        {"file:///home/u/site/dir/t\"htp:/a.png", "file:///home/u/site/dir/a.html",
         "t\"htp:/a.png"},
        {"file:///home/u/site/dir/file:/img/a.png", "file:///home/u/site/dir/a.html",
         "./file:/img/a.png"},
        {"file:///home/u/site/dir/a:b.html#c", "file:///home/u/site/dir/a.html", "./a:b.html#c"},
        {"file:///home/u/site/dir/a.html?x:y", "file:///home/u/site/dir/b.html", "a.html?x:y"},
        {"file:///home/u/site/a:b.html", "file:///home/u/site/dir/a.html", "../a:b.html"},
        // Folders that differ only in case are different folders.
        {"file:///home/u/site/b.html", "file:///home/u/Site/a.html", "../site/b.html"},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(RelativePath(c.first, c.second), c.expected) << c.first << " from " << c.second;
    }
}

TEST(NetUtilsRelativePath, FilePaths) {
    // Plain paths with either kind of slash. A target on another drive has no relative form and
    // comes back with forward slashes. An empty page returns the target, and an empty target gives
    // the empty string.
    const Pair cases[] = {
        {"/home/u/site/img/a.jpg", "/home/u/site/index.html", "img/a.jpg"},
        {"c:\\site\\b.html", "c:\\site\\sub\\a.html", "../b.html"},
        {"/home/u/site/a.html#x", "/home/u/site/a.html", "a.html#x"},
        {"/home/u/site/a.html", "", "/home/u/site/a.html"},
        {"", "/home/u/site/a.html", ""},
        {"c:\\x\\a.html", "d:\\y\\b.html", "c:/x/a.html"},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(RelativeFilePath(c.first, c.second), c.expected)
            << c.first << " from " << c.second;
    }
}

// What a page's reader would trim or drop is written percent-encoded; the
// rest of the text, "%" and spaces inside included, stays as it is.
TEST(NetUtilsAddresses, EncodeUnreadableBytes) {
    // The row built from a length keeps its embedded NUL, which must come out as %00.
    const struct {
        std::string address;
        const char* expected;
    } cases[] = {
        {"img/a b%20c.png", "img/a b%20c.png"},
        {"\x19/s", "%19/s"},
        {"http://host/dir/<\x01", "http://host/dir/<%01"},
        {" a.html ", "%20a.html%20"},
        {"a\tb\r\nc\x7F.html#x\x1F", "a%09b%0D%0Ac%7F.html#x%1F"},
        {std::string("a\0b", 3), "a%00b"},
        {" ", "%20"},
        {"", ""},
        // Both quotes and a byte that ends an unquoted value: the double one
        // goes, so that the address can stand in double quotes.
        {"http://host/'>/l\"", "http://host/'>/l%22"},
        {"http://host/' /l\"", "http://host/' /l%22"},
        {"http://host/'/l\"", "http://host/'/l\""},
    };
    for (const auto& c : cases) {
        // EncodeUnreadableBytes edits its argument in place, so each row works on a copy.
        std::string address = c.address;
        EncodeUnreadableBytes(address);
        EXPECT_EQ(address, c.expected) << c.expected;
    }
}

TEST(NetUtilsAddresses, DirectoryBase) {
    struct Case {
        const char* address;
        bool addIndex;
        const char* expected;
    };
    const Case cases[] = {
        {"http://host", false, "http://host/"},
        {"http://host/dir", false, "http://host/dir/"},
        {"http://host/dir/", false, "http://host/dir/"},
        {"http://host/dir/page.html", false, "http://host/dir/page.html"},
        {"http://www.host.com/dir", false, "http://www.host.com/dir/"},
        {"host/dir", false, "http://host/dir/"},
        {"/dir", false, "http://dir/"},
        {"http://host/dir", true, "http://host/dir/index.html"},
        {"http://host/a.html", true, "http://host/a.html"},
        {"c:\\site", false, "c:\\site\\"},
        {"c:", true, "c:\\index.html"},
        {"c:\\site\\page.htm", true, "c:\\site\\page.htm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectoryBase(c.address, c.addIndex), c.expected) << c.address;
    }
}

TEST(NetUtilsAddresses, IsBelowAddress) {
    struct Case {
        const char* base;
        const char* address;
        bool expected;
    };
    const Case cases[] = {
        {"http://host/dir/page.html", "http://host/dir/sub/x.gif", true},
        {"http://host/dir/page.html", "http://host/other/x.gif", false},
        {"http://host/dir", "http://host/dir/x", true},
        {"http://host/dir", "http://host/dirt/x", false},
        {"http://host/a.php?u=/y/", "http://host/b.html", true},
        {"http://host/Dir/", "http://host/dir/x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBelowAddress(c.base, c.address), c.expected) << c.base << " / " << c.address;
    }
}

TEST(NetUtilsAddresses, SiteNameFromAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://www.example.com/", "Example"},
        {"http://WWW.example.com/", "Example"},
        {"http://example.com/", "Example"},
        {"http://example.com", "Example.com"},
        {"http://example.co.uk/", "Example.co"},
        {"ftp.gnu.org/pub", "Ftp.gnu"},
        {"http://www.", "WebSite"},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(SiteNameFromAddress(address), expected) << address;
    }
}

TEST(NetUtilsAddresses, HostsAndServers) {
    // HostOf keeps the port and needs a scheme: without one, the result is empty.
    EXPECT_EQ(HostOf("http://host:8080/x/y"), "host:8080");
    EXPECT_EQ(HostOf("http://host"), "host");
    EXPECT_EQ(HostOf("host/x"), "");

    // In these rows, a host that ends with the other host counts as the same server, ignoring
    // case.
    EXPECT_FALSE(DifferentServer("http://www.host.com/a", "http://host.com/b"));
    EXPECT_FALSE(DifferentServer("http://HOST.com/", "http://host.COM/x"));
    EXPECT_FALSE(DifferentServer("http://myhost.com/", "http://host.com/"));  // no dot boundary
    EXPECT_TRUE(DifferentServer("http://a.com/", "http://b.com/"));
    EXPECT_TRUE(DifferentServer("http://host.com/", "http://host.org/"));

    // Credentials need the exact host and port.
    EXPECT_TRUE(SameHost("http://HOST.com/a", "https://host.COM/b?c"));
    EXPECT_FALSE(SameHost("http://myhost.com/", "http://host.com/"));
    EXPECT_FALSE(SameHost("http://www.host.com/", "http://host.com/"));
    EXPECT_FALSE(SameHost("http://host.com:81/", "http://host.com/"));
    // Relative addresses have no host, so they never match, not even themselves.
    EXPECT_FALSE(SameHost("/relative", "/relative"));
    // An origin adds the scheme.
    EXPECT_TRUE(SameOrigin("HTTP://host.com:81/a", "http://HOST.com:81/b"));
    EXPECT_FALSE(SameOrigin("http://host.com/", "https://host.com/"));
    EXPECT_FALSE(SameOrigin("http://host.com:81/", "http://host.com/"));
    EXPECT_FALSE(SameOrigin("/relative", "/relative"));
}

TEST(NetUtilsAddresses, SplitAddress) {
    struct Case {
        const char* address;
        AddressSplit expected;
    };
    // Fields are scheme, host, directory with both slashes, name, extension without its dot, and
    // query without its '?'. The extension starts after the last dot: "a.b.c" gives name "a.b" and
    // extension "c", and ".htaccess" is all extension. Slashes inside a query never count, and
    // without a scheme the first part becomes the host.
    const Case cases[] = {
        {"http://host/dir/sub/page.html?x=1&y=/z",
         {"http", "host", "/dir/sub/", "page", "html", "x=1&y=/z"}},
        {"http://host", {"http", "host", "", "", "", ""}},
        {"http://host/", {"http", "host", "/", "", "", ""}},
        {"http://host/news", {"http", "host", "/", "news", "", ""}},
        {"http://host/.htaccess", {"http", "host", "/", "", "htaccess", ""}},
        {"http://host/a.b.c?", {"http", "host", "/", "a.b", "c", ""}},
        {"file:///c:/site/a.html", {"file", "c:", "/site/", "a", "html", ""}},
        {"page.php?u=http://x/", {"", "page.php", "", "", "", "u=http://x/"}},
    };
    for (const Case& c : cases) {
        const AddressSplit s = SplitAddress(c.address);
        EXPECT_EQ(s.scheme, c.expected.scheme) << c.address;
        EXPECT_EQ(s.host, c.expected.host) << c.address;
        EXPECT_EQ(s.directory, c.expected.directory) << c.address;
        EXPECT_EQ(s.name, c.expected.name) << c.address;
        EXPECT_EQ(s.extension, c.expected.extension) << c.address;
        EXPECT_EQ(s.query, c.expected.query) << c.address;
    }
}

TEST(NetUtilsAddresses, SplitAddressParts) {
    struct Case {
        const char* address;
        AddressParts expected;
    };
    // The query is not split off here: the last slash anywhere, even one inside the query, ends
    // the directory, as the first row shows.
    const Case cases[] = {
        {"http://host/dir/page.html?x=/y", {"http", "host", "/dir/page.html?x=/", "y"}},
        {"http://host/page.html", {"http", "host", "/", "page.html"}},
        {"http://host", {"http", "host", "", ""}},
        {"file:///c:/site/a.html", {"file", "c:", "/site/", "a.html"}},
    };
    for (const Case& c : cases) {
        const AddressParts p = SplitAddressParts(c.address);
        EXPECT_EQ(p.scheme, c.expected.scheme) << c.address;
        EXPECT_EQ(p.host, c.expected.host) << c.address;
        EXPECT_EQ(p.directory, c.expected.directory) << c.address;
        EXPECT_EQ(p.file, c.expected.file) << c.address;
    }
}

TEST(NetUtilsAddresses, PagesAndExtensions) {
    const std::pair<const char*, bool> pages[] = {
        {"http://host/a.html", true},
        {"http://host/A.HTM", true},
        {"page.Dhtml", true},
        {"/home/u/site/x.php", true},
        {"http://host/dir/", true},
        {"http://host/news", true},
        {"c:\\dir.x\\page", true},
        {"/home/u/site.d/page", true},
        {"http://host/a.gif", false},
        {"/home/u/site/a.css", false},
        {"http://host/a.php?x=1.5", false},
        {"http://host.com", false},
    };
    for (const auto& [address, expected] : pages) {
        EXPECT_EQ(IsPageAddress(address), expected) << address;
    }

    // The extension keeps its dot and is looked for only after the last slash, backslash or colon;
    // a scheme-only address yields its host's last part, ".com".
    const std::pair<const char*, const char*> extensions[] = {
        {"a.tar.gz", ".gz"}, {"dir\\a.txt", ".txt"},
        {"a/b.c/d", ""},     {"b.c\\d", ""},
        {"c:x", ""},         {"a.", "."},
        {"plain", ""},       {"http://host.com", ".com"},
    };
    for (const auto& [path, expected] : extensions) {
        EXPECT_EQ(ExtractFileExt(path), expected) << path;
    }
}

TEST(NetUtilsAddresses, Pieces) {
    struct Case {
        const char* address;
        const char* fileName;
        const char* directory;
        const char* lastSegment;
    };
    const Case cases[] = {
        {"http://host/dir/a.html", "a.html", "http://host/dir/", "a.html"},
        {"http://host/dir/", "", "http://host/dir/", ""},
        {"http://host", "host", "http://", ""},
        {"plain", "plain", "", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameOfAddress(c.address), c.fileName) << c.address;
        EXPECT_EQ(DirectoryOfAddress(c.address), c.directory) << c.address;
        EXPECT_EQ(LastSegmentOfAddress(c.address), c.lastSegment) << c.address;
    }

    // Everything from the first '?' on is dropped.
    EXPECT_EQ(StripQuery("http://h/a?b?c"), "http://h/a");
    EXPECT_TRUE(HasQuery("http://h/a?b?c"));
    EXPECT_EQ(StripQuery("http://h/a"), "http://h/a");
    EXPECT_FALSE(HasQuery("http://h/a"));
}

}  // namespace
}  // namespace quillon
