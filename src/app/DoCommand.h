#pragma once

// "docommand": a page names another app:// command and its attributes in
// attributes of its own, so that a form can issue any command.

#include <string>
#include <string_view>

namespace quillon {

class TCommand;

inline constexpr std::string_view kDoCommandNeedsCommand =
    "Command DoCommand must have a command attribute.";

// The text of the command to execute: the "command" attribute's value, "?",
// then name="value"& for every other attribute in order. Raises Exception
// kDoCommandNeedsCommand without that attribute.
std::string DoCommandText(const TCommand& command);

}  // namespace quillon
