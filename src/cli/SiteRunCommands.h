#pragma once

// The commands that run an existing site: download (unattended, by name),
// update and continue (attended), reparse, repair and find-new (without the
// network), and schedule (every due site, unattended).

#include "cli/CommandLine.h"

namespace quillon {

class TCliSession;

// Each returns the exit code.
int RunDownloadCommand(TCliSession& session, const TCommandLine& line);
int RunUpdateOrContinueCommand(TCliSession& session, const TCommandLine& line);
int RunReProcessCommand(TCliSession& session, const TCommandLine& line);
int RunScheduleCommand(TCliSession& session);

}  // namespace quillon
