/*
 * Checks the step that turns any proposed local path into one below the site folder, through
 * SafeLocalName and SafeNameBelow called directly or reached through URLToLocalPath and
 * LocalNameForPath. ExpectSafe states the properties every result must have. The tests feed it
 * ".." sequences, encoded dots, backslashes, NUL and control bytes, names of the program's data
 * folder, and names and paths beyond the length limits, checking that shortened names are stable
 * and stay distinct.
 */
#include "sitemodel/SafePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/NetUtils.h"
#include "sitemodel/QlnUtils.h"

namespace quillon {
namespace {

const std::string kFolder = "/srv/sites/example/";
const std::string kRoot = "http://host/";

// Requires path to start with kFolder, which ExpectSafe asserts before calling this.
std::vector<std::string> ComponentsBelowFolder(const std::string& path) {
    std::vector<std::string> components;
    for (const auto& part : std::filesystem::path(path.substr(kFolder.size())))
        components.push_back(part.string());
    return components;
}

// What every result of the gate must be: a normalized path strictly below the
// folder, of names and a length the file system takes, that the gate keeps.
void ExpectSafe(const std::string& result, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(result.starts_with(kFolder)) << result;
    ASSERT_GT(result.size(), kFolder.size());
    EXPECT_EQ(std::filesystem::path(result).lexically_normal().string(), result);
    // kNameSuffixRoom is kept free so that suffixes added later still fit within kMaxPathLength.
    EXPECT_LE(result.size() + kNameSuffixRoom, kMaxPathLength);
    EXPECT_EQ(result.find('\0'), std::string::npos);
    EXPECT_EQ(result.find('\\'), std::string::npos);
    for (const std::string& component : ComponentsBelowFolder(result)) {
        EXPECT_FALSE(component.empty() || component == "." || component == "..") << result;
        EXPECT_LE(component.size(), kMaxNameLength);
    }
    // The file's name leaves room for the suffixes the program adds.
    EXPECT_LE(ComponentsBelowFolder(result).back().size(), kMaxFileNameLength);
    // A result passed through the check again must come back unchanged.
    EXPECT_EQ(SafeLocalName(kFolder, result), result);
}

// Builds a local name the way an address is saved, with 7 as the number, so numbered names end in
// ".7.html".
std::string LocalName(const std::string& address, const std::string& formData = "") {
    bool numbered = false;
    return LocalNameForPath(kFolder, URLToLocalPath(address, kFolder, kRoot), formData, 7,
                            numbered);
}

TEST(SafeLocalName, HostileAddressesStayBelowTheFolder) {
    struct Case {
        std::string address;
        std::string expected;  // below the folder; empty: only checked for safety
    };
    const std::string longSegment(300, 'a');
    // Both run to about 5000 characters: one as a single long segment, the other as many short
    // folders ending in a page.
    std::string longAddress = kRoot;
    while (longAddress.size() < 5000) longAddress += "segment-";
    std::string manySegments = kRoot;
    while (manySegments.size() < 5000) manySegments += "abcdefghi/";
    manySegments += "page.html";

    for (const Case& c : {
             // Percent-encoded dots are not decoded into "..", since "%" becomes "$"; NUL and
             // control bytes become two hex digits, so "a\0" is the name "a00"; a query on the
             // root gives the numbered name ".7.html" with an empty stem; "#" cuts everything
             // after it; "Quillon" in any case as the first component gains "_", while "QuillonX"
             // does not.
             Case{"http://host/../../../../etc/passwd", "etc/passwd"},
             Case{"http://host/a/../../../../etc/passwd", "etc/passwd"},
             Case{"../../../../etc/passwd", "etc/passwd"},
             Case{"http://other/../../x", "x"},
             Case{"http://host/%2e%2e/%2E%2E/etc/passwd", "$2e$2e/$2E$2E/etc/passwd"},
             Case{"http://host/..%2f..%2fetc%2fpasswd", "..$2f..$2fetc$2fpasswd"},
             Case{"http://host/.%2e/x", ".$2e/x"},
             Case{"http://host/\\..\\..\\etc\\passwd", "etc/passwd"},
             Case{std::string("http://host/a\0/../b", 19), "b"},
             Case{std::string("http://host/a\0/b", 16), "a00/b"},
             Case{std::string("http://host/\0\x01.html", 19), "0001.html"},
             Case{"http://host//etc/passwd", "etc/passwd"},
             Case{"//etc/passwd", "etc/passwd"},
             Case{"/etc/passwd", "etc/passwd"},
             Case{"file:///etc/passwd", "etc/passwd"},
             Case{"http://host/...", "..."},
             Case{"http://host/", "index.html"},
             Case{"http://host/a/..", "index.html"},
             Case{"http://host/dir/", "dir/index.html"},
             Case{"http://host/?../../x", ".7.html"},
             Case{"http://host/a#/../../../x", "a"},
             Case{"http://host/Quillon/Cookies.dat", "Quillon_/Cookies.dat"},
             Case{"http://host/a/../quillon/FileList.dat", "quillon_/FileList.dat"},
             Case{"http://host/Quillon", "Quillon_"},
             Case{"http://host/QuillonX/a", "QuillonX/a"},
             Case{kRoot + longSegment + ".html", ""},
             Case{longAddress, ""},
             Case{manySegments, ""},
         }) {
        const std::string result = LocalName(c.address);
        ExpectSafe(result, c.address.substr(0, 80));
        if (!c.expected.empty()) {
            EXPECT_EQ(result, kFolder + c.expected);
        }
    }
}

// An overlong name is cut to exactly kMaxFileNameLength, keeping its start and ".html" with eight
// characters between a "~" and the extension; the same address must give the same name and
// different addresses different names.
TEST(SafeLocalName, LongNamesAreShortenedStablyAndStayDistinct) {
    const std::string stem(300, 'a');
    const std::string first = LocalName(kRoot + "dir/" + stem + "1.html");
    const std::string second = LocalName(kRoot + "dir/" + stem + "2.html");
    EXPECT_EQ(first, LocalName(kRoot + "dir/" + stem + "1.html"));
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        ExpectSafe(name, "long name");
        const std::string last = ComponentsBelowFolder(name).back();
        EXPECT_EQ(last.size(), kMaxFileNameLength);
        EXPECT_TRUE(last.starts_with("aaaa")) << last;
        EXPECT_TRUE(last.ends_with(".html")) << last;
        EXPECT_EQ(last[kMaxFileNameLength - 5 - 9], '~') << last;
    }
}

TEST(SafeLocalName, OverlongPathsAreShortenedStablyAndStayDistinct) {
    std::string base = kRoot;
    while (base.size() < 6000) base += "abcdefghijklmnopqrstuvwxyz/";
    const std::string first = LocalName(base + "one.html");
    const std::string second = LocalName(base + "two.html");
    ExpectSafe(first, "first");
    ExpectSafe(second, "second");
    // Two 6000-character addresses that differ only in the last name must not collapse to one
    // path.
    EXPECT_NE(first, second);
    EXPECT_EQ(first, LocalName(base + "one.html"));
    EXPECT_TRUE(first.ends_with(".html"));
    // Only the tail gives way: the leading folders are kept.
    EXPECT_TRUE(
        first.starts_with(kFolder + "abcdefghijklmnopqrstuvwxyz/abcdefghijklmnopqrstuvwxyz/"));
}

TEST(SafeLocalName, AnOverlongPathInTheDataSubfolderStaysWithinTheLimitOnceMovedOut) {
    // A name of the greatest length, taken as it is until its first folder
    // gets its "_".
    std::string candidate = kFolder + "quillon/";
    // Folders are added while 100 characters of room remain, then "p"s pad the name so the whole
    // path is exactly kMaxPathLength - kNameSuffixRoom long.
    while (candidate.size() + 100 < kMaxPathLength - kNameSuffixRoom)
        candidate += "abcdefghijklmnopqrstuvwxyz/";
    candidate += std::string(kMaxPathLength - kNameSuffixRoom - candidate.size() - 5, 'p');
    candidate += ".html";
    ASSERT_EQ(SafeLocalName(kFolder, candidate), candidate);
    // Renaming the first folder to "quillon_" adds one character, so SafeNameBelow must shorten
    // the name to stay within the limit, and a second call must change nothing.
    const std::string name = SafeNameBelow(kFolder, candidate);
    ExpectSafe(name, "moved out");
    EXPECT_TRUE(name.starts_with(kFolder + "quillon_/abcdefghijklmnopqrstuvwxyz/")) << name;
    EXPECT_LE(name.size(), kMaxPathLength - kNameSuffixRoom);
    EXPECT_EQ(SafeNameBelow(kFolder, name), name);
}

TEST(SafeLocalName, Candidates) {
    struct Case {
        std::string folder;
        std::string candidate;
        std::string result;
    };
    for (const Case& c : {
             // The folder itself and an empty candidate both give index.html, "/srv/site2" is not
             // taken as inside "/srv/site", bytes 0x1F and 0x7F become hex digits, and bytes above
             // 0x7F, spaces and "&" are kept.
             Case{"/srv/site/", "/srv/site/a/b.html", "/srv/site/a/b.html"},
             Case{"/srv/site", "/srv/site/a/b.html", "/srv/site/a/b.html"},
             Case{"/srv/site/", "a/../../b", "/srv/site/b"},
             Case{"/srv/site/", "/etc/passwd", "/srv/site/etc/passwd"},
             Case{"/srv/site/", "/srv/site2/x", "/srv/site/srv/site2/x"},
             Case{"/srv/site/", "/srv/site", "/srv/site/index.html"},
             Case{"/srv/site/", "", "/srv/site/index.html"},
             Case{"/srv/site/", "/srv/site/dir/./", "/srv/site/dir/index.html"},
             Case{"/srv/site/", "/srv/site/a//b/./c", "/srv/site/a/b/c"},
             Case{"/srv/site/", "sub\\page.html", "/srv/site/sub/page.html"},
             Case{"/srv/site/", std::string("a\x1f\x7f", 3), "/srv/site/a1F7F"},
             Case{"/srv/site/", "caf\xC3\xA9 & co.html", "/srv/site/caf\xC3\xA9 & co.html"},
         }) {
        EXPECT_EQ(SafeLocalName(c.folder, c.candidate), c.result) << c.candidate;
    }
}

TEST(SafeLocalName, ComponentLengthLimit) {
    // A folder may use the whole limit; a file's name leaves room for
    // ".temp" and the other suffixes.
    const std::string folder(kMaxNameLength, 'f');
    const std::string fits(kMaxFileNameLength, 'b');
    EXPECT_EQ(SafeLocalName(kFolder, folder + "/" + fits), kFolder + folder + "/" + fits);
    // Every length from one past kMaxFileNameLength up to kMaxNameLength, plus ".html", is cut to
    // exactly kMaxFileNameLength.
    for (std::size_t length = kMaxFileNameLength + 1; length <= kMaxNameLength; ++length) {
        const std::string name = SafeLocalName(kFolder, std::string(length, 'b') + ".html");
        EXPECT_EQ(name.size(), kFolder.size() + kMaxFileNameLength) << length;
    }

    // A long extension gives way to the start of the name.
    const std::string longExtension = "x." + std::string(300, 'e');
    const std::string shortened = SafeLocalName(kFolder, longExtension);
    EXPECT_EQ(shortened.size(), kFolder.size() + kMaxFileNameLength);
    // As with ".html", eight characters follow the "~".
    EXPECT_EQ(shortened.substr(shortened.size() - 9, 1), "~");

    // The cut does not split a two-byte UTF-8 sequence.
    std::string accented = "a";
    while (accented.size() < 300) accented += "\xC3\xA9";
    const std::string cut = SafeLocalName(kFolder, accented);
    const std::string name = cut.substr(kFolder.size());
    const std::string start = name.substr(0, name.find('~'));
    // An even length would mean the cut split one of the two-byte sequences.
    EXPECT_EQ(start.size() % 2, 1u) << "\"a\" and whole two-byte sequences";
    EXPECT_LE(name.size(), kMaxNameLength);
}

}  // namespace
}  // namespace quillon
