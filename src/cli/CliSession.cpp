/*
 * Connects the site controller to the terminal session and turns each site's outcome into the
 * program's exit code. The constructor installs three controller callbacks. File results feed the
 * progress display and record how each site's start addresses went. Site endings combine that
 * record with the outcome into the interrupted, site-error and files-failed flags. The idle
 * callback stops the local event loop that WaitUntilIdle runs, and WaitUntilIdle reads the flags
 * only after that loop and the event passes after it.
 */
#include "cli/CliSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <filesystem>
#include <vector>

#include "app/SiteController.h"
#include "cli/Console.h"
#include "cli/FailedFileList.h"
#include "cli/Interrupts.h"
#include "cli/ProgressDisplay.h"
#include "cli/TerminalUi.h"

namespace quillon {
namespace {

// Statuses for a run that stopped before it completed. A site ending with one of them is reported
// as resumable with continue, and it is spared the start-address check in SiteEnded.
bool Interrupted(int status) {
    switch (status) {
        case esPaused:
        case esAbortedAndWorking:
        case esAbortedNotWorking:
        case esDisconnectedWhileAborted:
        case esStreamError:
            return true;
        default:
            return false;
    }
}

}  // namespace

TCliSession::TCliSession(TSiteController& controller, TTerminalUi& ui, TProgressDisplay& display,
                         TConsole& console)
    : Controller(controller), Ui(ui), Display(display), Console(console) {
    controller.OnSiteOutcome = [this](TSite& site, TEndStatus status, const TSiteOutcome& outcome) {
        SiteEnded(site, status, outcome);
    };
    // OnIdle can fire while no loop runs (waiting_ is null); idle_ still records it, so the event
    // passes in WaitUntilIdle stop early.
    controller.OnIdle = [this] {
        idle_ = true;
        if (waiting_ != nullptr) waiting_->quit();
    };
    controller.OnFileDone = [this](TClientData& job, const TDownloadResult& result) {
        FileDone(job, result);
    };
}

// Names are tried first; a folder path is looked up only when no site has that name, so a name
// wins over a folder of the same spelling.
TSite& TCliSession::FindSite(const std::string& nameOrFolder) {
    const std::vector<TSite*> named = Controller.SitesNamed(nameOrFolder);
    if (named.size() == 1) return *named.front();
    if (named.size() > 1) {
        std::string folders;
        // Example: two sites named "docs" in /a and /b give "2 sites are named "docs" (folders /a,
        // /b); ...".
        for (const TSite* site : named) folders += (folders.empty() ? "" : ", ") + site->Folder();
        throw ECommandFailed(std::to_string(named.size()) + " sites are named \"" + nameOrFolder +
                             "\" (folders " + folders + "); name the one you mean by its folder");
    }
    std::error_code error;
    // A filesystem error makes is_directory false, so the argument is then reported as an unknown
    // name; a directory is normalized to absolute form before it is compared with the sites'
    // folders.
    if (!nameOrFolder.empty() && std::filesystem::is_directory(nameOrFolder, error)) {
        const std::string folder =
            std::filesystem::absolute(nameOrFolder, error).lexically_normal().string();
        if (TSite* site = Controller.Sites().SiteByFolder(folder)) return *site;
        throw ECommandFailed("no site has the folder " + folder);
    }
    throw ECommandFailed("no site named \"" + nameOrFolder + "\"");
}

int TCliSession::WaitUntilIdle() {
    TInterrupts interrupts;
    // The first Ctrl-C only pauses, so that continue can resume the downloads; any further one
    // aborts them. These handlers live only as long as this call.
    interrupts.OnFirstInterrupt = [this] {
        interrupted_ = true;
        Console.ErrorLine(
            "Pausing every download; quillon continue NAME resumes it. Press Ctrl-C again to "
            "abort.");
        Controller.PauseAll();
    };
    interrupts.OnFurtherInterrupt = [this] {
        Console.ErrorLine("Aborting every download.");
        Controller.AbortAll();
    };
    // A request to terminate is treated like the first Ctrl-C: the downloads are paused, not
    // aborted.
    interrupts.OnTerminate = [this] {
        interrupted_ = true;
        Console.ErrorLine("Stopping: pausing every download.");
        Controller.PauseAll();
    };

    // The engine counts as finished when it has no jobs and no pages queued for parsing; the event
    // loop is then skipped and only the event passes below run.
    const auto done = [this] {
        return Controller.Engine().JobCount() == 0 && Controller.Engine().ParseQueueCount() == 0;
    };
    idle_ = false;
    if (!done()) {
        // The controller says when the last site has ended.
        QEventLoop loop;
        waiting_ = &loop;
        loop.exec();
        waiting_ = nullptr;
    }
    // The reactions to the last site's end are queued behind its job's end.
    for (int pass = 0; pass < 3 && !idle_; ++pass) QCoreApplication::processEvents();
    Display.Finish();
    // Precedence: an interruption outranks site errors, which outrank failed files. For example,
    // one paused site and another with errors give ecInterrupted.
    if (interrupted_) return ecInterrupted;
    if (siteErrors_) return ecSiteErrors;
    return filesFailed_ ? ecFilesFailed : ecDone;
}

void TCliSession::FileDone(TClientData& job, const TDownloadResult& result) {
    Display.FileDone(job, result);
    // A result without a valid file index, or for a file not flagged as a start address, only
    // updates the display.
    if (result.FileIndex < 0 || result.FileIndex >= job.FileList.Count()) return;
    const auto entry = job.FileList.Get(result.FileIndex);
    if ((entry->GetFlags() & ffStartAddress) == 0) return;
    // The site's record is created on its first start-address result. One success sets Reached for
    // good, while each failure overwrites Failure, so Failure keeps the last one.
    TStartAddresses& starts = starts_[job.Site.Id];
    if (FileStatusIsSuccess(result.Status))
        starts.Reached = true;
    else
        starts.Failure =
            FileDoneLine(result.Status, result.StatusCode, result.ReasonPhrase, entry->GetURL());
}

void TCliSession::SiteEnded(TSite& site, int status, const TSiteOutcome& outcome) {
    bool errors = outcome.Errors;
    // The record is copied and then erased, so a later run of the same site in this session starts
    // fresh; a site with no start-address results gets an empty record.
    const TStartAddresses starts = starts_[site.Id];
    starts_.erase(site.Id);
    // A full download always fetches its start addresses; a later run may
    // have nothing to fetch there.
    const bool mustReach = site.LastAction() == saStrip || !starts.Failure.empty();
    // Example: a saStrip run whose start addresses all failed, or a run where one failed and none
    // arrived, becomes a site error here unless errors are already reported or the run was
    // interrupted.
    if (!errors && !Interrupted(status) && mustReach && !starts.Reached) {
        Ui.ErrorListMessage(site.Name() + ": the start address could not be downloaded" +
                            (starts.Failure.empty() ? std::string() : ": " + starts.Failure));
        errors = true;
    }
    if (Interrupted(status)) {
        interrupted_ = true;
        Console.Line(site.Name() + ": interrupted; quillon continue " + SiteArgument(site.Name()) +
                     " resumes it.");
    }
    // Failed files are listed on the error stream only for a site without errors; a site with
    // errors just sets siteErrors_.
    if (errors) {
        siteErrors_ = true;
    } else if (!outcome.FailedFiles.empty()) {
        filesFailed_ = true;
        for (const std::string& text :
             FailedFileLines(site.Name(), outcome.FailedFiles, kFailedFilesShown))
            Console.ErrorLine(text);
    }
}

}  // namespace quillon
