#pragma once

// The failed files of a site as lines for the terminal, and the site's name
// as an argument of a suggested command.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/FailedFiles.h"

namespace quillon {

// How many failed files the end of a run lists; the report lists them all.
inline constexpr std::size_t kFailedFilesShown = 20;

// name as one argument of a command line, quoted when it holds a space or a
// quote.
std::string SiteArgument(const std::string& name);

// "Name: N files could not be downloaded:", then one indented line per file
// (its status, the server's code and reason, its address), at most limit of
// them, then "  M more; quillon report NAME lists them" for the rest.
// Nothing when files is empty.
std::vector<std::string> FailedFileLines(const std::string& siteName,
                                         const std::vector<TFailedFile>& files, std::size_t limit);

}  // namespace quillon
