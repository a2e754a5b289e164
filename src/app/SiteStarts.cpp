// Starting site downloads: by hand (DoGo), by name, by schedule and from the
// paused list; the one-minute timer; the limits of unattended runs; pausing
// and the next action of a site.

#include <algorithm>
#include <vector>

#include "app/SiteController.h"
#include "app/UserInterface.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"
#include "foundation/SysUtil2.h"
#include "foundation/Variables.h"

namespace quillon {

namespace {

// Fractions of a day, the unit TDateTime is counted in; 30 * kSecond is half a minute.
constexpr TDateTime kSecond = 1.0 / 86400;
constexpr TDateTime kMinute = 1.0 / 1440;

void Log(const std::string& line) {
    TLog::EventLog().Write(line);
}

std::string TimeText(TDateTime value) {
    TCustomVariable text;
    text.SetAsDateTime(value);
    return text.AsString();
}

// Removes one pair of matching outer quotes, single or double; a one-character text or one whose
// ends differ comes back unchanged.
std::string_view WithoutQuotes(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

// A site is active while it is flagged Busy or while the engine holds a job for it.
bool TSiteController::IsActive(const TSite& site) {
    return site.Busy || engine_->JobOf(site) != nullptr;
}

// Returns false for a null, read-only or active site, or when dialling fails; unattended runs
// report through the log and status line instead of dialogs. An engine exception from AddSite is
// logged and rethrown.
bool TSiteController::DoGo(TSite* site, bool unattended, bool parseOnly) {
    if (site == nullptr) return false;
    if (site->ReadOnlyOrigin) {
        if (unattended)
            Log("Site: " + site->Name() + " could not be downloaded - it is read only.");
        else
            ui_.ShowError(
                "This site is read only and cannot be downloaded. If it has been copied off CD "
                "ensure none of the files are set to read only and try again.");
        return false;
    }
    if (IsActive(*site)) {
        if (!unattended) ui_.ShowWarning(std::string(kSiteBusyText));
        Log("Site already started: " + site->Name());
        return false;
    }
    Log("Starting Site: " + site->Name());
    // LastAttempt is set before dialling, so a start that fails to dial still counts as an
    // attempt.
    site->SetLastAttempt(Now());
    site->FolderCopyDirty = true;
    if (unattended) ui_.StatusMessage("Starting site: " + site->Name());
    if (!DialBeforeStart(unattended)) return false;

    // An unattended run that did not dial counts its time and files from its
    // first start.
    const bool opensRun = unattended && OnlineSince == 0;
    // Read before AddSite, so the run's file count starts from what was done before this site.
    const int filesBefore = engine_->TotalFilesDone();
    Log("DLEngine.AddSite");
    try {
        engine_->AddSite(*site, site->Action(), parseOnly, unattended);
    } catch (const std::exception& error) {
        Log(error.what());
        throw;
    }
    // The run's start is recorded only after AddSite succeeds, so a start that throws opens no
    // run.
    if (opensRun) {
        OnlineSince = Now();
        RunFileBase = filesBefore;
    }
    site->SetSchWhen(1);
    site->Busy = true;
    Log("ActiveList.AddSite");
    paused_->AddSite(*site);
    // Saved at once: should the program end before the run does, the site
    // offers to continue it.
    const TSiteActions actionsBefore = site->Actions();
    // OfferResume gives false when the resume actions were already on offer; then nothing is saved
    // and no earlier actions are recorded for the site's Id.
    if (OfferResume(*site)) {
        actionsBeforeRun_[site->Id] = actionsBefore;
        SaveSitesFile();
        site->FolderCopyDirty = true;  // the site's own copy takes the run's end too
    }
    ui_.DownloadingChanged(true);
    Log(".DoGo completed succesfully.");
    return true;
}

// Compares the text with SameText against each site's name and its update group's name, so one
// text can start a whole group; returns how many sites started.
int TSiteController::DownloadByName(std::string text) {
    text = std::string(WithoutQuotes(text));
    int started = 0;
    bool found = false;
    for (int i = 0; i < sites_->Count(); ++i) {
        TSite& site = sites_->Item(i);
        const TSchedule* group = site.UpdateGroup();
        if (!SameText(site.Name(), text) && (group == nullptr || !SameText(group->Name, text)))
            continue;
        found = true;
        if (DownloadUnattended(site)) ++started;
    }
    // The message shows only when nothing matched, not when matching sites failed to start.
    if (!found) ui_.StatusMessage("Unable to find site or group: " + text);
    return started;
}

bool TSiteController::DownloadUnattended(TSite& site) {
    ui_.StatusMessage("Downloading site: " + site.Name());
    bool ok = false;
    try {
        ok = DoGo(&site, true);
    } catch (const std::exception& error) {
        // One site failing to start does not keep the others of a group back.
        ui_.StatusMessage(std::string("Error: ") + error.what());
    }
    ui_.StatusMessage(ok ? "Download complete" : "Error: Unable to download site");
    return ok;
}

// Starts sites in the order EarliestDownload gives while they are due. It then passes
// OnScheduleChecked the time the schedule should next be looked at.
void TSiteController::StartScheduledSites(bool unattended) {
    if (WaitingAfterDialFailure()) return;
    const TDateTime now = Now();
    Log("StartScheduledSites: " + TimeText(now));
    // Next times are probed as if each site started 30 seconds from now.
    const TDateTime base = now + 30 * kSecond;
    TDateTime soonest = 0;
    TDateTime when = 0;
    for (;;) {
        TSite* site = sites_->EarliestDownload(&when);
        if (site == nullptr) break;
        Log(site->Name() + ": LastAttempt: " + TimeText(site->LastAttempt()) + " " +
            TimeText(when));
        // When the site would be due next after a start now.
        const TDateTime lastAttempt = site->LastAttempt();
        site->SetLastAttempt(base);
        const TDateTime next = site->NextDownloadTime;
        site->SetLastAttempt(lastAttempt);
        Log("NewNext: " + TimeText(next));
        // A soonest below 1 means no probe yet, so the first one sets it.
        soonest = soonest < 1 ? next : std::min(soonest, next);
        Log("NextScheduled at: " + TimeText(when));
        // The loop ends at the first site that is not yet due or that DoGo refuses; later sites
        // are not tried this time.
        if (now < when || !DoGo(site, unattended)) break;
        AutomaticMode = true;
    }
    Log("Now:" + TimeText(now) + " Time: " + TimeText(when) + " Next:" + TimeText(soonest));
    // With no due time below it, or with a probe time earlier than it, the earlier probe time is
    // reported instead; for example a due time of 11:00 and a probe of 10:30 report 10:30.
    if (when < 1 || (soonest > 1 && soonest < when)) {
        Log("Setting Time to Next");
        when = soonest;
    }
    if (OnScheduleChecked) OnScheduleChecked(when);
}

// Iterates a copy of the ids, last first, because ids whose site is gone are removed from the
// paused list along the way. DoGo runs attended here, so busy warnings appear as dialogs.
void TSiteController::ResumePaused() {
    const std::vector<int> ids = paused_->Ids();
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        TSite* site = sites_->SiteByNumber(*id);
        if (site == nullptr) {
            paused_->Remove(*id);
            Log("Active site can't be found: " + std::to_string(*id));
            continue;
        }
        DoGo(site, false);
    }
}

void TSiteController::StartTimer() {
    if (timer_.isActive()) {
        Log("OneMinTimerEnabled");
        return;
    }
    Log("OneMinTimer not enabled");
    timer_.start();
    if (!timer_.isActive()) Log("OneMinTimer still not enabled");
}

void TSiteController::StopTimer() {
    timer_.stop();
}

void TSiteController::OneMinuteTick() {
    try {
        // Schedule errors are reported, not thrown, so the online limit is still checked on every
        // tick.
        StartScheduledSites(true);
    } catch (const std::exception& error) {
        ReportException(error);
    }
    const int maxMinutes = Settings().SchMaxTime;
    // The limit holds only for automatic or dialled runs with a positive SchMaxTime and a recorded
    // start. With SchMaxTime 30 and a start at 10:00, the line is cut on the first tick from 10:30
    // on, unless a connection is still under way.
    if (!(AutomaticMode || DialledForRun) || maxMinutes <= 0 || OnlineSince == 0) return;
    if ((connecting_ && connecting_->Busy()) || Now() < OnlineSince + maxMinutes * kMinute)
        return;
    ui_.StatusMessage("Maximum time online expired - disconnecting");
    if (engine_->JobCount() == 0)
        Disconnect();
    else
        engine_->PauseAll();  // the run ends, and hangs up, once they have ended
}

void TSiteController::PauseAll() {
    engine_->PauseAll();
}

void TSiteController::AbortAll() {
    for (int i = 0; i < engine_->JobCount(); ++i) engine_->Job(i).Abort();
}

void TSiteController::CheckFileLimits() {
    // Cleared first, so a check can be posted again while this one runs.
    fileLimitCheckPosted_ = false;
    if (!AutomaticMode) return;
    const TSettings& settings = Settings();
    const auto downloading = [this](int i) { return engine_->Job(i).State == jsDownloading; };
    bool anyDownloading = false;
    for (int i = 0; i < engine_->JobCount(); ++i) anyDownloading |= downloading(i);
    // The all-sites limit counts from RunFileBase: with a base of 100 and SchMaxAllFiles 50,
    // everything pauses once 151 files are done and a job is still downloading.
    if (settings.SchMaxAllFiles > 0 && anyDownloading &&
        engine_->TotalFilesDone() - RunFileBase > settings.SchMaxAllFiles) {
        ui_.StatusMessage("Max file count exceeded (all sites) - aborting");
        engine_->PauseAll();
    }
    if (settings.SchMaxSiteFiles <= 0) return;
    for (int i = 0; i < engine_->JobCount(); ++i) {
        TClientData& job = engine_->Job(i);
        // Each downloading job over SchMaxSiteFiles is quick-paused on its own, even after the
        // pause for all sites.
        if (!downloading(i) || job.DoneCount <= settings.SchMaxSiteFiles) continue;
        ui_.StatusMessage(job.Site.Name() + ": Max file count exceeded - aborting");
        job.QuickPause();
    }
}

bool TSiteController::SetAction(TSite& site, SiteAction action) {
    if (IsActive(site)) {
        ui_.ShowWarning(std::string(kSiteBusyText));
        return false;
    }
    const TSiteActions offered = site.Actions();
    // Either continue request maps to whichever continue action the site offers, full download
    // first; if it offers neither, the request fails. Any other action must be on offer.
    if (action == saContinueStrip || action == saContinueUpdate) {
        if (offered & SiteActionBit(saContinueStrip))
            action = saContinueStrip;
        else if (offered & SiteActionBit(saContinueUpdate))
            action = saContinueUpdate;
        else
            return false;
    } else if (!(offered & SiteActionBit(action))) {
        return false;
    }
    if (action == saStrip &&
        !ui_.Ask("Setting action to Full Download will replace any files already downloaded. "
                 "Continue?"))
        return false;
    site.SetAction(action);
    site.FolderCopyDirty = true;
    return true;
}

}  // namespace quillon
