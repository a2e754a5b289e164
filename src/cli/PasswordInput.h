#pragma once

// Passwords for the command line come from a file or from the terminal,
// never from the arguments (which other users can read in the process list).

#include <optional>
#include <string>

namespace quillon {

// The first line of file, without its line end. Raises EOSError when the
// file cannot be read.
std::string ReadPasswordFile(const std::string& file);

// Whether someone can be asked: standard input is a terminal and the
// controlling terminal can be opened.
bool HasTerminal();

// Asks on the controlling terminal ("/dev/tty") and reads one line; with
// echo false the typed text is not shown. nullopt without a terminal or at
// end of input.
std::optional<std::string> AskOnTerminal(const std::string& prompt, bool echo);

}  // namespace quillon
