/*
 * Builds a run summary from a site's counters, its file list and its link list. New and changed
 * counts come from the site, unchanged files are counted from entry statuses, failures come from
 * FailedFiles, and refused addresses are tallied per reason bit. StoredRunSummary first loads both
 * lists from the site's data folder.
 */
#include "engine/RunSummary.h"

#include <algorithm>
#include <array>

#include "engine/LinkAdmission.h"
#include "engine/SiteLogs.h"
#include "foundation/FileUtils.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

// Pairs a reject-reason bit with its report text; the order of kRefusals is the order in which the
// summary lists reasons.
struct TReasonText {
    TRejectReason Reason;
    std::string_view Text;
};

// The reasons a report shows. An address already listed is no refusal, and a
// file too old is one the server had nothing newer for: it counts as
// unchanged.
constexpr std::array<TReasonText, 12> kRefusals = {{
    {rrOutsideFolder, "outside the start folder"},
    {rrWrongType, "file type not selected"},
    {rrTooDeep, "deeper than the site's depth"},
    {rrTooManyHops, "too many server changes"},
    {rrOtherServerDepth, "deeper than the depth on other servers"},
    {rrFiltered, "removed by the site's filters"},
    {rrTooSmall, "smaller than the site's minimum size"},
    {rrTooLarge, "larger than the site's maximum size"},
    {rrWrongProtocol, "not a web address"},
    {rrGraphicServer, "a file on another server"},
    {rrTrap, kTrapReasonText},
    {rrRobots, kRobotsReasonText},
}};

// Clamps a negative site counter to zero so it cannot lower the sum.
int Count(int siteCount) {
    return std::max(siteCount, 0);
}

}  // namespace

int TRunSummary::RefusedAddresses() const {
    int addresses = 0;
    for (const TRefusedReason& reason : Refused) addresses += reason.Addresses;
    return addresses;
}

bool FileStatusIsUnchanged(FileStatus status) {
    return status == FileStatus::TooOld;
}

std::string_view FileStatusSummaryText(FileStatus status) {
    return FileStatusIsUnchanged(status) ? "Unchanged" : FileStatusShortText(status);
}

TRunSummary SummarizeRun(const TSite& site, TFileList& files, const TLinkList& links) {
    TRunSummary summary;
    summary.New = Count(site.NewFiles()) + Count(site.NewPages());
    summary.Changed = Count(site.ChangedFiles()) + Count(site.ChangedPages());
    for (int i = 0; i < files.Count(); ++i)
        if (FileStatusIsUnchanged(files.Get(i)->GetStatus())) ++summary.Unchanged;
    summary.Failed = FailedFiles(files, site.Folder());

    std::array<int, kRefusals.size()> counts{};
    // Each address adds one to every reason whose bit is set in its mask, so an address carrying
    // both rrRobots and rrFiltered counts under both; reasons left at zero are not listed.
    links.ForEach([&counts](std::string_view, std::uint16_t reasons) {
        for (std::size_t i = 0; i < kRefusals.size(); ++i)
            if ((reasons & kRefusals[i].Reason) != 0) ++counts[i];
    });
    for (std::size_t i = 0; i < kRefusals.size(); ++i)
        if (counts[i] > 0)
            summary.Refused.push_back(
                {RejectCodes(kRefusals[i].Reason), kRefusals[i].Text, counts[i]});
    return summary;
}

void LoadStoredFileList(const TSite& site, TFileList& files) {
    const std::string listFile = SiteDataFile(site.Folder(), "FileList.cfg");
    // The list is loaded when either the .cfg or the .dat file gives a size of zero or more; Load
    // always receives the .cfg name.
    if (FileSizeOf(listFile) >= 0 || FileSizeOf(SiteDataFile(site.Folder(), "FileList.dat")) >= 0)
        files.Load(listFile, nullptr);
}

void LoadStoredLinkList(const TSite& site, TLinkList& links) {
    const std::string file = SiteDataFile(site.Folder(), "LinkList.dat");
    // A negative size means no stored list: links stay empty and the summary has no refusals.
    if (FileSizeOf(file) < 0) return;
    links.AddText(ReadWholeFile(file));
}

TRunSummary StoredRunSummary(const TSite& site) {
    TDiskFileList files(site.OldFolder, site.Folder());
    LoadStoredFileList(site, files);
    TLinkList links;
    LoadStoredLinkList(site, links);
    return SummarizeRun(site, files, links);
}

}  // namespace quillon
