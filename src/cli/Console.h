#pragma once

// The program's output on standard output and standard error. Every line is
// cleaned of control characters first (site names, addresses and server texts
// reach it). When standard output is a terminal the console can also keep a
// block of status lines at the bottom, redrawn in place; a line printed
// meanwhile goes above the block.
//
// Main thread only.

#include <iosfwd>
#include <string>
#include <vector>

namespace quillon {

class TConsole {
public:
    // live: the block may be drawn (standard output is a terminal).
    TConsole(std::ostream& out, std::ostream& err, bool live);
    // The console of the process: std::cout and std::cerr, live when
    // standard output is a terminal.
    static TConsole& Process();

    bool Live() const { return live_; }
    // Columns of the terminal; 80 when unknown.
    int Width() const;
    // Lines of the terminal; 24 when unknown.
    int Height() const;

    // text may hold several lines; line ends and tabs are kept.
    void Line(const std::string& text);
    void ErrorLine(const std::string& text);
    // Replaces the block; ignored unless Live. Lines are cut to the width,
    // and a block taller than the terminal ends with "(N more)".
    void DrawBlock(const std::vector<std::string>& lines);
    void ClearBlock();

private:
    void EraseBlock();
    void RedrawBlock();

    std::ostream& out_;
    std::ostream& err_;
    bool live_;
    std::vector<std::string> block_;
    int shownLines_ = 0;  // lines of the block now on the screen
};

// text cut to at most width bytes, ending "..." when cut (UTF-8 sequences are
// not split).
std::string CutToWidth(const std::string& text, int width);

}  // namespace quillon
