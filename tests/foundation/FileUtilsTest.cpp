/*
 * Checks file and folder helpers. These cover making any string a legal file name and validating
 * paths, picking a free folder name, deleting files and folders, creating folder chains and
 * reading file sizes. They also cover creating temporary files, with errors that carry the system
 * error code, and finding the per-user data and documents folders from XDG variables. The fixture
 * gives each test a fresh temporary folder and restores changed environment variables through
 * ScopedEnv.
 */
#include "foundation/FileUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class FileUtilsFolder : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.Path(name); }
    void Write(const std::string& name, const std::string& content) const {
        folder_.Write(name, content);
    }

    testing::TempFolder folder_;
    // Bound after folder_ exists because it is declared after it. Root() ends in a separator, as
    // the prefix checks below rely on.
    const std::string& root_ = folder_.Root();
};

TEST(LegalFileName, EncodesBytesThatCannotStandInFileNames) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Each byte that cannot stand in a file name becomes its two upper-case hex digits without a
    // '%', and the result passes IsValidPath. Only the second slash of a pair is encoded, and ':'
    // survives only as the second byte. Spaces, '$', '#' and bytes from 0x7f up are kept.
    const Case cases[] = {
        {"/home/user/site/index.html", "/home/user/site/index.html"},
        {"", ""},
        {"/site//a.html", "/site2F/a.html"},
        {"/site///a.html", "/site2F2F/a.html"},
        {"/site/\\a.html", "/site2F5Ca.html"},
        {"/site\\b.html", "/site5Cb.html"},
        {"a\"b%c&d*e:f<g>h?i|j", "a22b25c26d2Ae3Af3Cg3Eh3Fi7Cj"},
        {"c:/site/x", "c:/site/x"},  // a ":" as the second byte stays
        {"ab:c", "ab3Ac"},
        {":a", "3Aa"},
        {std::string("a\x01\x1f\tb\n", 6), "a011F09b0A"},
        {std::string("\0z", 2), "00z"},
        {"caf\xe9 \x7f~#$!", "caf\xe9 \x7f~#$!"},
        {"page.php$id=3.57.html", "page.php$id=3.57.html"},
    };
    for (const Case& c : cases) {
        const std::string result = LegalFileName(c.in);
        EXPECT_EQ(result, c.out) << c.in;
        EXPECT_TRUE(IsValidPath(result)) << result;
    }
}

