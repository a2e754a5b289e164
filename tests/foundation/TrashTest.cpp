/*
 * Tests MoveToTrash against a trash folder under a temporary XDG data home. It covers the moved
 * file, its .trashinfo record with a percent-encoded path and a deletion time, folder permissions,
 * distinct names for namesakes, shortening of long names, symbolic links, refused inputs, and
 * moves across file systems. The fixture builds the temporary home first and then points
 * XDG_DATA_HOME at it, so TrashFolder resolves to the test's own trash.
 */
#include "foundation/Trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A private XDG data folder, so the trash under test is the test's own.
class TrashTest : public ::testing::Test {
protected:
    // The path a trashed entry takes under files/, given the name MoveToTrash returned.
    std::string Trashed(const std::string& name) const { return trash_ + "files/" + name; }
    // The text of the matching record under info/, named after the trashed entry plus
    // ".trashinfo".
    std::string Info(const std::string& name) const {
        return testing::FileText(trash_ + "info/" + name + ".trashinfo");
    }

    testing::TempFolder home_;
    // Members are initialised in declaration order, so home_ exists before its paths are used here
    // and in trash_.
    testing::ScopedEnv dataHome_{"XDG_DATA_HOME", home_.Path("data")};
    const std::string trash_ = home_.Path("data/Trash/");
};

TEST_F(TrashTest, MovesTheFileAndRecordsWhereItCameFrom) {
    const std::string file = home_.Write("site/a b%.html", "page");
    ASSERT_EQ(TrashFolder(), trash_);

    const std::optional<std::string> name = MoveToTrash(file);

    // The file keeps its own name when nothing in the trash has that name yet.
    ASSERT_EQ(name, "a b%.html");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(testing::FileText(Trashed(*name)), "page");
    const std::regex info(
        "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    const std::string text = Info(*name);
    ASSERT_TRUE(std::regex_match(text, match, info)) << text;
    // In Path, the space and the percent sign are percent-encoded as %20 and %25.
    EXPECT_EQ(match[1].str(), home_.Root() + "site/a%20b%25.html");
    // The trash folder and its files and info subfolders are each created with mode 0700.
    for (const char* folder : {"", "files", "info"}) {
        struct stat status {};
        ASSERT_EQ(stat((trash_ + folder).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
}

// Twelve files, all named index.html but in different folders, must each get a distinct name. The
// first keeps index.html and another gets index.2.html, with the number placed before the
// extension.
TEST_F(TrashTest, FilesOfOneNameGetNamesOfTheirOwn) {
    std::set<std::string> names;
    for (int i = 0; i < 12; ++i) {
        const std::string content = std::to_string(i);
        const std::optional<std::string> name =
            MoveToTrash(home_.Write("site" + content + "/index.html", content));
        ASSERT_TRUE(name);
        EXPECT_TRUE(names.insert(*name).second) << *name;
        EXPECT_EQ(testing::FileText(Trashed(*name)), content);
        EXPECT_NE(Info(*name).find("/site" + content + "/index.html\n"), std::string::npos);
    }
    EXPECT_TRUE(names.count("index.html"));
    EXPECT_TRUE(names.count("index.2.html"));
}

TEST_F(TrashTest, ANameTooLongForItsInfoFileIsShortened) {
    // 250 x's plus ".html" is 255 bytes, so adding ".trashinfo" would pass 255. The name is
    // shortened to fit while keeping its extension.
    const std::string longName = std::string(250, 'x') + ".html";
    const std::string file = home_.Write(longName, "page");

    const std::optional<std::string> name = MoveToTrash(file);

    ASSERT_TRUE(name);
    EXPECT_LE(name->size() + std::string(".trashinfo").size(), 255u);
    EXPECT_TRUE(name->ends_with(".html"));
    EXPECT_EQ(testing::FileText(Trashed(*name)), "page");
    EXPECT_FALSE(Info(*name).empty());
}

TEST_F(TrashTest, ASymbolicLinkIsTrashedAsTheLink) {
    const std::string target = home_.Write("keep.txt", "mine");
    const std::string link = home_.Path("site/link.txt");
    fs::create_directories(home_.Path("site"));
    fs::create_symlink(target, link);

    // The link itself is moved, and the file it points to keeps its content.
    ASSERT_EQ(MoveToTrash(link), "link.txt");

    EXPECT_TRUE(fs::is_symlink(Trashed("link.txt")));
    EXPECT_EQ(home_.Read("keep.txt"), "mine");
}

// Missing paths and folders, with or without a trailing slash, give no name and leave no record in
// info/.
TEST_F(TrashTest, MissingFilesAndFoldersStayOutOfTheTrash) {
    fs::create_directories(home_.Path("site/sub"));
    home_.Write("site/sub/a.html", "page");

    EXPECT_FALSE(MoveToTrash(home_.Path("site/missing.html")));
    EXPECT_FALSE(MoveToTrash(home_.Path("site/sub")));
    EXPECT_FALSE(MoveToTrash(home_.Path("site/sub/")));

    EXPECT_EQ(home_.Read("site/sub/a.html"), "page");
    EXPECT_FALSE(fs::exists(trash_ + "info") && !fs::is_empty(trash_ + "info"));
}

// Skipped unless /dev/shm lies on a different device from the temporary home, since only then must
// the move cross file systems.
TEST_F(TrashTest, AFileOnAnotherFileSystemIsCopiedThenRemoved) {
    struct stat shm {
    }, temp{};
    if (stat("/dev/shm", &shm) != 0 || stat(home_.Root().c_str(), &temp) != 0 ||
        shm.st_dev == temp.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    char pattern[] = "/dev/shm/quillon-trash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/a.html";
    std::ofstream(file) << "page";
    fs::permissions(file, fs::perms(0640));

    const std::optional<std::string> name = MoveToTrash(file);

    EXPECT_FALSE(fs::exists(file));
    // The scratch folder is removed before the assertions, so a failing ASSERT does not leave it
    // behind.
    fs::remove_all(pattern);
    ASSERT_EQ(name, "a.html");
    EXPECT_EQ(testing::FileText(Trashed("a.html")), "page");
    // The copy keeps the 0640 permissions of the original.
    EXPECT_EQ(fs::status(Trashed("a.html")).permissions(), fs::perms(0640));
}

}  // namespace
}  // namespace quillon
