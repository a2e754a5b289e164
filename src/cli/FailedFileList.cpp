/*
 * Turns a site's failed files into terminal lines for the end of a run, reusing the progress
 * display's per-file line. It also quotes a site name so that the suggested report command can be
 * typed back as one argument.
 */
#include "cli/FailedFileList.h"

#include "cli/ProgressDisplay.h"

namespace quillon {

std::string SiteArgument(const std::string& name) {
    // For example, My Site becomes "My Site", while Docs stays bare.
    const bool quote = name.find_first_of(" \t'\"") != std::string::npos;
    return quote ? "\"" + name + "\"" : name;
}

std::vector<std::string> FailedFileLines(const std::string& siteName,
                                         const std::vector<TFailedFile>& files, std::size_t limit) {
    std::vector<std::string> lines;
    if (files.empty()) return lines;
    lines.push_back(siteName + ": " + std::to_string(files.size()) +
                    (files.size() == 1 ? " file" : " files") + " could not be downloaded:");
    for (std::size_t i = 0; i < files.size() && i < limit; ++i) {
        const TFailedFile& file = files[i];
        lines.push_back(
            "  " + FileDoneLine(file.Status, file.StatusCode, file.ReasonPhrase, file.Address));
    }
    // With 25 files and a limit of 20, twenty file lines are followed by "  5 more; quillon report
    // NAME lists them".
    if (files.size() > limit) {
        lines.push_back("  " + std::to_string(files.size() - limit) + " more; quillon report " +
                        SiteArgument(siteName) + " lists them");
    }
    return lines;
}

}  // namespace quillon
