/*
 * Runs one command-line invocation from start to finish. RunProgram first settles how to share the
 * data folder with a running desktop instance: it may hand the arguments over, run beside it
 * read-only, or refuse. It then takes the folder lock, builds the terminal UI, progress display,
 * controller and session, and dispatches through RunCommand. Every path, including a thrown error,
 * maps to an exit code. Finally it clears the display and shuts the controller down in that order.
 * A settings-error handler installed at the start reports failures and flags them on the session
 * once that session exists.
 */
#include "cli/RunCommand.h"

#include "app/ProgramStart.h"
#include "app/SiteController.h"
#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/DesktopHandOver.h"
#include "cli/MirrorCommand.h"
#include "cli/ProgressDisplay.h"
#include "cli/SettingsCommands.h"
#include "cli/SiteInfoCommands.h"
#include "cli/SiteManageCommands.h"
#include "cli/SiteRunCommands.h"
#include "cli/TerminalUi.h"
#include "dialup/NetworkManagerService.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"

namespace quillon {
namespace {

// A sites file or backup that could not be read is only reported as an error line; the command
// still runs with whatever Start loaded.
void ReportLoad(TConsole& console, const TSitesLoadResult& loaded) {
    if (loaded.SitesFileFailed) console.ErrorLine("quillon: " + std::string(kSitesFileUnreadable));
    if (loaded.BackupFailed) console.ErrorLine("quillon: " + std::string(kBackupUnreadable));
}

}  // namespace

// The run options are written into the engine before dispatch, so an absent option resets the
// value to an empty string rather than keeping one from an earlier command.
int RunCommand(TCliSession& session, const TCommandLine& line) {
    TRunChoices& choices = session.Controller.Engine().RunChoices;
    choices.UserAgent = line.Run.UserAgent.value_or("");
    choices.CAFile = line.Run.CACertificate.value_or("");
    switch (line.Command) {
        case TCliCommand::Mirror:
        case TCliCommand::Add:
            return RunMirrorCommand(session, line);
        case TCliCommand::List:
            return RunListCommand(session);
        case TCliCommand::Download:
            return RunDownloadCommand(session, line);
        case TCliCommand::Update:
        case TCliCommand::Continue:
            return RunUpdateOrContinueCommand(session, line);
        case TCliCommand::Reparse:
        case TCliCommand::Repair:
        case TCliCommand::FindNew:
            return RunReProcessCommand(session, line);
        case TCliCommand::Import:
            return RunImportCommand(session, line);
        case TCliCommand::OpenSite:
            return RunOpenSiteCommand(session, line);
        case TCliCommand::Edit:
            return RunEditCommand(session, line);
        case TCliCommand::Delete:
            return RunDeleteCommand(session, line);
        case TCliCommand::Report:
            return RunReportCommand(session, line);
        case TCliCommand::Schedule:
            return RunScheduleCommand(session);
        case TCliCommand::Set:
            return RunSetCommand(session, line);
        case TCliCommand::Get:
            return RunGetCommand(session, line);
        // Help and Version do nothing here and fall through to ecDone.
        case TCliCommand::Help:
        case TCliCommand::Version:
            break;
    }
    return ecDone;
}

// Until the session exists, session stays null, so a settings error raised during StartProgramData
// or lock taking only prints its message.
int RunProgram(const TCommandLine& line) {
    TConsole& console = TConsole::Process();
    TCliSession* session = nullptr;
    SetSettingsErrorHandler([&](const std::string& message) {
        console.ErrorLine("quillon: " + message);
        if (session != nullptr) session->SettingsFailed = true;
    });
    if (const std::string problem = StartProgramData(); !problem.empty()) {
        console.ErrorLine("quillon: " + problem);
        return ecFailed;
    }
    // The desktop program, while it runs, owns the data folder and its lock.
    const std::string desktop = OneInstanceSocketPath();
    bool beside = false;
    // HandOver with run options can't pass those options to the desktop instance, so it fails if
    // one answers and otherwise runs here. Without run options, an argument hand-over that is not
    // Handed also falls back to running here.
    switch (DesktopShare(line.Command)) {
        case TDesktopShare::HandOver:
            if (HasRunOptions(line)) {
                if (InstanceAnswers(desktop)) {
                    console.ErrorLine(std::string("quillon: ") + kRunOptionsStayHere);
                    return ecFailed;
                }
                break;
            }
            if (HandOverArguments(desktop, DesktopArguments(line)) == THandOver::Handed) {
                console.Line(kHandedOver + HandedOverText(line));
                return ecDone;
            }
            break;
        case TDesktopShare::ReadAlongside:
            beside = InstanceAnswers(desktop);
            break;
        case TDesktopShare::Refuse:
            if (InstanceAnswers(desktop)) {
                console.ErrorLine(std::string("quillon: ") + kDesktopOwnsTheSites);
                return ecFailed;
            }
            break;
    }
    // The lock lives until RunProgram returns, so it covers the whole command and the shutdown
    // save. In beside mode it is never taken.
    TDataFolderLock lock;
    if (beside) {
        // Its event log is left alone, and nothing is written back.
        TLog::EventLog().SetFile("");
    } else if (const std::string problem = lock.Take(); !problem.empty()) {
        console.ErrorLine("quillon: " + problem);
        return ecFailed;
    }

    TTerminalUi ui(console);
    TProgressDisplay display(console);
    const auto dialupService = TNetworkManagerService::OnSystemBus();
    TSiteController controller(ui, &display, &ui, dialupService.get());
    // Beside the desktop program nothing is saved on shutdown, which goes with the untaken lock
    // and the cleared event log.
    controller.SaveOnShutdown = !beside;
    TCliSession cliSession(controller, ui, display, console);
    session = &cliSession;
    int code = ecDone;
    try {
        ReportLoad(console, controller.Start());
        code = RunCommand(cliSession, line);
    } catch (const ECommandLineError& error) {
        console.ErrorLine(std::string("quillon: ") + error.what());
        code = ecCommandLine;
    } catch (const std::exception& error) {
        console.ErrorLine(std::string("quillon: ") + error.what());
        code = ecFailed;
    }
    // The progress block comes off the screen before Shutdown, which may write final messages.
    display.Finish();
    controller.Shutdown();
    // The session pointer and the handler are cleared before cliSession is destroyed at return, so
    // a later settings error can't write into it.
    session = nullptr;
    SetSettingsErrorHandler({});
    return code;
}

}  // namespace quillon
