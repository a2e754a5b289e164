#pragma once

// The program around one command: the settings and the site controller
// started with the terminal front, the command run, everything saved.

#include "cli/CommandLine.h"

namespace quillon {

class TCliSession;

// Runs a command that needs the program's data; returns the exit code. A
// QCoreApplication must exist.
int RunProgram(const TCommandLine& line);

// Runs the command of line in session; returns the exit code. Raises
// ECommandLineError, ECommandFailed and the errors of the parts it uses.
int RunCommand(TCliSession& session, const TCommandLine& line);

}  // namespace quillon
