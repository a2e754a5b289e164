/*
 * Tests TDeleteSite::DeleteSiteFiles, which removes a downloaded site's listed files with their
 * leftovers, the program's data files and the folders left empty. With Recycle set, the listed
 * files go to the trash under XDG_DATA_HOME, each with a .trashinfo naming its old path. Files of
 * the user's own stay, together with their folders, and OnInformation gets kMessage once. Listed
 * names that reach outside the folder are left alone. An unreadable list, or a folder without
 * Quillon/FileList.cfg, raises an error.
 */
#include "postprocess/DeleteSite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sitemodel/FileLists.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The exact text OnInformation must receive whenever something has to stay behind.
const std::string kMessage =
    "Folder could not be deleted fully.  Some non-Marlowe files are also in the directory";

// The program's own files of a site, as a finished download leaves them.
const char* const kDataFiles[] = {
    "FileList.cfg", "Strip.log",     "Parse.log",     "Recover.log", "Segments.dat",
    "LinkList.dat", "whatsnew.html", "Site.qln",      "Cookies.dat", "protected.html",
    "Quillon.dat",  "StripList.dat", "StripList.$$$",
};

// A site folder in a private folder that also holds the user's trash.
class DeleteSiteTest : public ::testing::Test {
protected:
    // Writes each file below the site folder and names it in the site's file
    // list ("FileList.dat" in its data subfolder).
    void Download(const std::vector<std::string>& names) {
        // A list rooted at the site folder, with each entry's local name given as a full path
        // below site_.
        TDiskFileList list("", site_);
        for (const std::string& name : names) {
            root_.Write("site/" + name, "bytes of " + name);
            AddFile(list, "http://example.com/" + name, "", 0, "", -1, 0, 0, 0, site_ + name);
        }
        // The data files are written after the listing, so the list does not name them; Save then
        // overwrites FileList.cfg with the real list.
        for (const char* data : kDataFiles) root_.Write("site/Quillon/" + std::string(data), "x");
        list.Save(site_ + "Quillon/FileList.cfg");
    }

    // Deletes the site's files; the messages shown are kept in messages_.
    void Delete(bool recycle) {
        TDeleteSite deleter;
        deleter.Recycle = recycle;
        deleter.OnInformation = [this](const std::string& text) { messages_.push_back(text); };
        deleter.DeleteSiteFiles(site_);
    }

