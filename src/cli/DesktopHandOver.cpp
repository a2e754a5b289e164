/*
 * Decides how each command-line command can run beside a running desktop program, and builds what
 * a hand-over needs: the desktop arguments and the text reported back. DesktopArguments and
 * HandedOverText read Arguments[0] for download and update, so they expect a checked command line.
 */
#include "cli/DesktopHandOver.h"

namespace quillon {

TDesktopShare DesktopShare(TCliCommand command) {
    switch (command) {
        case TCliCommand::Download:
        case TCliCommand::Update:
        case TCliCommand::Schedule:
            return TDesktopShare::HandOver;
        case TCliCommand::Help:
        case TCliCommand::Version:
        case TCliCommand::List:
        case TCliCommand::Report:
        case TCliCommand::Get:
            return TDesktopShare::ReadAlongside;
        // Any command not listed above, Add among them, is refused while the desktop program runs.
        default:
            return TDesktopShare::Refuse;
    }
}

TInstanceArguments DesktopArguments(const TCommandLine& line) {
    // The first argument is the desktop program's start mode: a hand-over
    // asks for no window of its own.
    if (line.Command == TCliCommand::Schedule) return {"-hidden", "-schedule"};
    // Download and Update both end here: an update is handed over as a download of the named site.
    return {"-hidden", "-download", line.Arguments.at(0)};
}

bool HasRunOptions(const TCommandLine& line) {
    return line.Run.UserAgent || line.Run.CACertificate;
}

std::string HandedOverText(const TCommandLine& line) {
    switch (line.Command) {
        case TCliCommand::Schedule:
            return "schedule";
        case TCliCommand::Update:
            return "update " + line.Arguments.at(0);
        default:
            return "download " + line.Arguments.at(0);
    }
}

}  // namespace quillon
