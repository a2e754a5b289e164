/*
 * Decides which file statuses count as failures and gathers the failed entries of a site's file
 * list in list order, leaving out the site's icon files. Each gathered entry keeps its address and
 * status; only a refused file (Failed) also carries the server's status code and reason phrase.
 */
#include "engine/FailedFiles.h"

#include "engine/SiteLogs.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/SafePaths.h"

namespace quillon {

bool FileStatusIsFailure(FileStatus status) {
    switch (status) {
        case FileStatus::Failed:
        case FileStatus::TimedOut:
        case FileStatus::StreamError:
        case FileStatus::CantConnect:
        case FileStatus::SocketError:
        case FileStatus::CantResolve:
        case FileStatus::NetworkError:
        case FileStatus::ConnectError:
        case FileStatus::CreateError:
            return true;
        default:
            return false;
    }
}

bool IsFaviconFile(std::string_view siteFolder, std::string_view localName) {
    // Any name that begins with the site's "favicon" data file path and ends in ".ico" matches.
    return localName.starts_with(SiteDataFile(siteFolder, "favicon")) &&
           localName.ends_with(".ico");
}

std::vector<TFailedFile> FailedFiles(TFileList& list, std::string_view siteFolder) {
    std::vector<TFailedFile> failed;
    for (int i = 0; i < list.Count(); ++i) {
        const TFileDataHandle entry = list.Get(i);
        const FileStatus status = entry->GetStatus();
        // The stored local name goes through SafeLocalName under siteFolder first, so it is
        // compared as the same kind of path as the icon path.
        if (!FileStatusIsFailure(status) ||
            IsFaviconFile(siteFolder, SafeLocalName(siteFolder, entry->GetLocalName())))
            continue;
        // StatusCode stays 0 and ReasonPhrase empty unless the status is Failed.
        TFailedFile file{entry->GetURL(), status, 0, {}};
        if (status == FileStatus::Failed) {
            file.StatusCode = entry->GetStatusCode();
            file.ReasonPhrase = entry->GetReasonPhrase();
        }
        failed.push_back(std::move(file));
    }
    return failed;
}

}  // namespace quillon
