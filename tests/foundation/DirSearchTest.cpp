/*
 * Checks TDirSearchEx, which walks a folder one match at a time through Next and then exposes
 * FullPath, Folder, FileName and Attributes for that match. A TDirSearchSettings value chooses the
 * start folder, name masks, recursion, attribute filters, dot entries and a TDateFilter. The
 * fixtures build a temporary tree holding plain, hidden, read-only, fifo and symlink entries. They
 * compare the relative paths of the matches with expected lists, whose order is part of the
 * contract.
 */
#include "foundation/DirSearch.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace quillon {
namespace {

namespace fs = std::filesystem;

class DirSearchTree : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.Path(name); }
    // Each file's content is its own name, which is enough for entries that only need to exist.
    void Write(const std::string& name) const { folder_.Write(name, name); }

    // The sample tree: files of every kind, two levels of sub-folders, a link
    // back to the root and a dangling link.
    void MakeTree() const {
        for (const char* name : {"b.txt", "A.HTM", "README", ".hidden.txt", "ro.txt", "sub1/c.txt",
                                 "sub1/deep/d.txt", "sub2/e.txt"})
            Write(name);
        // Clearing every write bit is what makes the file report faReadOnly.
        fs::permissions(Path("ro.txt"), fs::perms::owner_read | fs::perms::group_read);
        // The fifo is neither a file nor a folder, so it shows how non-regular entries are
        // classified.
        ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
        // "loop" points to a real folder (the root), while "dangling" points to a name that never
        // exists.
        fs::create_directory_symlink(root_, Path("loop"));
        fs::create_symlink(Path("nowhere"), Path("dangling"));
    }

    TDirSearchSettings Settings() const {
        TDirSearchSettings settings;
        settings.StartFolder = root_;
        return settings;
    }

    // The full paths of all matches, relative to the root.
    std::vector<std::string> Walk(TDirSearchSettings settings) const {
        std::vector<std::string> found;
        TDirSearchEx search(std::move(settings));
        while (search.Next()) {
            // Every match must satisfy this identity. The substr below also relies on root_ ending
            // in a separator, so the relative names carry no leading slash.
            EXPECT_EQ(search.FullPath(), search.Folder() + search.FileName());
            found.push_back(search.FullPath().substr(root_.size()));
        }
        return found;
    }

    std::vector<std::string> WalkMasks(const std::string& masks) const {
        TDirSearchSettings settings = Settings();
        settings.Masks = masks;
        return Walk(settings);
    }

    testing::TempFolder folder_;
    // A reference into folder_, valid only because folder_ is declared, and so constructed, first.
    // Moving this member above folder_ would bind it to an object not yet built.
    const std::string& root_ = folder_.Root();
};

using Names = std::vector<std::string>;

