#pragma once

// A message list kept as lines of text (the status window's error list and
// its automatic-mode log): each line starts with the time it was added, a
// line with the date comes first whenever the day changed since the last
// date line, and the list lives in a file of its own between runs.

#include <functional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"

namespace quillon {

class TDatedList {
public:
    using TClock = std::function<TDateTime()>;

    // The list is saved to fileName; clock gives "now" (the system clock
    // when empty).
    explicit TDatedList(std::string fileName, TClock clock = {});

    // Adds "<long time> <text>", after a line with the short date when
    // today differs from the day of the last date line. Does not save.
    void Add(const std::string& text);
    void Clear();

    // A non-empty list is written to its file, one line per line; an empty
    // list deletes the file. Raises Exception when the file cannot be written.
    void Save() const;
    // Reads the file into the list when it exists (the list is replaced).
    void Load();

    const std::vector<std::string>& Lines() const { return lines_; }
    bool Empty() const { return lines_.empty(); }
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    TClock clock_;
    std::vector<std::string> lines_;
    TDateTime lastDate_ = -1;  // the day of the last date line; -1: none yet
};

}  // namespace quillon
