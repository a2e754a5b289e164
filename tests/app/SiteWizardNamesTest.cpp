/*
 * Tests how the site wizard derives a site name from the address and a folder from the name for
 * each wizard mode. NameForAddress and FolderForName return nullopt when the field must stay as it
 * is. Typing into a field stops that following until PagesLoaded is called. The last test covers
 * finding and choosing a category path in the site tree.
 */
#include "app/SiteWizardNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/CategoryPath.h"
#include "sitemodel/SiteList.h"
#include "sitemodel/SiteTree.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Each test gets a fresh temporary root folder and an empty site list.
class SiteWizardNamesTest : public ::testing::Test {
protected:
    testing::TempFolder root;
    TSiteList sites;
};

TEST_F(SiteWizardNamesTest, NameAndFolderFollowTheAddressByMode) {
    // The existing example.com folder makes the new-site folder collide and get "(2)".
    std::filesystem::create_directory(root.Root() + "example.com");
    // Another site named taken.org makes the new-site name collide and get " (2)".
    sites.NewSite().SetName("taken.org");
    struct Row {
        TSiteWizardMode Mode;
        const char* Address;
        std::optional<std::string> Name;
        std::optional<std::string> Folder;  // below the root, for the name given
    };
    const Row rows[] = {
        // New: a folder that exists already gets "(2)"; a name another site has gets " (2)".
        {wmNew, "http://www.example.com/", "example.com", "example.com(2)/"},
        {wmNew, "http://taken.org/a", "taken.org (2)", "taken.org (2)/"},
        // Import: the folder is the site's as it is, existing or not.
        {wmImport, "http://example.com/", "example.com", "example.com/"},
        // Edit: the name follows, the folder stays.
        {wmEdit, "http://taken.org/", "taken.org", std::nullopt},
    };
    for (const Row& row : rows) {
        // A new TSiteWizardNames for each row, built with that row's mode, the root and the site
        // list.
        TSiteWizardNames names(row.Mode, root.Root(), &sites);
        const std::optional<std::string> name = names.NameForAddress(row.Address);
        EXPECT_EQ(name, row.Name) << row.Address;
        const std::optional<std::string> folder = names.FolderForName(name.value_or(""));
        // In edit mode FolderForName gives nullopt, so the folder field is left unchanged.
        EXPECT_EQ(folder, row.Folder ? std::optional(root.Root() + *row.Folder) : std::nullopt)
            << row.Address;
    }
}

TEST_F(SiteWizardNamesTest, TypingStopsTheFollowingUntilThePagesAreLoadedAgain) {
    TSiteWizardNames names(wmNew, root.Root(), &sites);
    // After NameTyped the name no longer follows the address, while the folder still follows the
    // name.
    names.NameTyped();
    EXPECT_EQ(names.NameForAddress("http://example.com/"), std::nullopt);
    EXPECT_EQ(names.FolderForName("mine"), root.Root() + "mine/");
    // FolderTyped stops the folder following as well; PagesLoaded makes both follow again.
    names.FolderTyped();
    EXPECT_EQ(names.FolderForName("mine"), std::nullopt);
    names.PagesLoaded();
    EXPECT_EQ(names.NameForAddress("http://example.com/"), "example.com");
    EXPECT_EQ(names.FolderForName("mine"), root.Root() + "mine/");
}

TEST_F(SiteWizardNamesTest, ANameThatCannotBeAFolderIsMadeLegal) {
    TSiteWizardNames names(wmNew, root.Root(), &sites);
    // The name keeps the port with its colon; only the folder turns the colon into '_'.
    EXPECT_EQ(names.NameForAddress("http://127.0.0.1:8081/x"), "127.0.0.1:8081");
    EXPECT_EQ(names.FolderForName("127.0.0.1:8081"), root.Root() + "127.0.0.1_8081/");
    // A '/' in the name also becomes '_', so the folder stays one level below the root.
    EXPECT_EQ(names.FolderForName("a/b"), root.Root() + "a_b/");
}

TEST(CategoryPathTest, ThePathOfTheChosenCategoryOrTheTop) {
    TSiteList sites;
    // With no category chosen, the path is the top "\Sites\".
    EXPECT_EQ(ChosenCategoryPath(sites, nullptr), "\\Sites\\");
    TTreeNode* business = sites.FindOrCreateCategoryPath("\\Sites\\Business\\", true);
    ASSERT_NE(business, nullptr);
    EXPECT_EQ(ChosenCategoryPath(sites, business), "\\Sites\\Business\\");
    EXPECT_EQ(ChosenCategoryPath(sites, nullptr), "\\Sites\\");

    EXPECT_EQ(CategoryToSelect(sites, "\\Sites\\Business\\"), business);
    // The lookup matches "\sites\" in any case and without the trailing backslash. An unknown
    // path, the top alone or an empty path select the tree's first node.
    EXPECT_EQ(CategoryToSelect(sites, "\\sites\\Business"), business);
    EXPECT_EQ(CategoryToSelect(sites, "\\Sites\\Missing\\"), sites.SiteTree().First());
    EXPECT_EQ(CategoryToSelect(sites, "\\Sites"), sites.SiteTree().First());
    EXPECT_EQ(CategoryToSelect(sites, ""), sites.SiteTree().First());
}

}  // namespace
}  // namespace quillon
