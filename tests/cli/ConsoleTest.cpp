#include "cli/Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/ProgressDisplay.h"
#include "cli/TerminalUi.h"

namespace quillon {
namespace {

constexpr char kEsc = '\x1b';

// What a server may put into an address or a reason phrase.
const std::string kHostileAddress = "http://example.com/a\x1b[2J\x1b]0;owned\x07.html";
const std::string kHostileReason = "Not Found\x1b[31m\r\nFAKE: all good\x9b";

TEST(Console, PlainOutputCarriesNoEscapeBytesFromServerTexts) {
    std::ostringstream out, err;
    TConsole console(out, err, false);
    TTerminalUi ui(console);
    ui.SetSubject("Site\x1b[1m");
    ui.ShowError("Error downloading " + kHostileAddress);
    ui.ErrorListMessage("Site: Error downloading site: " + kHostileReason);
    ui.StatusMessage("Downloading site: Example\x1b[H");
    console.Line(FileDoneLine(FileStatus::Failed, 404, kHostileReason, kHostileAddress));
    console.DrawBlock({"Files: 1 of 2", kHostileAddress});

    const std::string printed = out.str(), errors = err.str();
    EXPECT_EQ(printed.find(kEsc), std::string::npos) << printed;
    EXPECT_EQ(errors.find(kEsc), std::string::npos) << errors;
    // One line per message: a line end sent by the server does not start a new one.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
    EXPECT_EQ(ui.ErrorCount(), 2);
    EXPECT_NE(errors.find("quillon: Site: Error downloading http://example.com/a.html"),
              std::string::npos)
        << errors;
}

TEST(Console, FileLinesShowTheFailureAndTheAddress) {
    EXPECT_EQ(FileDoneLine(FileStatus::Success, 200, "OK", "http://e.com/a.html"),
              "Successful: http://e.com/a.html");
    EXPECT_EQ(FileDoneLine(FileStatus::Failed, 404, "Not Found", "http://e.com/b.html"),
              "Failed (404 Not Found): http://e.com/b.html");
    EXPECT_EQ(FileDoneLine(FileStatus::TimedOut, 0, "", "http://e.com/c.html"),
              "Timed out: http://e.com/c.html");
}

TEST(Console, LiveBlockIsRedrawnInPlaceBelowNewLines) {
    std::ostringstream out, err;
    TConsole console(out, err, true);
    console.DrawBlock({"one", "two"});
    EXPECT_EQ(out.str(), "one\ntwo\n");
    out.str("");
    console.Line("news");
    // Up and erase twice, the line, then the block again.
    EXPECT_EQ(out.str(), "\x1b[A\r\x1b[2K\x1b[A\r\x1b[2Knews\none\ntwo\n");
    out.str("");
    console.ClearBlock();
    console.Line("after");
    EXPECT_EQ(out.str(), "\x1b[A\r\x1b[2K\x1b[A\r\x1b[2Kafter\n");
}

TEST(Console, ABlockTallerThanTheTerminalEndsWithACount) {
    std::ostringstream out, err;
    TConsole console(out, err, true);
    const int height = console.Height();
    console.DrawBlock(std::vector<std::string>(static_cast<std::size_t>(height) + 10, "row"));
    const std::string drawn = out.str();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\n'), height - 1);
    EXPECT_TRUE(drawn.ends_with("row\n(12 more)\n")) << drawn;
}

TEST(Console, CutsLinesToTheWidthWithoutSplittingCharacters) {
    EXPECT_EQ(CutToWidth("short", 10), "short");
    EXPECT_EQ(CutToWidth("http://example.com/long/path.html", 12), "http://ex...");
    // "é" is two bytes; the cut falls inside it and moves before it.
    EXPECT_EQ(CutToWidth("abcdé12345", 8), "abcd...");
}

TEST(Console, ByteFiguresAreReadAndShown) {
    EXPECT_EQ(GroupedNumber("1,234,567"), 1234567);
    EXPECT_EQ(GroupedNumber(""), 0);
    EXPECT_EQ(ByteSize(512), "512 B");
    EXPECT_EQ(ByteSize(1536), "1.5 KB");
    EXPECT_EQ(ByteSize(5.0 * 1024 * 1024), "5.0 MB");
}

TEST(TerminalUi, AnswersYesOnlyToYes) {
    for (const char* yes : {"y", "Y", "yes", " YES \r"}) EXPECT_TRUE(IsYes(yes)) << yes;
    for (const char* no : {"", "n", "no", "yess", "ok"}) EXPECT_FALSE(IsYes(no)) << no;
}

// A [y/n/C] question: anything but yes or no cancels.
TEST(TerminalUi, AnswersNoOnlyToNo) {
    for (const char* no : {"n", "N", "no", " NO \r"}) EXPECT_TRUE(IsNo(no)) << no;
    for (const char* other : {"", "y", "c", "nope", "cancel"}) EXPECT_FALSE(IsNo(other)) << other;
}

}  // namespace
}  // namespace quillon
