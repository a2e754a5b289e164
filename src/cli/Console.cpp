/*
 * Writes lines to standard output and standard error while keeping a block of live lines at the
 * bottom of the terminal. Each plain write erases the block by moving the cursor up over the lines
 * last drawn, writes the cleaned text, then redraws the block, so the block always stays last.
 * shownLines_ counts what is on screen and block_ what should be. When output is not a terminal,
 * no block is drawn and writes only flush.
 */
#include "cli/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "cli/TerminalText.h"

namespace quillon {
namespace {

constexpr const char* kCursorUp = "\x1b[A";
constexpr const char* kEraseLine = "\r\x1b[2K";

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Each line and each tab-separated cell cleaned on its own, so that the
// caller's line ends and tabs stay.
std::string CleanLines(const std::string& text) {
    std::string clean;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\n\t", start), text.size());
        clean += CleanForTerminal(std::string_view(text).substr(start, end - start));
        if (end < text.size()) clean += text[end];
        start = end + 1;
    }
    return clean;
}

}  // namespace

TConsole::TConsole(std::ostream& out, std::ostream& err, bool live)
    : out_(out), err_(err), live_(live) {}

TConsole& TConsole::Process() {
    // One console for the process; it is live only when standard output is a terminal.
    static TConsole console(std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
    return console;
}

int TConsole::Width() const {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    // 80 columns, and 24 rows in Height, when the size cannot be read, as with redirected output.
    return 80;
}

int TConsole::Height() const {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
    return 24;
}

void TConsole::Line(const std::string& text) {
    EraseBlock();
    out_ << CleanLines(text) << '\n';
    RedrawBlock();
}

void TConsole::ErrorLine(const std::string& text) {
    EraseBlock();
    // Standard output is flushed first so the error line appears after text already written.
    out_.flush();
    err_ << CleanLines(text) << '\n';
    err_.flush();
    RedrawBlock();
}

void TConsole::DrawBlock(const std::vector<std::string>& lines) {
    if (!live_) return;
    EraseBlock();
    block_.clear();
    const int width = Width() - 1;  // the last column would wrap on some terminals
    // The cursor cannot move above the screen: a block must fit in it.
    const std::size_t fits = static_cast<std::size_t>(std::max(Height() - 1, 2));
    for (const std::string& line : lines) {
        // Example: a 10-row screen gives fits 9, so 20 lines show as 8 lines and "(12 more)".
        if (block_.size() + 1 == fits && lines.size() > fits) {
            block_.push_back("(" + std::to_string(lines.size() - block_.size()) + " more)");
            break;
        }
        block_.push_back(CutToWidth(CleanForTerminal(line), width));
    }
    RedrawBlock();
}

void TConsole::ClearBlock() {
    EraseBlock();
    block_.clear();
}

void TConsole::EraseBlock() {
    if (shownLines_ == 0) return;
    for (int i = 0; i < shownLines_; ++i) out_ << kCursorUp << kEraseLine;
    shownLines_ = 0;
    out_.flush();
}

void TConsole::RedrawBlock() {
    if (!live_) {
        out_.flush();
        return;
    }
    for (const std::string& line : block_) out_ << line << '\n';
    shownLines_ = static_cast<int>(block_.size());
    out_.flush();
}

std::string CutToWidth(const std::string& text, int width) {
    // Example: width 10 and a 15-byte text keep 7 bytes plus "...". The cut steps back over
    // continuation bytes so that no UTF-8 character is split.
    if (width < 4 || static_cast<int>(text.size()) <= width) return text;
    std::size_t keep = static_cast<std::size_t>(width - 3);
    while (keep > 0 && IsContinuationByte(text[keep])) --keep;
    return text.substr(0, keep) + "...";
}

}  // namespace quillon
