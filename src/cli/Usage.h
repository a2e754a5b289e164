#pragma once

// The help texts of the program and of each command.

#include <string>

#include "cli/CommandLine.h"

namespace quillon {

// The general help: the commands and the exit codes.
std::string GeneralUsage();
// The help of one command: its arguments and options.
std::string CommandUsage(TCliCommand command);

}  // namespace quillon
