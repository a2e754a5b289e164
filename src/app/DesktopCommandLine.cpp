/*
 * Turns an argument list into the start mode and an ordered list of option steps without running
 * anything. Unknown arguments are skipped, and an option that needs a value but has none becomes
 * an Error step.
 */
#include "app/DesktopCommandLine.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace quillon {
namespace {

bool SameOption(std::string_view argument, std::string_view option) {
    // Two-range std::ranges::equal also requires equal lengths, so "-hide" does not match
    // "-hidden".
    return std::ranges::equal(argument, option, [](unsigned char a, unsigned char b) {
        return std::tolower(a) == std::tolower(b);
    });
}

}  // namespace

TDesktopCommandLine ParseDesktopCommandLine(const std::vector<std::string>& arguments) {
    TDesktopCommandLine line;
    if (arguments.empty()) return line;
    // The first argument is read only as the start mode and never becomes a step, even when it is
    // a known option.
    line.Hidden = SameOption(arguments.front(), "-hidden");
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (SameOption(argument, "-schedule")) {
            line.Steps.push_back({TDesktopOption::Schedule, {}});
        } else if (SameOption(argument, "-close")) {
            line.Steps.push_back({TDesktopOption::Close, {}});
        } else if (SameOption(argument, "-forceclose")) {
            line.Steps.push_back({TDesktopOption::ForceClose, {}});
        } else if (SameOption(argument, "-command") || SameOption(argument, "-download")) {
            const bool command = SameOption(argument, "-command");
            // The option is the last argument, so there is no value to take.
            if (i + 1 == arguments.size()) {
                line.Steps.push_back(
                    {TDesktopOption::Error, command ? "\"-command\" needs the command to run"
                                                    : "\"-download\" needs a site or group name"});
            } else {
                // ++i uses up the value so it is not read as an option next; e.g. "-download
                // -close" downloads a site named "-close".
                line.Steps.push_back(
                    {command ? TDesktopOption::Command : TDesktopOption::Download, arguments[++i]});
            }
        }
    }
    return line;
}

}  // namespace quillon
