#pragma once

// "get [KEY]" and "set KEY VALUE": the program's settings by their keys in
// "Globals.dat". Passwords are never shown and never taken from the command
// line.

#include "cli/CommandLine.h"

namespace quillon {

class TCliSession;

// Each returns the exit code.
int RunGetCommand(TCliSession& session, const TCommandLine& line);
int RunSetCommand(TCliSession& session, const TCommandLine& line);

}  // namespace quillon
