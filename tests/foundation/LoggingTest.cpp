/*
 * Exercises the log writer against a real file in a temporary folder. A new log object replaces
 * the file's earlier lines, and each line is on disk before the next is written, so a deleted or
 * replaced file is followed by name. A log without a file only remembers and shows its message,
 * and an unwritable path loses lines without throwing. Stamping puts text before the message, and
 * two threads writing at once never mix their lines. The fixture owns the folder and the file
 * name, and ReadLines reads whatever is on disk under that name.
 */
#include "foundation/Logging.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace quillon {
namespace {

namespace fs = std::filesystem;

class LoggingTest : public ::testing::Test {
protected:
    std::vector<std::string> ReadLines() const {
        // Opens the file anew on each call, so it sees what is under the name right now; a missing
        // file gives an empty list.
        std::ifstream in(file_);
        std::vector<std::string> lines;
        // getline drops the line feed, so the expected lines carry no terminator.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Declared before folder_ and file_ because members are initialised in declaration order and
    // both are taken from it.
    testing::TempFolder temp_;
    fs::path folder_ = temp_.Root();
    std::string file_ = temp_.Path("Log.log");
};

TEST_F(LoggingTest, EachRunStartsANewFileAndAppendsItsOwnLines) {
    {
        // The scope ends the first run before the file is read, so nothing of it can still be
        // pending.
        TLog firstRun;
        firstRun.SetFile(file_);
        firstRun.Write("Starting");
        firstRun.Write("one");
    }
    EXPECT_EQ(ReadLines(), (std::vector<std::string>{"Starting", "one"}));

    TLog secondRun;
    secondRun.SetFile(file_);
    secondRun.Write("Starting again");
    secondRun.Write("two");
    // The first run's lines are gone: a new log starts the file over instead of appending to it.
    EXPECT_EQ(ReadLines(), (std::vector<std::string>{"Starting again", "two"}));
}

// The file stays open, yet each line is in it before the next is written; a
// file deleted or replaced in between gets the next line under its name.
TEST_F(LoggingTest, EachLineReachesTheFileThatHasTheNameNow) {
    TLog log;
    log.SetFile(file_);
    log.Write("a");
    EXPECT_EQ(ReadLines(), (std::vector<std::string>{"a"}));
    log.Write("b");
    EXPECT_EQ(ReadLines(), (std::vector<std::string>{"a", "b"}));

    // The log still holds the deleted file open, yet its next line must turn up in a fresh file of
    // the same name.
    fs::remove(file_);
    log.Write("after delete");
    EXPECT_EQ(ReadLines(), (std::vector<std::string>{"after delete"}));

    const std::string replacement = temp_.Write("new.log", "replacement\n");
    // The renamed file keeps its own line and gets the next one appended after it.
    fs::rename(replacement, file_);
    log.Write("after replace");
    EXPECT_EQ(ReadLines(), (std::vector<std::string>{"replacement", "after replace"}));
}

TEST_F(LoggingTest, WithoutAFileOnlyTheMessageIsRememberedAndShown) {
    TLog log;
    std::vector<std::string> shown;
    // The callback receives each written line as it is written.
    log.SetShowLines(true, [&](const std::string& line) { shown.push_back(line); });
    log.Write("remember me");
    EXPECT_EQ(log.LastMessage(), "remember me");
    EXPECT_EQ(shown, (std::vector<std::string>{"remember me"}));
    // No file was set, so nothing may be created on disk.
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(LoggingTest, AnUnwritableFileLosesTheLineSilently) {
    TLog log;
    // The parent folder does not exist, so opening the file fails.
    log.SetFile((folder_ / "missing" / "Log.log").string());
    EXPECT_NO_THROW(log.Write("lost"));
    EXPECT_EQ(log.LastMessage(), "lost");
}

TEST_F(LoggingTest, StampedLinesCarryDateAndTimeBeforeTheMessage) {
    TLog log;
    // The stamp's format is not checked, only that something comes before ": stamped".
    log.SetStampLines(true);
    log.SetFile(file_);
    log.Write("stamped");
    const auto lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(lines[0].size(), std::string(": stamped").size());
    // 9 is the length of ": stamped", so this takes the line's tail.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 9), ": stamped");
}

TEST_F(LoggingTest, LinesFromTwoThreadsNeverInterleave) {
    TLog log;
    log.SetFile(file_);
    log.Write("Starting");
    constexpr int kLinesPerThread = 2000;
    auto writer = [&log](char fill) {
        // Long lines make a torn write show up as a line of the wrong length or with both letters.
        const std::string line(200, fill);
        for (int i = 0; i < kLinesPerThread; ++i) log.Write(line);
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();

    const auto lines = ReadLines();
    // One start line plus 2000 from each thread: 4001 lines.
    ASSERT_EQ(lines.size(), 1u + 2 * kLinesPerThread);
    int countA = 0, countB = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 200u) << "line " << i;
        // Every byte must equal the first, so no line holds parts of both threads' output.
        ASSERT_EQ(lines[i].find_first_not_of(lines[i][0]), std::string::npos) << "line " << i;
        (lines[i][0] == 'a' ? countA : countB)++;
    }
    EXPECT_EQ(countA, kLinesPerThread);
    EXPECT_EQ(countB, kLinesPerThread);
}

}  // namespace
}  // namespace quillon
