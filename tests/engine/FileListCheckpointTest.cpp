#include "engine/FileListCheckpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/LoopbackServer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

// The checkpoint's timer needs the application before the fixture's members
// are made, so it comes first, as a base.
struct WithApplication {
    WithApplication() { test::EnsureApplication(); }
};

class FileListCheckpointTest : public ::testing::Test, private WithApplication {
protected:
    void Add(const std::string& name) {
        AddFile(list_, "http://host/" + name, "", 0, "", -1, 0, 0, 0, folder_.Path(name));
    }
    std::string Saved() const { return folder_.Read("Quillon/FileList.dat"); }
    bool SavedHolds(const std::string& name) const {
        return Saved().find("http://host/" + name) != std::string::npos;
    }

    testing::TempFolder folder_;
    TDiskFileList list_{"", folder_.Root()};
    int progress_ = 0;
    std::vector<std::string> failures_;
    TFileListCheckpoint checkpoint_{
        list_,
        folder_.Path("Quillon/FileList.cfg"),
        [this] { return progress_; },
        [this](const std::string& message) { failures_.push_back(message); },
        {5ms, 100ms, 2}};
};

TEST_F(FileListCheckpointTest, SavesAsTheRunGoesOnAndKeepsTheLastGoodFile) {
    std::filesystem::create_directories(folder_.Path("Quillon"));
    Add("a");
    checkpoint_.Take();
    ASSERT_TRUE(test::RunLoopUntil([&] { return SavedHolds("a"); }));

    // A write that fails (its temporary name is taken by a folder) is
    // reported and leaves the previous file.
    std::filesystem::create_directories(folder_.Path("Quillon/FileList.dat.tmp"));
    Add("b");
    progress_ = 2;  // enough entries changed for a save at the next check
    ASSERT_TRUE(test::RunLoopUntil([&] { return !failures_.empty(); }));
    EXPECT_NE(failures_.front().find("FileList.dat.tmp"), std::string::npos) << failures_.front();
    EXPECT_TRUE(SavedHolds("a"));
    EXPECT_FALSE(SavedHolds("b"));

    // One changed entry is saved once the interval has passed.
    std::filesystem::remove(folder_.Path("Quillon/FileList.dat.tmp"));
    Add("c");
    progress_ = 3;
    ASSERT_TRUE(test::RunLoopUntil([&] { return SavedHolds("c"); }));
    EXPECT_TRUE(SavedHolds("b"));

    // Stopped: nothing is written any more.
    checkpoint_.Stop();
    Add("d");
    progress_ = 10;
    EXPECT_FALSE(test::RunLoopUntil([&] { return SavedHolds("d"); }, 300));
}

}  // namespace
}  // namespace quillon
