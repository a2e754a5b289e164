/*
 * Runs existing sites through TSiteController and then blocks in session.WaitUntilIdle, whose code
 * is returned. Download and schedule switch the UI to unattended before starting, so nothing is
 * asked during the run. Update, continue and the re-process commands first refuse a site that is
 * already active. The re-process run calls back into a loop here that cancels on Ctrl-C, shows
 * progress and pumps Qt events.
 */
#include "cli/SiteRunCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/SiteController.h"
#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/Interrupts.h"
#include "cli/SiteInfoCommands.h"
#include "cli/TerminalUi.h"
#include "engine/RunSummary.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// The progress line is redrawn at most five times a second.
constexpr qint64 kRedrawMs = 200;

// "Full download, Update" for the actions a site offers.
std::string OfferedActions(TSiteActions actions) {
    // The table's order is the output order. Both resume actions share one name, so the find check
    // lists "Resume" once; saUpdate with both resume bits gives "Update, Resume".
    static const std::pair<SiteAction, const char*> kNames[] = {
        {saStrip, "Full download"},
        {saUpdate, "Update"},
        {saContinueStrip, "Resume"},
        {saContinueUpdate, "Resume"},
    };
    std::string text;
    for (const auto& [action, name] : kNames) {
        if (!(actions & SiteActionBit(action)) || text.find(name) != std::string::npos) continue;
        text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return text.empty() ? "none" : text;
}

// Every other command, ReParse included, maps to ReParse.
TReProcessCommand ReProcessCommandOf(TCliCommand command) {
    switch (command) {
        case TCliCommand::Repair:
            return TReProcessCommand::Repair;
        case TCliCommand::FindNew:
            return TReProcessCommand::FindNewFiles;
        default:
            return TReProcessCommand::ReParse;
    }
}

bool HasGroupNamed(TSiteController& controller, const std::string& name) {
    TScheduleList& groups = controller.Groups();
    for (int i = 0; i < groups.Count(); ++i) {
        if (SameText(groups.Item(i).Name, name)) return true;
    }
    return false;
}

void RefuseActive(TCliSession& session, const TSite& site) {
    if (session.Controller.IsActive(site))
        throw ECommandFailed(site.Name() + ": " + std::string(kSiteBusyText));
}

}  // namespace

int RunDownloadCommand(TCliSession& session, const TCommandLine& line) {
    TSiteController& controller = session.Controller;
    const std::string& text = line.Arguments[0];
    // A group starts every site in it; otherwise one site, by its name or
    // folder.
    TSite* site = nullptr;
    // A group is started only when one has this name and at most one site bears it. With two or
    // more sites of that name, the text goes to FindSite as a site.
    if (!HasGroupNamed(controller, text) || controller.SitesNamed(text).size() > 1)
        site = &session.FindSite(text);
    // Set before starting, so no question can block an unattended download.
    session.Ui.SetUnattended(true);
    const int started = site != nullptr ? int(controller.DownloadUnattended(*site))
                                        : controller.DownloadByName(text);
    // Zero starts means a refusal. By group, a site of that name is looked up only to choose the
    // message, and the generic one is the fallback.
    if (started == 0) {
        // Unattended starts only log why they refused.
        if (site == nullptr) site = controller.SiteNamed(text);
        if (site != nullptr && session.Controller.IsActive(*site))
            throw ECommandFailed(site->Name() + ": " + std::string(kSiteBusyText));
        if (site != nullptr && site->ReadOnlyOrigin)
            throw ECommandFailed(site->Name() + ": the site is read only and cannot be downloaded");
        throw ECommandFailed(text + ": the download could not start (see Log.log)");
    }
    return session.WaitUntilIdle();
}

