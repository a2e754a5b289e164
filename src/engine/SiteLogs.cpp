/*
 * Builds the paths of a site's log files inside its data subfolder and appends lines to them, each
 * through AppendToFile so a held folder keeps the file open. Sites whose folder is not an absolute
 * path get no logs, and every failure is swallowed so that logging never raises.
 */
#include "engine/SiteLogs.h"

#include "foundation/AppendFiles.h"
#include "foundation/DateTime.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpDate.h"
#include "sitemodel/SafePaths.h"

namespace quillon {

std::string SiteDataFile(std::string_view siteFolder, std::string_view name) {
    // For siteFolder "/sites/a" the result is "/sites/a/" followed by kSiteDataSubfolder and name.
    std::string path = WithTrailingSlash(std::string(siteFolder));
    path += kSiteDataSubfolder;
    path += name;
    return path;
}

bool KeepsSiteLogs(std::string_view siteFolder) {
    // An empty or relative folder gives false, so WriteStripLog and WriteParseLog then write
    // nothing.
    return siteFolder.starts_with('/');
}

void AppendTextLine(std::string_view siteFolder, const std::string& file,
                    std::string_view line) noexcept {
    try {
        AppendToFile(std::string(siteFolder), file, std::string(line) + '\n');
    } catch (...) {
        // A log line is never worth failing the download for.
    }
}

void WriteStripLog(std::string_view siteFolder, std::string_view text) noexcept {
    if (!KeepsSiteLogs(siteFolder)) return;
    // AppendTextLine already swallows its own failures; this try covers building the line, such as
    // formatting the time and concatenating the strings.
    try {
        AppendTextLine(siteFolder, SiteDataFile(siteFolder, "Strip.log"),
                       LongTimeText(Now()) + ": " + std::string(text));
    } catch (...) {
    }
}

void WriteParseLog(std::string_view siteFolder, std::string_view text) noexcept {
    if (!KeepsSiteLogs(siteFolder)) return;
    try {
        AppendTextLine(siteFolder, SiteDataFile(siteFolder, "Parse.log"), text);
    } catch (...) {
    }
}

}  // namespace quillon
