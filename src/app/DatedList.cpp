/*
 * Keeps timestamped message lines in memory and mirrors them to a file. Add puts in a date line
 * whenever the day changes, Save writes or deletes the file, and Load replaces the lines with the
 * file's.
 */
#include "app/DatedList.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/Exceptions.h"
#include "foundation/HttpDate.h"

namespace quillon {

TDatedList::TDatedList(std::string fileName, TClock clock)
    : fileName_(std::move(fileName)), clock_(clock ? std::move(clock) : TClock(Now)) {}

void TDatedList::Add(const std::string& text) {
    const TDateTime now = clock_();
    const TDateTime today = DateOf(now);
    // lastDate_ starts at -1, so the first Add always writes a date line. Load does not set
    // lastDate_, so the first Add after a Load writes a date line as well.
    if (today != lastDate_) {
        lines_.push_back(ShortDateText(today));
        lastDate_ = today;
    }
    lines_.push_back(LongTimeText(now) + " " + text);
}

void TDatedList::Clear() { lines_.clear(); }

void TDatedList::Save() const {
    if (lines_.empty()) {
        std::error_code error;
        // remove reports no error for a file that is already missing, so saving an empty list
        // twice does not throw.
        std::filesystem::remove(fileName_, error);
        if (error)
            throw Exception("Cannot delete \"" + fileName_ + "\": " + error.message());
        return;
    }
    std::ofstream out(fileName_, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines_) out << line << '\n';
    out.close();
    // The stream is checked after close so that a failure while flushing buffered output is caught
    // too.
    if (!out) throw Exception("Cannot write \"" + fileName_ + "\": " + std::strerror(errno));
}

void TDatedList::Load() {
    std::ifstream in(fileName_, std::ios::binary);
    if (!in) return;
    lines_.clear();
    for (std::string line; std::getline(in, line);) {
        // A line ending in CR LF has its CR dropped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(std::move(line));
    }
}

}  // namespace quillon
