#pragma once

// The pages the "What's new" report links to, written beside it in the site's
// data folder: "Errors.html", the files of the latest run that failed, and
// "Files.html", every file of the site's list with its status.

#include <string>

namespace quillon {

class TFileList;
class TSite;

inline constexpr const char* kErrorsPageName = "Errors.html";
inline constexpr const char* kFilesPageName = "Files.html";

// Writes both pages into dataFolder (which exists), replacing earlier ones.
// Raises on a write failure.
void WriteReportPages(const TSite& site, TFileList& files, const std::string& dataFolder);

}  // namespace quillon
