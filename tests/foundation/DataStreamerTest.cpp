/*
 * Checks TDataStreamer, which saves one data file by joining the text of every registered writer
 * and loads it by handing each parsed TTag to every registered reader. Each client is registered
 * under an owner pointer, which Unregister later uses to remove it. The tests cover how the data
 * file and its backup are kept across saves, adopting the older "NewData.dat.bak" and
 * "NewData.dat.tmp" names, and the behaviour when the target folder is missing.
 */
#include "foundation/DataStreamer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "foundation/BkParseHTML.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Collects bare file names into a set, so comparisons ignore listing order and any temporary file
// left behind would show up.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(DataStreamer, SaveKeepsExactlyTheNewFileAndThePreviousAsBackup) {
    testing::TempFolder folder;
    TDataStreamer streamer(folder.Path("NewData.dat"));
    int generation = 1;
    int a = 0, b = 0, failing = 0;
    // The lambda captures generation by reference, so each Save writes the value current at that
    // moment: a1, then a2, then a3.
    streamer.Register(&a, {}, TDataStreamer::TextWriter([&] {
        return "<group name=\"a" + std::to_string(generation) + "\">\n";
    }));
    // A writer that throws is left out of the file, and neither Save nor the writers after it are
    // stopped, as the expected contents below show.
    streamer.Register(&failing, {}, TDataStreamer::TextWriter([]() -> std::string {
        throw std::runtime_error("broken client");
    }));
    streamer.Register(&b, {}, TDataStreamer::StreamWriter([](std::ostream& out) {
        out << "<group name=\"b\">\n";
    }));

    streamer.Save();
    // The first save has no earlier file to keep, so no backup appears.
    EXPECT_EQ(FilesIn(folder.Root()), std::set<std::string>{"NewData.dat"});
    generation = 2;
    streamer.Save();
    generation = 3;
    streamer.Save();

    // After three saves, only two files remain: the .bak holds the second save's output and the
    // first save's output is gone. Writer output follows registration order.
    EXPECT_EQ(FilesIn(folder.Root()), (std::set<std::string>{"NewData.dat", "NewData.bak"}));
    EXPECT_EQ(folder.Read("NewData.dat"), "<group name=\"a3\">\n<group name=\"b\">\n");
    EXPECT_EQ(folder.Read("NewData.bak"), "<group name=\"a2\">\n<group name=\"b\">\n");
}

TEST(DataStreamer, LoadOffersEveryTagToEveryClientUntilUnregistered) {
    testing::TempFolder folder;
    // Attribute values are given both quoted and unquoted ("name=two"), and both must reach the
    // readers.
    folder.Write("NewData.dat", "<group name=\"one\" refno=1>\n<site x=y>\n<group name=two>\n");
    TDataStreamer streamer(folder.Path("NewData.dat"));
    std::vector<std::string> groups, all;
    int owner1 = 0, owner2 = 0;
    // Each registered reader gets every tag in file order. The empty TextWriter is enough because
    // this test only loads.
    streamer.Register(
        &owner1,
        [&](TTag& tag) {
            if (tag.Name() == "group") groups.push_back(tag.Value("name"));
        },
        TDataStreamer::TextWriter{});
    streamer.Register(
        &owner2, [&](TTag& tag) { all.push_back(tag.Name()); }, TDataStreamer::TextWriter{});
    streamer.Load();
    EXPECT_EQ(groups, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(all, (std::vector<std::string>{"group", "site", "group"}));

    // After Unregister, owner2's reader is no longer called, while owner1 still gets both groups
    // again, making four.
    streamer.Unregister(&owner2);
    streamer.Load();
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(groups.size(), 4u);
}

// Copies left under the names earlier versions used ("NewData.dat.bak",
// "NewData.dat.tmp") take the current names when those are free, so the
// backup a user has is read when the file is gone and kept by the next save.
TEST(DataStreamer, OldCopyNamesAreAdoptedOnce) {
    testing::TempFolder folder;
    folder.Write("NewData.dat.bak", "<group name=\"previous\">\n");
    folder.Write("NewData.dat.tmp", "<group name=\"unfinished\">\n");
    TDataStreamer streamer(folder.Path("NewData.dat"));
    std::vector<std::string> groups;
    int owner = 0;
    streamer.Register(
        &owner, [&](TTag& tag) { groups.push_back(tag.Value("name")); },
        TDataStreamer::TextWriter([] { return std::string("<group name=\"new\">\n"); }));

    // With no NewData.dat present, Load renames both old copies and reads the backup, not the
    // unfinished temporary copy.
    streamer.Load();
    EXPECT_EQ(groups, std::vector<std::string>{"previous"});
    EXPECT_EQ(FilesIn(folder.Root()), (std::set<std::string>{"NewData.bak", "NewData.tmp"}));

    // The save consumes the adopted temporary copy and leaves the adopted backup untouched.
    streamer.Save();
    EXPECT_EQ(FilesIn(folder.Root()), (std::set<std::string>{"NewData.dat", "NewData.bak"}));
    EXPECT_EQ(folder.Read("NewData.bak"), "<group name=\"previous\">\n");

    // A current backup is never replaced by an old one.
    folder.Write("NewData.dat.bak", "<group name=\"stale\">\n");
    // NewData.dat now exists, so this load reads it and adds "new".
    streamer.Load();
    EXPECT_EQ(folder.Read("NewData.bak"), "<group name=\"previous\">\n");
    EXPECT_EQ(groups, (std::vector<std::string>{"previous", "new"}));
}

TEST(DataStreamer, MissingFileLoadsNothingAndUnwritableFolderRaises) {
    testing::TempFolder folder;
    // The folder "none" does not exist, so Load calls no reader. Save does not create the folder
    // and throws instead.
    TDataStreamer missing(folder.Path("none/NewData.dat"));
    int calls = 0;
    missing.Register(
        &calls, [&](TTag&) { ++calls; }, TDataStreamer::TextWriter{});
    missing.Load();
    EXPECT_EQ(calls, 0);
    EXPECT_THROW(missing.Save(), std::exception);
}

}  // namespace
}  // namespace quillon
