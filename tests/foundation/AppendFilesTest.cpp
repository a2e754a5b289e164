/*
 * Tests AppendToFile, which adds text to a file beneath a site folder, and TKeepAppendFilesOpen,
 * which keeps the files appended under a folder open while a holder of that folder exists. The
 * tests check content after each append, count this process's open descriptors to see what stays
 * open, expect symbolic links on the way to a held file to be refused, and look for interleaving
 * between two writing threads.
 */
#include "foundation/AppendFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "foundation/BeneathFiles.h"
#include "foundation/Exceptions.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Counts the entries of /proc/self/fd; the iterator's own descriptor is included each time, so
// only differences between two calls are meaningful.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

class AppendFilesTest : public ::testing::Test {
protected:
    std::string Log() const { return temp_.Read("site/Quillon/Strip.log"); }
    void Append(const std::string& text) const { AppendToFile(site_, log_, text); }

    testing::TempFolder temp_;
    std::string site_ = temp_.Path("site/");
    std::string log_ = temp_.Path("site/Quillon/Strip.log");
};

// With the folder held or not, every line is in the file when the call
// returns, also after the program deleted or replaced the file in between.
TEST_F(AppendFilesTest, EachLineIsInTheFileAtOnceAlsoAfterTheFileWasDeletedOrReplaced) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        fs::remove_all(site_);
        std::optional<TKeepAppendFilesOpen> keep;
        if (held) keep.emplace(site_);
        const TBeneathFolder folder(site_);

        Append("one\n");
        EXPECT_EQ(Log(), "one\n");
        Append("two\n");
        EXPECT_EQ(Log(), "one\ntwo\n");

        ASSERT_TRUE(folder.Delete(log_));
        Append("three\n");
        // After the delete the next line creates a fresh file, even in the held pass where a
        // descriptor to the deleted file could still be open.
        EXPECT_EQ(Log(), "three\n");

        folder.ReplaceDurably(log_, "replaced\n");
        Append("four\n");
        EXPECT_EQ(Log(), "replaced\nfour\n");
    }
}

// A held folder's file stays open between lines and is closed when the last
// holder ends; without a holder nothing stays open.
TEST_F(AppendFilesTest, FilesStayOpenExactlyWhileTheirFolderIsHeld) {
    const int before = OpenDescriptors();
    Append("unheld\n");
    EXPECT_EQ(OpenDescriptors(), before);
    {
        const TKeepAppendFilesOpen run(site_);
        {
            // Same folder without the trailing slash: after nested ends the two files still stay
            // open, because run holds that folder too.
            const TKeepAppendFilesOpen nested(temp_.Path("site"));
            Append("a\n");
            AppendToFile(site_, "Quillon/Parse.log", "b\n");
            EXPECT_EQ(OpenDescriptors(), before + 2);
        }
        Append("c\n");
        EXPECT_EQ(OpenDescriptors(), before + 2);
    }
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(Log(), "unheld\na\nc\n");
    EXPECT_EQ(temp_.Read("site/Quillon/Parse.log"), "b\n");
}

TEST_F(AppendFilesTest, AHeldFileIsNeverOpenedThroughASymbolicLink) {
    temp_.Write("outside/secret.log", "secret");
    fs::create_directories(site_);
    // site/Quillon is made a link to outside, so both the log path and one naming secret.log
    // directly would reach files outside the site.
    fs::create_directory_symlink(temp_.Path("outside"), temp_.Path("site/Quillon"));
    const TKeepAppendFilesOpen run(site_);
    EXPECT_THROW(Append("line\n"), EOSError);
    EXPECT_THROW(AppendToFile(site_, temp_.Path("site/Quillon/secret.log"), "x\n"), EOSError);
    EXPECT_EQ(temp_.Read("outside/secret.log"), "secret");
    EXPECT_FALSE(fs::exists(temp_.Path("outside/Strip.log")));
}

TEST_F(AppendFilesTest, LinesFromTwoThreadsNeverInterleave) {
    const TKeepAppendFilesOpen run(site_);
    constexpr int kLines = 2000;
    const auto writer = [this](char fill) {
        const std::string line = std::string(200, fill) + "\n";
        for (int i = 0; i < kLines; ++i) Append(line);
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const std::string text = Log();
    // Two threads times 2000 lines of 201 bytes, 200 fill characters plus a newline: 804000 bytes.
    ASSERT_EQ(text.size(), 2u * kLines * 201);
    for (std::size_t start = 0; start < text.size(); start += 201) {
        // Each 201-byte block must be one fill character repeated up to its newline; a line split
        // by the other thread would differ earlier.
        ASSERT_EQ(text.find_first_not_of(text[start], start), start + 200) << start;
        ASSERT_EQ(text[start + 200], '\n');
    }
}

}  // namespace
}  // namespace quillon
