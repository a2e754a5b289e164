// The controller's files and folders: the sites file and its backup at
// start-up, opening a moved copy, importing a folder, deleting a site.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/ControllerFixture.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using SiteFiles = test::ControllerFixture;
using test::File;

TEST_F(SiteFiles, UnreadableSitesFileFallsBackToTheBackup) {
    struct TCase {
        bool BackupReadable;
        bool SiteKept;
    };
    // Each row starts from an empty data folder and saves one site, so both the sites file and its
    // backup hold that site before they are broken.
    for (const TCase row : {TCase{true, true}, TCase{false, false}}) {
        SCOPED_TRACE(row.BackupReadable);
        fs::remove_all(folders.Path("data"));
        StartFolders();
        MakeController();
        AddSite("Kept");
        controller.reset();  // saves again: the backup holds the site too
        const std::string broken = "<sites>\r\n<bogus>\r\n";
        folders.Write("data/Sites.dat", broken);
        if (!row.BackupReadable) folders.Write("data/Sites.bak", broken);
        // Clears the first start's messages so that only the second start's messages are checked.
        ui = {};

        MakeController();
        // The unreadable sites file is always warned about. An error follows only when the backup
        // is broken too, and then the site is lost.
        EXPECT_EQ(ui.Warnings, std::vector<std::string>{std::string(kSitesFileUnreadable)});
        EXPECT_EQ(ui.Errors, row.BackupReadable
                                 ? std::vector<std::string>{}
                                 : std::vector<std::string>{std::string(kBackupUnreadable)});
        EXPECT_EQ(controller->SiteNamed("Kept") != nullptr, row.SiteKept);
        EXPECT_EQ(folders.Read("data/Sites.dat"), broken) << "the failed file is left alone";
        controller.reset();
    }
}

TEST_F(SiteFiles, OpenSiteTakesAMovedCopy) {
    server.Put("/index.html", File("text/html", "<p>home</p>"));
    TSiteController& c = MakeController();
    TSite& site = AddSite("Moving");
    ASSERT_TRUE(c.DoGo(&site, false));
    ASSERT_TRUE(WaitForOutcomes(1));
    const std::string oldFolder = site.Folder();
    // The copy's folder survives this deletion, since it is renamed next.
    ASSERT_TRUE(c.DeleteSite(site, true, false));
    ASSERT_EQ(c.SiteNamed("Moving"), nullptr);
    fs::create_directories(folders.Path("moved"));
    fs::rename(folders.Path("copies/Moving"), folders.Path("moved/Moving"));

    TSite* opened = c.OpenSite(folders.Path("moved/Moving"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Name(), "Moving");
    EXPECT_EQ(opened->Folder(), folders.Path("moved/Moving/"));
    // The opened site remembers the folder it was downloaded into.
    EXPECT_EQ(opened->OldFolder, oldFolder);
    EXPECT_EQ(opened->RootFile(), folders.Path("moved/Moving/index.html"));
    ASSERT_EQ(ui.Information.size(), 1u);
    EXPECT_EQ(ui.Information[0],
              "The Site \"Moving\" was added into the site tree at \"\\Sites\\\".");

    // Opening the same folder again returns the site already loaded and reports where it sits.
    EXPECT_EQ(c.OpenSite(folders.Path("moved/Moving")), opened);
    EXPECT_EQ(ui.Information.back(),
              "That site is already loaded in the site tree at \"\\Sites\\\" as \"Moving\".");
    // A folder without a site copy of its own gives no site and one error.
    EXPECT_EQ(c.OpenSite(folders.Path("moved")), nullptr);
    EXPECT_EQ(ui.Errors.size(), 1u);
}

TEST_F(SiteFiles, ImportBuildsTheListOfAFolderOfPages) {
    folders.Write("import/index.html", "<a href=\"a.html\">a</a><a href=\"new.html\">n</a>");
    folders.Write("import/a.html", "<p>a</p>");
    TSiteController& c = MakeController();
    const int before = c.Sites().Count();

    // The start address gains a trailing slash, and the new site's next action is saUpdate.
    TSite* site = c.ImportSite(folders.Path("import"), "http://www.example.com/docs", "Imported");
    ASSERT_NE(site, nullptr) << (ui.Errors.empty() ? "" : ui.Errors[0]);
    EXPECT_EQ(site->FirstStartAddress(), "http://www.example.com/docs/");
    EXPECT_EQ(site->Folder(), folders.Path("import/"));
    EXPECT_EQ(site->RootFile(), folders.Path("import/index.html"));
    EXPECT_EQ(site->Action(), saUpdate);
    EXPECT_EQ(site->Actions(), 3);
    EXPECT_NE(c.Sites().SiteTree().NodeOfSite(*site), nullptr);
    EXPECT_TRUE(fs::exists(folders.Path("import/Quillon/FileList.dat")));

    fs::create_directories(folders.Path("empty"));
    // An empty folder fails to import and adds no site, so the count stays one above where it
    // started.
    EXPECT_EQ(c.ImportSite(folders.Path("empty"), "http://www.example.com/", "Nothing"), nullptr);
    EXPECT_EQ(ui.Errors, std::vector<std::string>{"Error importing site."});
    EXPECT_EQ(c.Sites().Count(), before + 1);
}

TEST_F(SiteFiles, DeleteRemovesFilesAndSiteButNotAnActiveOne) {
    server.Put("/index.html", File("text/html", "<p>home</p>"));
    TSiteController& c = MakeController();
    TSite& site = AddSite("Doomed");
    ASSERT_TRUE(c.DoGo(&site, false));
    // While the site is running, deletion is refused with the busy warning.
    EXPECT_FALSE(c.DeleteSite(site, true, true));
    EXPECT_EQ(ui.Warnings, std::vector<std::string>{std::string(kSiteBusyText)});
    ASSERT_TRUE(WaitForOutcomes(1));
    ASSERT_EQ(c.History().Count(), 1);

    // Once the run has ended, deletion removes the copy's folder, the site, its history entry and
    // its name from the saved sites file.
    EXPECT_TRUE(c.DeleteSite(site, true, true));
    EXPECT_FALSE(fs::exists(folders.Path("copies/Doomed")));
    EXPECT_EQ(c.SiteNamed("Doomed"), nullptr);
    EXPECT_EQ(c.History().Count(), 0);
    EXPECT_EQ(folders.Read("data/Sites.dat").find("Doomed"), std::string::npos);
}

TEST_F(SiteFiles, PausedEntriesOfMissingSitesAreDropped) {
    // The paused list names a site id that no site has.
    folders.Write("data/active.dat", "7\r\n");
    MakeController();
    // The entry is dropped, the file is removed and the missing id is logged.
    EXPECT_TRUE(controller->PausedList().Ids().empty());
    EXPECT_FALSE(fs::exists(folders.Path("data/active.dat")));
    EXPECT_NE(folders.Read("data/Log.log").find("Active site can't be found: 7"),
              std::string::npos);
}

}  // namespace
}  // namespace quillon
