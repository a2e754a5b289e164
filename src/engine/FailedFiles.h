#pragma once

// The files of a site that could not be fetched, as the end of a run and the
// site's report list them.

#include <string>
#include <string_view>
#include <vector>

#include "sitemodel/FileData.h"

namespace quillon {

class TFileList;

struct TFailedFile {
    std::string Address;
    FileStatus Status = FileStatus::Failed;
    // The server's answer to a refused file (Failed); 0 and empty otherwise.
    int StatusCode = 0;
    std::string ReasonPhrase;
};

// Whether a file with status was wanted and could not be fetched: refused by
// the server, no answer, or not writable on disk. Files left out by the
// site's rules (too large, filtered out, ...), redirected, still waiting or
// stopped by an abort are not failures.
bool FileStatusIsFailure(FileStatus status);

// Whether localName (a full path) is one of the site's icon files, which a
// run asks for on the chance that the server has one.
bool IsFaviconFile(std::string_view siteFolder, std::string_view localName);

// The failed files of the list of the site in siteFolder, in list order;
// an icon the server does not have is no failure.
std::vector<TFailedFile> FailedFiles(TFileList& list, std::string_view siteFolder);

}  // namespace quillon
