#include "app/SiteFromCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/Commands.h"
#include "foundation/Exceptions.h"
#include "sitemodel/Site.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

class SiteFromCommandTest : public ::testing::Test {
protected:
    TSiteFromCommand Apply(const std::string& address) {
        return ApplySiteCommand(site, ParseAppCommand(address), root.Root());
    }

    testing::TempFolder root;
    TSite site;
};

TEST_F(SiteFromCommandTest, KindsAndTheirSettings) {
    struct Row {
        const char* Command;
        bool Add;
        TNewSiteKind Kind;
        bool NoReParse;
        bool ChangeExtensions;
        int PrimaryDepth;
    };
    // Each command runs on a fresh site, so no row sees another row's settings. Only the raw copy
    // turns reparsing on and extension changes off, and only the single page kind fixes the depth
    // at 1.
    const Row rows[] = {
        {"addsite", true, nkCustom, false, true, -1},
        {"addsiteadvanced", true, nkAdvanced, false, true, -1},
        {"addsitecopy", true, nkRawCopy, true, false, -1},
        {"addsitesinglepage", true, nkSinglePage, false, true, 1},
        // The kind's choice wins over the attribute.
        {"addsitesinglepage?primarydepth=5", true, nkSinglePage, false, true, 1},
        {"addsite?primarydepth=5", true, nkCustom, false, true, 5},
        {"newsite", false, nkCustom, false, true, -1},
    };
    for (const Row& row : rows) {
        TSite fresh;
        const TSiteFromCommand result = ApplySiteCommand(
            fresh, ParseAppCommand(std::string("app://") + row.Command), root.Root());
        EXPECT_EQ(result.AddCommand, row.Add) << row.Command;
        EXPECT_EQ(result.Kind, row.Kind) << row.Command;
        EXPECT_EQ(fresh.NoReParse(), row.NoReParse) << row.Command;
        EXPECT_EQ(fresh.ChangeExtensions(), row.ChangeExtensions) << row.Command;
        EXPECT_EQ(fresh.PrimaryDepth(), row.PrimaryDepth) << row.Command;
        // Without attributes the dialog is shown and the category is \Sites.
        EXPECT_TRUE(result.ShowDialog) << row.Command;
        EXPECT_EQ(result.CategoryPath, "\\Sites") << row.Command;
    }
}

TEST_F(SiteFromCommandTest, TheAddressKeepsItsQueryAndTheNameAndFolderFollowIt) {
    // An existing folder of that name makes the new site's folder take the suffix (2).
    std::filesystem::create_directory(root.Root() + "example.com");
    // treepath decodes %5C to backslashes; in url, %253F becomes %3F during parsing and then ?.
    const TSiteFromCommand result = Apply(
        "app://addsite?showdialog=no&treepath=%5CSites%5CNews%5C&url=http://www.example.com/"
        "a?b=1&c=%253F");
    EXPECT_FALSE(result.ShowDialog);
    EXPECT_EQ(result.CategoryPath, "\\Sites\\News\\");
    // "url" takes the rest of the command, decoded once more.
    EXPECT_EQ(site.FirstStartAddress(), "http://www.example.com/a?b=1&c=?");
    EXPECT_EQ(site.Name(), "example.com");
    EXPECT_EQ(site.Folder(), root.Root() + "example.com(2)/");
}

TEST_F(SiteFromCommandTest, NamesFoldersAndFileTypes) {
    Apply(
        "app://addsite?name=HTTPS://Example.org/&folder=/tmp/"
        "my%3Asite&filetypes=Graphics&url=http://x/");
    // The scheme is dropped from the name, but the trailing slash is kept.
    EXPECT_EQ(site.Name(), "Example.org/");
    EXPECT_EQ(site.Folder(), "/tmp/my3Asite/");  // made a legal folder name
    // Naming Graphics gives the graphics bit together with the text bit.
    EXPECT_EQ(site.FileTypes(), FileTypeBit(fgGraphics) | FileTypeBit(fgText));
}

TEST_F(SiteFromCommandTest, UnnamedFieldsKeepTheirNewSiteValues) {
    Apply("app://addsite?url=http://example.com/");
    // A site without these attributes keeps all file types, a lone saStrip action bit and SchWhen
    // of 0.
    EXPECT_EQ(site.FileTypes(), kAllFileTypes);
    EXPECT_EQ(site.Actions(), SiteActionBit(saStrip));
    EXPECT_EQ(site.SchWhen(), 0);
}

TEST_F(SiteFromCommandTest, AnotherCommandGetsAFolderThatMayExist) {
    std::filesystem::create_directory(root.Root() + "example.com");
    // Unlike addsite, this command takes the existing folder without a suffix.
    Apply("app://opensite?url=http://example.com/");
    EXPECT_EQ(site.Folder(), root.Root() + "example.com/");
}

TEST_F(SiteFromCommandTest, AnAttributeASiteDoesNotHaveIsRefused) {
    // An unknown attribute throws rather than being ignored.
    EXPECT_THROW(Apply("app://addsite?colour=red"), Exception);
}

}  // namespace
}  // namespace quillon