    bool InSite(const std::string& name) const { return fs::exists(site_ + name); }
    // The names in the trash's files folder, sorted; empty when nothing was ever trashed.
    std::vector<std::string> Trashed() const {
        std::vector<std::string> names;
        if (fs::exists(trash_ + "files"))
            for (const auto& entry : fs::directory_iterator(trash_ + "files"))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TempFolder root_;
    // Points XDG_DATA_HOME into the temporary folder, so the trash is root_'s data/Trash and the
    // user's own trash is untouched.
    testing::ScopedEnv dataHome_{"XDG_DATA_HOME", root_.Path("data")};
    // The trailing slash lets site_ + name form a path directly.
    const std::string site_ = root_.Path("site/");
    const std::string trash_ = root_.Path("data/Trash/");
    std::vector<std::string> messages_;
};

// A .temp file beside a listed file, an unlisted index.htm beside index.html, and nested empty
// folders must all go, along with the site folder itself.
TEST_F(DeleteSiteTest, ACleanSiteFolderDisappearsWithoutAMessage) {
    Download({"index.html", "a/page.html", "a/b/c/picture.gif", "Quillon/favicon01.ico"});
    root_.Write("site/a/page.html.temp", "partial");
    root_.Write("site/index.htm", "older page");  // not listed: goes with index.html
    fs::create_directories(site_ + "a/empty/deeper");

    Delete(false);

    EXPECT_FALSE(fs::exists(site_));
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(Trashed().empty());
}

// The user's files keep a/mine and the site folder in place. b, which holds only a listed file, is
// removed.
TEST_F(DeleteSiteTest, TheUsersOwnFilesKeepTheirFoldersAndTheUserIsTold) {
    Download({"index.html", "a/page.html", "a/mine/page2.html", "b/c.gif"});
    root_.Write("site/a/mine/notes.txt", "the user's");
    root_.Write("site/top.txt", "the user's too");

    Delete(false);

    EXPECT_EQ(root_.Read("site/a/mine/notes.txt"), "the user's");
    EXPECT_EQ(root_.Read("site/top.txt"), "the user's too");
    for (const char* gone : {"index.html", "a/page.html", "a/mine/page2.html", "b", "Quillon"})
        EXPECT_FALSE(InSite(gone)) << gone;
    // A single message is given for all the files that stay.
    EXPECT_EQ(messages_, std::vector<std::string>{kMessage});
}

TEST_F(DeleteSiteTest, WithTheTrashOnDownloadedFilesCanBeRestored) {
    Download({"index.html", "a/page.html"});
    root_.Write("site/a/page.html.temp", "partial");
    root_.Write("site/index.htm", "older page");

    Delete(true);

    EXPECT_FALSE(fs::exists(site_));
    EXPECT_TRUE(messages_.empty());
    // Only listed files go to the trash; data files and "index.htm" are deleted.
    ASSERT_EQ(Trashed(), (std::vector<std::string>{"index.html", "page.html", "page.html.temp"}));
    // The trashed copy keeps the downloaded bytes.
    EXPECT_EQ(testing::FileText(trash_ + "files/page.html"), "bytes of a/page.html");
    const std::string info = testing::FileText(trash_ + "info/page.html.trashinfo");
    // The info file names the file's full former path.
    EXPECT_NE(info.find("Path=" + site_ + "a/page.html\n"), std::string::npos) << info;
}

// Both deletion modes run against the same outside files. Each pass downloads page.html again and
// adds list entries that climb out through "..", through a symlink, or both.
TEST_F(DeleteSiteTest, ListedNamesOutsideTheSiteFolderAreNeverTouched) {
    root_.Write("victim.txt", "outside");
    root_.Write("elsewhere/victim.txt", "outside too");
    root_.Write("elsewhere/index.htm", "outside three");
    fs::create_directories(site_);
    fs::create_directory_symlink(root_.Path("elsewhere"), site_ + "link");
    fs::create_directories(root_.Path("elsewhere/empty"));
    for (const bool recycle : {false, true}) {
        SCOPED_TRACE(recycle ? "to the trash" : "deleted");
        Download({"page.html"});
        {
            TDiskFileList list("", site_);
            list.Load(site_ + "Quillon/FileList.cfg", nullptr);
            // link/index.html would take the outside index.htm along as its leftover, and link/..
            // resolves outside the site through the symlink.
            for (const char* crafted : {"../victim.txt", "link/victim.txt", "link/index.html",
                                        "/../victim.txt", "link/.."}) {
                TFileDataHandle entry = list.NewEntry();
                entry->SetURL(std::string("http://example.com/") + crafted);
                entry->SetStoredLocalName(crafted);
            }
            list.Save(site_ + "Quillon/FileList.cfg");
        }
        // Cleared so each pass must give exactly one message.
        messages_.clear();

        Delete(recycle);

        EXPECT_FALSE(InSite("page.html"));
        EXPECT_EQ(root_.Read("victim.txt"), "outside");
        EXPECT_EQ(root_.Read("elsewhere/victim.txt"), "outside too");
        EXPECT_EQ(root_.Read("elsewhere/index.htm"), "outside three");
        EXPECT_TRUE(fs::exists(root_.Path("elsewhere/empty")));
        // The symlink itself stays, and with it the message.
        EXPECT_TRUE(fs::is_symlink(site_ + "link"));
        EXPECT_EQ(messages_, std::vector<std::string>{kMessage});
    }
    // Only the recycling pass fills the trash, and only with the listed page.
    EXPECT_EQ(Trashed(), std::vector<std::string>{"page.html"});
}

// The list file holds no valid list, so nothing may be removed, not even an empty folder.
TEST_F(DeleteSiteTest, AnUnreadableFileListStopsTheDeletionAndIsRaised) {
    root_.Write("site/page.html", "page");
    root_.Write("site/Quillon/FileList.cfg", "not a file list\n");
    fs::create_directories(site_ + "empty");

    testing::ExpectError([this] { Delete(false); },
                         "Error in file: " + site_ + "Quillon/FileList.cfg");

    EXPECT_TRUE(InSite("Quillon/FileList.cfg"));
    EXPECT_TRUE(InSite("empty"));
    EXPECT_EQ(messages_, std::vector<std::string>{kMessage});
}

TEST_F(DeleteSiteTest, AFolderThatIsNoSiteFolderIsRefused) {
    // Run in a folder of the test's own, so that a relative folder could only
    // ever reach into it.
    root_.Write("work/relative/Quillon/FileList.cfg", "");
    fs::create_directories(root_.Path("work/relative/empty"));
    const fs::path previous = fs::current_path();
    fs::current_path(root_.Path("work"));
    // An empty folder name and a relative one, with or without a trailing slash, are refused. The
    // message repeats the folder as given, although relative/Quillon/FileList.cfg exists.
    for (const std::string folder : {"", "relative", "relative/"}) {
        TDeleteSite deleter;
        testing::ExpectError([&] { deleter.DeleteSiteFiles(folder); },
                             "Not a site folder: " + folder);
    }
    // The working directory is restored so later tests are not run inside the temporary folder.
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(root_.Path("work/relative/empty")));
    EXPECT_TRUE(fs::exists(root_.Path("work/relative/Quillon/FileList.cfg")));
}

}  // namespace
}  // namespace quillon
