#pragma once

// The text files a site download keeps in the site's data folder: the run's
// "Strip.log", the parse pass's "Parse.log" and "Recover.log", which names
// every file that arrived so that an interrupted run can be repaired. Each
// line is in its file when the call returns; while a run keeps the site's
// files open (TKeepAppendFilesOpen) the file stays open between lines. A line
// that cannot be written is dropped, never an error.

#include <string>
#include <string_view>

namespace quillon {

// siteFolder + "Quillon/" + name.
std::string SiteDataFile(std::string_view siteFolder, std::string_view name);

// Logs are kept only for a site folder that is an absolute local path.
bool KeepsSiteLogs(std::string_view siteFolder);

// Appends line and a line end to file (below siteFolder, never through a
// symbolic link there), creating the file and its folders (AppendToFile).
void AppendTextLine(std::string_view siteFolder, const std::string& file,
                    std::string_view line) noexcept;

// "<long time>: <text>" to the site's "Strip.log", when the site keeps logs.
void WriteStripLog(std::string_view siteFolder, std::string_view text) noexcept;

// text as it is to the site's "Parse.log", when the site keeps logs.
void WriteParseLog(std::string_view siteFolder, std::string_view text) noexcept;

}  // namespace quillon