TEST_F(DirSearchTree, MasksMatchLikeWindows) {
    MakeTree();
    // The entries that pass the default attribute filter, in byte order, so capitals and the dot
    // come before lower case. Folders, "loop" and "pipe" are absent.
    const Names all = {".hidden.txt", "A.HTM", "README", "b.txt", "dangling", "ro.txt"};
    struct Case {
        std::string masks;
        Names expected;
    };
    // Masks ignore case, and "*.*" also matches names without a dot (README, dangling). An empty
    // mask means everything. Masks are split on ';' with surrounding spaces trimmed and empty
    // items skipped. "?" stands for exactly one character.
    const Case cases[] = {
        {"*.*", all},
        {"*", all},
        {"", all},
        {"*.txt", {".hidden.txt", "b.txt", "ro.txt"}},
        {"*.htm", {"A.HTM"}},
        {" *.HTM ; b.*;", {"A.HTM", "b.txt"}},
        {"readme", {"README"}},
        {"Read*.*", {"README"}},
        {"r*", {"README", "ro.txt"}},
        {"?.txt", {"b.txt"}},
        {"*.t?t", {".hidden.txt", "b.txt", "ro.txt"}},
        {"*a*.*", {"A.HTM", "README", "dangling"}},
        {"nothing.*", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(WalkMasks(c.masks), c.expected) << "'" << c.masks << "'";
}

TEST_F(DirSearchTree, RecursionVisitsSubFoldersAfterTheirParentInFoundOrder) {
    MakeTree();
    Write("sub1/deep/deeper/f.txt");
    Write("sub2/more/g.txt");
    TDirSearchSettings settings = Settings();
    settings.Masks = "*.txt";
    settings.Recurse = true;
    // The link "loop" leads back to the root but is never entered.
    EXPECT_EQ(Walk(settings),
              (Names{".hidden.txt", "b.txt", "ro.txt", "sub1/c.txt", "sub2/e.txt",
                     "sub1/deep/d.txt", "sub2/more/g.txt", "sub1/deep/deeper/f.txt"}));

    settings.Recurse = false;
    EXPECT_EQ(Walk(settings), (Names{".hidden.txt", "b.txt", "ro.txt"}));
}

TEST_F(DirSearchTree, AttributesOfEachKindOfEntry) {
    MakeTree();
    TDirSearchSettings settings = Settings();
    // Zero drops the default one-of filter, so folders, links and the fifo are all reported.
    settings.MustHaveOneOf = 0;
    std::map<std::string, TFileAttributes> found;
    TDirSearchEx search(settings);
    while (search.Next()) found[search.FileName()] = search.Attributes();
    // A leading dot gives faHidden, regular files carry faArchive, the link to a folder counts as
    // a folder, and the dangling link has no attributes at all.
    const std::map<std::string, TFileAttributes> expected = {
        {".hidden.txt", faHidden | faArchive},
        {"A.HTM", faArchive},
        {"README", faArchive},
        {"b.txt", faArchive},
        {"dangling", 0},
        {"loop", faDirectory},
        {"pipe", faSysFile},
        {"ro.txt", faReadOnly | faArchive},
        {"sub1", faDirectory},
        {"sub2", faDirectory},
    };
    EXPECT_EQ(found, expected);
}

TEST_F(DirSearchTree, AttributeFilters) {
    MakeTree();
    struct Case {
        TFileAttributes all;
        TFileAttributes oneOf;
        Names expected;
    };
    // MustHaveAll needs every listed bit, and MustHaveOneOf needs at least one. "dangling", having
    // no attributes, still passes every one-of set, yet fails whenever MustHaveAll names a bit. No
    // folder is hidden, and nothing has faVolumeID.
    const Case cases[] = {
        // The default: files, plus what has none of the ordinary attributes.
        {0,
         faReadOnly | faArchive,
         {".hidden.txt", "A.HTM", "README", "b.txt", "dangling", "ro.txt"}},
        {faReadOnly, faReadOnly | faArchive, {"ro.txt"}},
        {faHidden | faArchive, 0, {".hidden.txt"}},
        {0, faDirectory, {"dangling", "loop", "sub1", "sub2"}},
        {0, faSysFile, {"dangling", "pipe"}},
        {faDirectory, faHidden, {}},
        {faVolumeID, 0, {}},
    };
    for (const Case& c : cases) {
        TDirSearchSettings settings = Settings();
        settings.MustHaveAll = c.all;
        settings.MustHaveOneOf = c.oneOf;
        EXPECT_EQ(Walk(settings), c.expected) << "all " << c.all << " one of " << c.oneOf;
    }
}

TEST_F(DirSearchTree, DotsComeFirstWhenAskedFor) {
    Write("a.txt");
    Write("sub/b.txt");
    TDirSearchSettings settings = Settings();
    settings.ReturnDots = true;
    settings.Recurse = true;
    TDirSearchEx search(settings);
    // With ReturnDots set, each folder starts with "." and "..", and "." reports faDirectory.
    ASSERT_TRUE(search.Next());
    EXPECT_EQ(search.FileName(), ".");
    EXPECT_EQ(search.Attributes(), faDirectory);
    // Walk builds its own search from the same settings, so it starts over independently of search
    // above. Sub-folders get their own dot entries.
    EXPECT_EQ(Walk(settings), (Names{".", "..", "a.txt", "sub/.", "sub/..", "sub/b.txt"}));

    settings.Masks = "*.txt";
    // The mask is applied to the dot entries too, so they drop out.
    EXPECT_EQ(Walk(settings), (Names{"a.txt", "sub/b.txt"}));
}

TEST_F(DirSearchTree, StartsInTheCurrentFolderByDefault) {
    Write("here/a.txt");
    Write("b.txt");
    // The working folder is put back before any ASSERT, because a failing ASSERT returns early and
    // would leave the process inside the temporary tree.
    const fs::path previous = fs::current_path();
    fs::current_path(Path("here"));
    TDirSearchEx search;
    const bool found = search.Next();
    fs::current_path(previous);
    ASSERT_TRUE(found);
    EXPECT_EQ(search.FullPath(), Path("here/a.txt"));
    // Only the current folder is searched, so b.txt in its parent is never reached.
    EXPECT_FALSE(search.Next());
}

TEST_F(DirSearchTree, MissingStartFolderAndRestart) {
    TDirSearchSettings settings = Settings();
    settings.StartFolder = Path("missing");
    TDirSearchEx search(settings);
    // A missing start folder gives no matches, and asking again still gives none.
    EXPECT_FALSE(search.Next());
    EXPECT_FALSE(search.Next());

    Write("a.txt");
    // Restart takes new settings and begins a fresh walk on the same object.
    search.Restart(Settings());
    ASSERT_TRUE(search.Next());
    EXPECT_EQ(search.FileName(), "a.txt");
    EXPECT_FALSE(search.Next());
}

class DirSearchDates : public DirSearchTree {
protected:
    static struct timespec At(int y, int mo, int d, int h, int mi) {
        // Interprets the parts as local time and converts them to whole seconds with zero
        // nanoseconds, the form utimensat takes.
        return {DateTimeToTimeT(EncodeDateTime(y, mo, d, h, mi, 0)), 0};
    }
    // Creates name with the given last-access and last-write times.
    void Touch(const std::string& name, struct timespec access, struct timespec write) const {
        Write(name);
        const struct timespec times[2] = {access, write};
        // The array order is fixed by utimensat: access time first, then modification time. The
        // path is absolute, so AT_FDCWD has no effect.
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
    }
    // Each file is named after its write date. Only "2023-12-20" has a recent access time, so
    // filters on access and on write pick different files.
    void SetUp() override {
        DirSearchTree::SetUp();
        const struct timespec longAgo = At(2020, 6, 1, 10, 0);
        Touch("2023-11-20", longAgo, At(2023, 11, 20, 10, 0));
        Touch("2023-12-10", longAgo, At(2023, 12, 10, 10, 0));
        Touch("2023-12-15", longAgo, At(2023, 12, 15, 10, 0));
        Touch("2023-12-20", At(2024, 1, 14, 9, 0), At(2023, 12, 20, 10, 0));
        Touch("2024-01-10", longAgo, At(2024, 1, 10, 10, 0));
        Touch("2024-01-16", longAgo, At(2024, 1, 16, 10, 0));
    }

    std::vector<std::string> WalkDates(const TDateFilter& filter) const {
        TDirSearchSettings settings = Settings();
        settings.Dates = filter;
        // A fixed reference of 15 January 2024 at noon keeps the results independent of the real
        // clock.
        settings.Dates.Reference = EncodeDateTime(2024, 1, 15, 12, 0, 0);
        return Walk(settings);
    }
};

TEST_F(DirSearchDates, LastMonthsReachesBackIntoTheYearBefore) {
    TDateFilter filter;
    filter.Kind = dfLastMonths;
    filter.Count = 1;
    // One month before 15 January is 15 December, not 30 days before.
    EXPECT_EQ(WalkDates(filter), (Names{"2023-12-15", "2023-12-20", "2024-01-10"}));
    // Two months back reaches 15 November, which also admits the file of 20 November.
    filter.Count = 2;
    EXPECT_EQ(WalkDates(filter),
              (Names{"2023-11-20", "2023-12-10", "2023-12-15", "2023-12-20", "2024-01-10"}));
}

TEST_F(DirSearchDates, DatesOnlyOrDateAndTime) {
    struct Case {
        TDateFilterKind kind;
        int count;
        TDateTime from, to;
        bool dateOnly;
        Names expected;
    };
    const TDateTime dec10Noon = EncodeDateTime(2023, 12, 10, 12, 0, 0);
    const TDateTime dec20Nine = EncodeDateTime(2023, 12, 20, 9, 0, 0);
    // Worked cases: five days back with time starts at 10 January noon and misses the 10:00 file,
    // while six days starts on the 9th. A date-only range keeps 10 and 20 December by day, but
    // with time, 10:00 on the 10th is before noon and 10:00 on the 20th is after 9:00. dfNone
    // keeps all six, even the one after the reference.
    const Case cases[] = {
        // From 10 January (noon, the reference's time) to the reference.
        {dfLastDays, 5, 0, 0, true, {"2024-01-10"}},
        {dfLastDays, 5, 0, 0, false, {}},
        {dfLastDays, 6, 0, 0, false, {"2024-01-10"}},
        {dfRange, 0, dec10Noon, dec20Nine, true, {"2023-12-10", "2023-12-15", "2023-12-20"}},
        {dfRange, 0, dec10Noon, dec20Nine, false, {"2023-12-15"}},
        {dfRange,
         0,
         EncodeDate(2024, 1, 1),
         EncodeDate(2024, 12, 31),
         true,
         {"2024-01-10", "2024-01-16"}},
        {dfNone,
         0,
         0,
         0,
         true,
         {"2023-11-20", "2023-12-10", "2023-12-15", "2023-12-20", "2024-01-10", "2024-01-16"}},
    };
    for (const Case& c : cases) {
        TDateFilter filter;
        filter.Kind = c.kind;
        filter.Count = c.count;
        filter.From = c.from;
        filter.To = c.to;
        filter.DateOnly = c.dateOnly;
        EXPECT_EQ(WalkDates(filter), c.expected)
            << "kind " << int(c.kind) << " count " << c.count << " date only " << c.dateOnly;
    }
}

TEST_F(DirSearchDates, FiltersOnTheChosenTime) {
    TDateFilter filter;
    filter.Kind = dfLastDays;
    filter.Count = 2;
    filter.Field = dtLastAccess;
    // Two days back from the reference is 13 January noon, and only "2023-12-20" was accessed
    // after that, on the 14th.
    EXPECT_EQ(WalkDates(filter), (Names{"2023-12-20"}));

    // Every file came into being during this test.
    filter.Field = dtCreation;
    filter.Kind = dfRange;
    // A TDateTime unit is one day, so this range spans a day either side of now.
    filter.From = Now() - 1;
    filter.To = Now() + 1;
    EXPECT_EQ(WalkDates(filter).size(), 6u);
    filter.From = EncodeDate(2000, 1, 1);
    filter.To = EncodeDate(2001, 1, 1);
    EXPECT_EQ(WalkDates(filter), Names{});
}

}  // namespace
}  // namespace quillon
