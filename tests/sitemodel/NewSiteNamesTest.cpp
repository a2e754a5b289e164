/*
 * Checks the three steps of naming a new site: deriving a display name from an address, making
 * that name unique among the sites of a TSiteList, and choosing a new folder under a root that the
 * file system accepts and that does not exist yet. Each test drives the function with a table of
 * inputs and the results expected.
 */
#include "sitemodel/NewSiteNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sitemodel/SiteList.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

TEST(NewSiteNamesTest, NameIsTheHostWithAPortThatIsNotTheDefault) {
    struct Row {
        const char* Address;
        const char* Name;
    };
    const Row rows[] = {
        {"http://www.Example.COM/", "example.com"},
        {"https://docs.example.com/guide/index.html", "docs.example.com"},
        {"http://127.0.0.1:8081/", "127.0.0.1:8081"},
        {"http://Localhost:8081/", "localhost:8081"},
        {"http://[::1]:8081/", "[::1]:8081"},
        {"http://[2001:DB8::1]/a", "[2001:db8::1]"},
        {"http://example.com:80/", "example.com"},
        {"https://example.com:443/", "example.com"},
        {"https://example.com:80/", "example.com:80"},
        {"http://example.com:443/", "example.com:443"},
        {"http://user:pw@www.example.com:8080/x", "example.com:8080"},
        {"http://example.com?q=1", "example.com"},
        {"example.com/page.html", "example.com"},
        {"http://www/", "www"},
        {"http://www./", "www"},
        {"http://example.com./", "example.com"},
        {"http:///path", ""},
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(SiteNameForAddress(row.Address), row.Name) << row.Address;
}

// Taken names are compared without regard to case, while the result keeps the caller's spelling.
// With "(2)" and "(4)" taken, the lowest free number, 3, is chosen rather than one past the
// highest.
TEST(NewSiteNamesTest, NameTakenByAnotherSiteGetsTheNextNumber) {
    TSiteList sites;
    EXPECT_EQ(UniqueSiteName(sites, "example.com"), "example.com");
    sites.NewSite().SetName("example.com");
    EXPECT_EQ(UniqueSiteName(sites, "Example.COM"), "Example.COM (2)");
    sites.NewSite().SetName("EXAMPLE.com (2)");
    sites.NewSite().SetName("example.com (4)");
    EXPECT_EQ(UniqueSiteName(sites, "example.com"), "example.com (3)");
    EXPECT_EQ(UniqueSiteName(sites, "other"), "other");
}

// ":", "/" and "?" become "_" while brackets stay, ".." is replaced by "site", and an existing
// folder gets "(2)".
TEST(NewSiteNamesTest, FolderIsALegalUnusedFolderBelowTheRoot) {
    testing::TempFolder root;
    const std::string base = root.Root();  // with its trailing "/"
    struct Row {
        const char* Name;
        const char* Folder;
    };
    const Row rows[] = {
        {"example.com", "example.com"},
        {"127.0.0.1:8081", "127.0.0.1_8081"},
        {"[::1]:8081", "[__1]_8081"},
        {"a/b?c", "a_b_c"},
        {"..", "site"},
        {"taken", "taken(2)"},
    };
    // Made before the loop so the "taken" row meets an existing folder.
    std::filesystem::create_directory(base + "taken");
    for (const Row& row : rows) EXPECT_EQ(NewSiteFolder(base, row.Name), base + row.Folder);
    // A root without its trailing slash must give the same folder as one with it.
    const std::string withoutSlash = base.substr(0, base.size() - 1);
    EXPECT_EQ(NewSiteFolder(withoutSlash, "taken"), base + "taken(2)");
}

}  // namespace
}  // namespace quillon