int RunUpdateOrContinueCommand(TCliSession& session, const TCommandLine& line) {
    TSite& site = session.FindSite(line.Arguments[0]);
    RefuseActive(session, site);
    const bool update = line.Command == TCliCommand::Update;
    session.Ui.SetSubject(site.Name());
    // If SetAction reports its own error through the UI, the count changes and ecFailed is
    // returned without a second message.
    const int errorsBefore = session.Ui.ErrorCount();
    if (!session.Controller.SetAction(site, update ? saUpdate : saContinueStrip)) {
        if (session.Ui.ErrorCount() != errorsBefore) return ecFailed;
        throw ECommandFailed(
            site.Name() + ": " + (update ? "update" : "continue") +
            " is not possible now (the site offers: " + OfferedActions(site.Actions()) + ")");
    }
    // After the run, the summary reads the site found again by this number rather than the
    // reference taken before the run. No line is printed when no site has that number.
    const int id = site.Id;
    if (!session.Controller.DoGo(&site, false)) return ecFailed;
    const int code = session.WaitUntilIdle();
    if (code == ecDone || code == ecFilesFailed) {
        if (TSite* after = session.Controller.Sites().SiteByNumber(id)) {
            // The copy's start is its root file, or the folder when no root file is stored.
            session.Console.Line(after->Name() + ": " + RunSummaryText(StoredRunSummary(*after)) +
                                 "; the copy opens at: " +
                                 (after->RootFile().empty() ? after->Folder() : after->RootFile()));
        }
    }
    return code;
}

int RunReProcessCommand(TCliSession& session, const TCommandLine& line) {
    TSite& site = session.FindSite(line.Arguments[0]);
    RefuseActive(session, site);
    session.Ui.SetSubject(site.Name());
    TConsole& console = session.Console;
    const TReProcessCommand command = ReProcessCommandOf(line.Command);
    const std::string title(CommandInfo(command).Title);
    // Set to -1 so that the first state is always printed.
    int lastState = -1;
    QElapsedTimer sinceDrawn;
    // Ctrl-C stops the run after the current file; the file list is saved.
    bool interrupted = false;
    TInterrupts interrupts;
    // All three handlers only set the flag; the run is cancelled on the next callback.
    interrupts.OnFirstInterrupt = interrupts.OnFurtherInterrupt =
        interrupts.OnTerminate = [&] { interrupted = true; };
    const std::string end = session.Controller.ReProcessSite(site, command, [&](TReProcess& run) {
        if (interrupted) run.Cancel();
        // Without a live console, a line is printed once per state change. With a live console,
        // the block is redrawn instead, first on the first call since the timer starts invalid.
        if (run.State() != lastState && !console.Live()) {
            lastState = run.State();
            console.Line(std::string(StateText(run.State())) + "...");
        }
        if (console.Live() && (!sinceDrawn.isValid() || sinceDrawn.elapsed() >= kRedrawMs)) {
            sinceDrawn.start();
            const int span = run.ProgressMax() - run.ProgressMin();
            // With min 0, max 200 and position 50, the percent is 25; a zero span shows 0.
            const int percent =
                span > 0 ? (run.ProgressPosition() - run.ProgressMin()) * 100 / span : 0;
            console.DrawBlock({title + ": " + std::string(StateText(run.State())) + " " +
                               std::to_string(percent) + "%"});
        }
        // Keeps Qt events going while the run holds the main thread.
        QCoreApplication::processEvents();
    });
    // The progress block is cleared before any final line.
    console.ClearBlock();
    // An empty end text means the run failed.
    if (end.empty()) return ecFailed;
    if (interrupted) {
        console.ErrorLine("quillon: " + site.Name() + ": " + title + " interrupted");
        return ecInterrupted;
    }
    console.Line(site.Name() + ": " + end);
    return ecDone;
}

int RunScheduleCommand(TCliSession& session) {
    TSiteController& controller = session.Controller;
    session.Ui.SetUnattended(true);
    // Both flags are set before StartScheduledSites.
    controller.AutomaticMode = true;
    controller.ScheduledRun = true;
    controller.StartScheduledSites(true);
    // With no job started, the timer is never started and the command succeeds.
    if (controller.Engine().JobCount() == 0) {
        session.Console.Line("No site is due.");
        return ecDone;
    }
    controller.StartTimer();
    const int code = session.WaitUntilIdle();
    // The timer runs only while waiting for the started jobs.
    controller.StopTimer();
    return code;
}

}  // namespace quillon
