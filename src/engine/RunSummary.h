#pragma once

// What a site's latest run did, as the end of an update and the site's report
// tell it: files fetched new or changed, files the server said were unchanged,
// files that failed, and the addresses refused, counted by reason.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FailedFiles.h"

namespace quillon {

class TFileList;
class TLinkList;
class TSite;

struct TRefusedReason {
    std::string Code;       // the link list's code: "Ro", "Fi", ...
    std::string_view Text;  // what it means
    int Addresses = 0;
};

struct TRunSummary {
    int New = 0;
    int Changed = 0;
    // Asked for again and answered "not modified".
    int Unchanged = 0;
    std::vector<TFailedFile> Failed;
    // Reasons with at least one address, in the order of their codes. An
    // address refused for two reasons counts under both.
    std::vector<TRefusedReason> Refused;

    int RefusedAddresses() const;
};

// Whether the entry's status says the server had nothing newer for it.
bool FileStatusIsUnchanged(FileStatus status);

// A file's status in a run's summary: "Unchanged" where the file list keeps
// "Too old", otherwise the status's short text.
std::string_view FileStatusSummaryText(FileStatus status);

// The summary of the run that left files and links (the run's refused
// addresses). The counts of new and changed files are the site's own.
TRunSummary SummarizeRun(const TSite& site, TFileList& files, const TLinkList& links);

// Loads the site's stored file list into files (made for the site's folder);
// nothing when the site has none yet.
void LoadStoredFileList(const TSite& site, TFileList& files);

// Reads the site's stored link list ("LinkList.dat") into links; nothing
// when the site has none. Raises EOSError when it cannot be read.
void LoadStoredLinkList(const TSite& site, TLinkList& links);

// The summary of the site's latest run from its stored file and link lists;
// a site with no file list yet gives the site's counts alone.
TRunSummary StoredRunSummary(const TSite& site);

}  // namespace quillon
