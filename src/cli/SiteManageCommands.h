#pragma once

// The commands that add existing folders as sites, change or remove sites:
// import, open-site, edit and delete.

#include "cli/CommandLine.h"

namespace quillon {

class TCliSession;

// Each returns the exit code.
int RunImportCommand(TCliSession& session, const TCommandLine& line);
int RunOpenSiteCommand(TCliSession& session, const TCommandLine& line);
int RunEditCommand(TCliSession& session, const TCommandLine& line);
int RunDeleteCommand(TCliSession& session, const TCommandLine& line);

}  // namespace quillon