TEST(IsValidPath, AcceptsOnlyLegalBytes) {
    struct Case {
        const char* path;
        bool valid;
    };
    // A path may start with exactly two slashes, but may not contain "//" elsewhere, a third
    // leading slash, a backslash, control bytes, '?', '*', '|' or '%'. A ':' is valid only as the
    // second byte. An empty path is valid.
    const Case cases[] = {
        {"/home/user/site", true},
        {"relative/name.txt", true},
        {"", true},
        {"//server/share", true},
        {"/a//b", false},
        {"/a/\\b", false},
        {"a\\b", false},
        {"c:/x", true},
        {"/c:x", false},
        {"/a?b", false},
        {"/a*", false},
        {"/a|b", false},
        {"/a\tb", false},
        {"/a%20b", false},
        {"/caf\xe9", true},
        {"///three", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidPath(c.path), c.valid) << c.path;
}

TEST_F(FileUtilsFolder, UniqueFolderNameCountsUpPastExistingNames) {
    EXPECT_EQ(UniqueFolderName(Path("site")), Path("site"));
    // A trailing separator, '/' or '\', is stripped before checking.
    EXPECT_EQ(UniqueFolderName(Path("site/")), Path("site"));
    fs::create_directory(Path("site"));
    // Numbering starts at (2) and goes past any name already taken, whether by a folder or by a
    // file.
    EXPECT_EQ(UniqueFolderName(Path("site/")), Path("site(2)"));
    fs::create_directory(Path("site(2)"));
    EXPECT_EQ(UniqueFolderName(Path("site")), Path("site(3)"));
    Write("site(3)", "a file takes the name as well");
    EXPECT_EQ(UniqueFolderName(Path("site\\")), Path("site(4)"));
}

TEST_F(FileUtilsFolder, DeleteFileIfExists) {
    Write("a.txt", "x");
    // The result is true whenever no file is left, including when it never existed or its folder
    // is missing. It is false for a folder, which stays.
    EXPECT_TRUE(DeleteFileIfExists(Path("a.txt")));
    EXPECT_FALSE(fs::exists(Path("a.txt")));
    EXPECT_TRUE(DeleteFileIfExists(Path("a.txt")));
    EXPECT_TRUE(DeleteFileIfExists(Path("missing/a.txt")));

    fs::create_directory(Path("folder"));
    EXPECT_FALSE(DeleteFileIfExists(Path("folder")));
    EXPECT_TRUE(fs::is_directory(Path("folder")));
}

TEST_F(FileUtilsFolder, RemoveFolderOnlyWhenEmpty) {
    fs::create_directories(Path("full/inner"));
    // Only an empty folder is removed. A folder with contents or a missing path gives false.
    EXPECT_FALSE(RemoveFolder(Path("full")));
    EXPECT_TRUE(fs::exists(Path("full/inner")));
    EXPECT_TRUE(RemoveFolder(Path("full/inner")));
    EXPECT_FALSE(fs::exists(Path("full/inner")));
    EXPECT_FALSE(RemoveFolder(Path("missing")));
}

TEST_F(FileUtilsFolder, ForceDirectoriesCreatesEveryLevel) {
    // The result is true when the chain exists afterwards, even if it was already there. A file in
    // the way or an empty path gives false.
    EXPECT_TRUE(ForceDirectories(Path("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    EXPECT_TRUE(ForceDirectories(Path("a/b")));  // already there

    Write("file", "x");
    EXPECT_FALSE(ForceDirectories(Path("file")));
    EXPECT_FALSE(ForceDirectories(Path("file/sub")));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(FileUtilsFolder, FileSizeOf) {
    Write("five", "12345");
    Write("empty", "");
    fs::create_directory(Path("folder"));
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);

    // Only regular files get a size. Missing paths, folders and fifos give -1.
    EXPECT_EQ(FileSizeOf(Path("five")), 5);
    EXPECT_EQ(FileSizeOf(Path("empty")), 0);
    EXPECT_EQ(FileSizeOf(Path("missing")), -1);
    EXPECT_EQ(FileSizeOf(Path("folder")), -1);
    EXPECT_EQ(FileSizeOf(Path("fifo")), -1);
}

TEST_F(FileUtilsFolder, TemporaryFolderAndFiles) {
    const testing::ScopedEnv tmp("TMPDIR", root_);
    // TMPDIR decides the folder, which comes back with a trailing separator.
    EXPECT_EQ(TemporaryFolder(), root_);

    const std::string first = TemporaryFileName("QLN");
    const std::string second = TemporaryFileName("QLN");
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        // rfind at position 0 is a starts-with test: each name is the folder followed by the
        // prefix.
        EXPECT_EQ(name.rfind(root_ + "QLN", 0), 0u) << name;
        EXPECT_EQ(FileSizeOf(name), 0) << name;
        // Each temporary file is created empty and readable and writable by its owner alone.
        EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(FileUtilsFolder, TemporaryFolderErrorsCarryTheSystemCode) {
    struct Case {
        std::string tmpdir;
        int code;
    };
    Write("plain", "x");
    const Case cases[] = {{Path("missing"), ENOENT}, {Path("plain"), ENOTDIR}};
    for (const Case& c : cases) {
        const testing::ScopedEnv tmp("TMPDIR", c.tmpdir);
        for (int call = 0; call < 2; ++call) {
            try {
                // Both helpers report a bad TMPDIR with the same message and the errno of the
                // failure.
                call == 0 ? TemporaryFolder() : TemporaryFileName("QLN");
                ADD_FAILURE() << "no error for " << c.tmpdir;
            } catch (const EOSError& e) {
                EXPECT_STREQ(e.what(), "Error finding temporary folder");
                EXPECT_EQ(e.ErrorCode(), c.code);
            }
        }
    }
}

TEST_F(FileUtilsFolder, TemporaryFileErrorCarriesTheSystemCode) {
    const testing::ScopedEnv tmp("TMPDIR", root_);
    try {
        // A 300-byte prefix exceeds a single name's length limit, so creation fails with
        // ENAMETOOLONG.
        TemporaryFileName(std::string(300, 'q'));
        ADD_FAILURE() << "a name longer than the file system allows was accepted";
    } catch (const EOSError& e) {
        EXPECT_STREQ(e.what(), "Error creating temporary file");
        EXPECT_EQ(e.ErrorCode(), ENAMETOOLONG);
    }
}

TEST_F(FileUtilsFolder, AppDataFolderFollowsXdgDataHome) {
    {
        const testing::ScopedEnv data("XDG_DATA_HOME", Path("data"));
        EXPECT_EQ(AppDataFolder(), Path("data/Quillon/"));
        EXPECT_TRUE(fs::is_directory(Path("data/Quillon")));
    }
    const testing::ScopedEnv home("HOME", root_);
    const testing::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    // Without an XDG_DATA_HOME value, the folder falls back to .local/share under HOME, and it is
    // created.
    EXPECT_EQ(AppDataFolder(), Path(".local/share/Quillon/"));
    EXPECT_TRUE(fs::is_directory(Path(".local/share/Quillon")));
}

TEST_F(FileUtilsFolder, DocumentsFolderUsesAnExistingDocumentsFolder) {
    const testing::ScopedEnv home("HOME", root_);
    const testing::ScopedEnv config("XDG_CONFIG_HOME", Path("config"));

    // No documents folder: straight into the home folder, without making one.
    EXPECT_EQ(DocumentsFolder(), Path("Quillon/"));
    EXPECT_TRUE(fs::is_directory(Path("Quillon")));
    EXPECT_FALSE(fs::exists(Path("Documents")));

    fs::create_directory(Path("Documents"));
    // Once a Documents folder exists, the application folder goes inside it.
    EXPECT_EQ(DocumentsFolder(), Path("Documents/Quillon/"));
    EXPECT_TRUE(fs::is_directory(Path("Documents/Quillon")));

    // The user's own choice in user-dirs.dirs.
    fs::create_directories(Path("config"));
    fs::create_directories(Path("Papers"));
    // The documents entry in user-dirs.dirs, with $HOME expanded, takes precedence over the
    // Documents folder.
    Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(DocumentsFolder(), Path("Papers/Quillon/"));
}

}  // namespace
}  // namespace quillon
