#pragma once

// Text files that a run appends lines to (its logs), kept open between lines
// while the run goes on instead of opened and closed for every line.
//
// Each text goes out with one write on an O_APPEND descriptor, so it is in
// the file when AppendToFile returns, and texts appended from several threads
// never interleave. A file deleted or replaced since its last text (by the
// program or anyone else) is opened anew, so every text lands in the file
// that has the name now. Files are opened through TBeneathFolder: never
// through a symbolic link below the folder.
//
// Files below a folder stay open only while a TKeepAppendFilesOpen for that
// folder lives; without one every text opens and closes its file. Any thread.

#include <string>
#include <string_view>

namespace quillon {

// Appends text to path (a full path beginning with folder, or a path relative
// to it), creating the file and its folders when missing. Raises EOSError.
void AppendToFile(const std::string& folder, std::string_view path, std::string_view text);

// While one lives, the files appended to below folder stay open; when the
// last one for the folder ends, they are closed.
class TKeepAppendFilesOpen {
public:
    explicit TKeepAppendFilesOpen(std::string folder);
    ~TKeepAppendFilesOpen();
    TKeepAppendFilesOpen(const TKeepAppendFilesOpen&) = delete;
    TKeepAppendFilesOpen& operator=(const TKeepAppendFilesOpen&) = delete;

private:
    std::string folder_;
};

}  // namespace quillon
