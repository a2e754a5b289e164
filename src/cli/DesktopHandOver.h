#pragma once

// The command-line program beside a running desktop program: both work on
// the same data folder, which the desktop program owns while it runs. Work
// it can take (a download, an update, a schedule check) is handed to it;
// commands that only read go on alongside it; the rest wait until it ends.

#include <string>

#include "app/OneInstance.h"
#include "cli/CommandLine.h"

namespace quillon {

enum class TDesktopShare { HandOver, ReadAlongside, Refuse };

TDesktopShare DesktopShare(TCliCommand command);

// The desktop command line that does the handed-over command's work.
TInstanceArguments DesktopArguments(const TCommandLine& line);

// The desktop program runs a handed-over site with the site's own settings:
// a run option (--user-agent, --ca-certificate) cannot go with it.
bool HasRunOptions(const TCommandLine& line);

// What was handed over, as the user would say it: "download NAME".
std::string HandedOverText(const TCommandLine& line);

inline constexpr const char* kHandedOver = "Handed to the running Marlowe Pro: ";
inline constexpr const char* kDesktopOwnsTheSites =
    "Marlowe Pro is running and owns the site list; make the change there, or close it first";
inline constexpr const char* kRunOptionsStayHere =
    "Marlowe Pro is running and runs sites with their own settings; drop the run options or "
    "close it first";

}  // namespace quillon
