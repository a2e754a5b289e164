#include "app/SiteOutcome.h"

#include "sitemodel/Site.h"

namespace quillon {
namespace {

constexpr TSiteActions kAfterComplete =
    SiteActionBit(saStrip) | SiteActionBit(saUpdate) | SiteActionBit(saNone);
constexpr TSiteActions kAfterAbort =
    kAfterComplete | SiteActionBit(saContinueStrip) | SiteActionBit(saContinueUpdate);
constexpr TSiteActions kAfterPause = kAfterAbort & ~SiteActionBit(saUpdate);

// A stopped full download resumes as one; anything else resumes as an update.
SiteAction ResumeActionOf(SiteAction action) {
    return action == saStrip || action == saContinueStrip ? saContinueStrip : saContinueUpdate;
}

// After a failure the copy cannot be trusted to open: the next run starts
// over, as an update when one is offered.
void FailedRun(TSite& site) {
    site.SetRootFile("");
    site.SetAction(site.Actions() & SiteActionBit(saUpdate) ? saUpdate : saStrip);
}

// A run stopped by the disk: what arrived before is kept, and once there is
// room again the run continues where it stopped.
void DiskFull(TSite& site) {
    site.SetRootFile("");
    site.SetAction(ResumeActionOf(site.Action()));
    site.SetActions(kAfterAbort);
}

}  // namespace

bool OfferResume(TSite& site) {
    const TSiteActions actions = site.Actions() | kAfterAbort;
    if (actions == site.Actions()) return false;
    site.SetActions(actions);
    return true;
}

TSiteOutcome ApplyEndStatus(TSite& site, TEndStatus status, int endCode, const std::string& endText,
                            TDateTime now) {
    TSiteOutcome outcome;
    switch (status) {
        case esParseError:
            outcome.Message =
                ": One or more errors occured during parsing.  Some files may not be browseable.";
            outcome.Errors = true;
            [[fallthrough]];
        case esCompleteWorking:
            site.SetAction(saUpdate);
            site.SetActions(kAfterComplete);
            site.SetLastUpdate(now);
            break;
        case esAbortedAndWorking:
        case esDisconnectedWhileAborted:
            site.SetAction(ResumeActionOf(site.Action()));
            site.SetActions(kAfterAbort);
            site.SetLastUpdate(now);
            break;
        case esPaused:
            site.SetRootFile("");
            site.SetAction(ResumeActionOf(site.Action()));
            site.SetActions(kAfterPause);
            break;
        case esNotStarted:
            if (endCode != 1001) {
                outcome.Message = ": Error downloading site: " + endText;
                outcome.Errors = true;
            }
            break;
        case esStreamError:
            outcome.Message = ": A disk error occured. Downloading has been aborted.";
            outcome.Errors = true;
            DiskFull(site);
            break;
        case esAbortedNotWorking:
            outcome.Message =
                ": An unrecoverable error occured while downloading - this probably means "
                "you've run out of disk space";
            outcome.Errors = true;
            DiskFull(site);
            break;
        default:
            outcome.Message = ": Dial up was disconnected and an error occured.";
            outcome.Errors = true;
            FailedRun(site);
            break;
    }
    return outcome;
}

}  // namespace quillon
