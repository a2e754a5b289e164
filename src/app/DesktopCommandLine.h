#pragma once

// The desktop program's command line, read without acting on it: the start
// mode first, then the options in the order given. The same reading serves
// the program's own arguments and those a second start hands over.

#include <string>
#include <vector>

namespace quillon {

enum class TDesktopOption {
    Schedule,    // "-schedule": a scheduled, unattended start
    Command,     // "-command TEXT": an app:// command to run
    Download,    // "-download NAME": start the sites of that name or group
    Close,       // "-close": close as the window's close button does
    ForceClose,  // "-forceclose": end the program even with a tray icon
    Error,       // an option that cannot be read; Value holds the message
};

struct TDesktopStep {
    TDesktopOption Option;
    std::string Value;  // Command's text, Download's name, Error's message

    bool operator==(const TDesktopStep&) const = default;
};

struct TDesktopCommandLine {
    // The first argument was "-hidden": no splash and no window at start.
    bool Hidden = false;
    // Every option after the start mode, in order; unknown ones are left out.
    std::vector<TDesktopStep> Steps;
};

// Options are compared without regard to case. The first argument is only
// ever the start mode, so "-schedule" first is not read as an option.
TDesktopCommandLine ParseDesktopCommandLine(const std::vector<std::string>& arguments);

}  // namespace quillon
