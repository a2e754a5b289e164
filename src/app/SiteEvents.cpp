// The controller's reactions to the engine: a site download ended, all site
// downloads finished downloading, a file finished; and the end of an
// unattended run.
//
// The engine raises these from inside its own bookkeeping (a site's end
// comes while its job still exists), so anything that may start or free a
// job runs from the event loop afterwards (Post).

#include "app/SiteController.h"
#include "app/UserInterface.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"

namespace quillon {

void TSiteController::SiteDone(TClientData& job) {
    TSite& site = job.Site;
    TLog& log = TLog::EventLog();
    // A change made to the pool's size while downloading is kept.
    Settings().Paralel = engine_->Downloader().TargetCount;
    if (!site.Busy) {
        Post([this] { RaiseIdleWhenDone(); });
        return;
    }
    site.Busy = false;
    log.Write("Site done: " + site.Name());

    const TEndStatus status = job.EndStatus;
    if (status == esAbortedAndWorking || status == esPaused)
        log.Write("Status=AbortedAndWorking/PausedNotParsed, so not writing active list");
    else
        paused_->RemoveSite(site);
    site.SetLastAction(site.Action());
    if (const auto before = actionsBeforeRun_.find(site.Id); before != actionsBeforeRun_.end()) {
        // The resume offered while the run was under way ends with it; the
        // end status decides what is offered next.
        site.SetActions(before->second);
        actionsBeforeRun_.erase(before);
    }

    TSiteOutcome outcome = ApplyEndStatus(site, status, job.EndCode, job.EndText, Now());
    if (status == esCompleteWorking || status == esParseError)
        outcome.FailedFiles = FailedFiles(job.FileList, site.Folder());
    if (!outcome.Message.empty()) ui_.ErrorListMessage(site.Name() + outcome.Message);
    const bool unattended = AutomaticMode || job.Automated;
    if (unattended)
        ui_.StatusMessage(site.Name() + (outcome.Clean() ? " completed without errors."
                                                         : " completed - there were errors."));
    if (engine_->JobCount() <= 1) {
        ui_.DownloadingChanged(false);
        if (DisconnectWhenDone || Settings().Disconnect) HangUpLater();
        if (unattended) EndOfRun();
    }
    DisconnectWhenDone = false;
    history_->Add(site, nullptr, Now());
    SaveSitesFile();

    const int siteId = site.Id;
    Post([this, siteId, status, outcome = std::move(outcome)] {
        AfterSiteDone(siteId, status, outcome);
    });
}

void TSiteController::AfterSiteDone(int siteId, TEndStatus status, const TSiteOutcome& outcome) {
    TSite* site = sites_->SiteByNumber(siteId);
    if (site != nullptr && OnSiteOutcome) OnSiteOutcome(*site, status, outcome);
    try {
        StartScheduledSites(AutomaticMode);
    } catch (const std::exception& error) {
        ReportException(error);
    }
    RaiseIdleWhenDone();
}

void TSiteController::RaiseIdleWhenDone() {
    if (engine_->JobCount() == 0 && OnIdle) OnIdle();
}

void TSiteController::AllDownloaded() {
    if ((AutomaticMode || DialledForRun) && Settings().SchDisconnect) DisconnectLater();
    if (DisconnectWhenDone || Settings().Disconnect) HangUpLater();
    DisconnectWhenDone = false;
}

void TSiteController::FileDone(TClientData& job, const TDownloadResult& result) {
    const TSettings& settings = Settings();
    const bool limited = settings.SchMaxAllFiles > 0 || settings.SchMaxSiteFiles > 0;
    // Pausing stops the pool's transfers, which is not safe while the pool
    // reports one of them: the limits are checked once this report is over.
    if (AutomaticMode && limited && !fileLimitCheckPosted_) {
        fileLimitCheckPosted_ = true;
        Post([this] { CheckFileLimits(); });
    }
    if (OnFileDone) OnFileDone(job, result);
}

void TSiteController::EndOfRun() {
    DisconnectLater();
    OnlineSince = 0;
    if (!ScheduledRun) return;
    const TSettings& settings = Settings();
    if (settings.SchClose) CloseRequested = true;
    if (settings.schShutDown) ShutdownRequested = true;
}

}  // namespace quillon
