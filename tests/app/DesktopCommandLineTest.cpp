/*
 * Table test of ParseDesktopCommandLine. Only the first argument can set Hidden, with "-hidden"
 * matched in any case. Every later argument is read in order, with option names also matched in
 * any case. -download and -command take the next argument verbatim as their value, and a missing
 * value becomes an Error step. Unknown words are skipped.
 */
#include "app/DesktopCommandLine.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using O = TDesktopOption;

// Steps compares element by element with EXPECT_EQ, so order and values both matter.
struct TCase {
    const char* Name;
    std::vector<std::string> Arguments;
    bool Hidden;
    std::vector<TDesktopStep> Steps;
};

TEST(DesktopCommandLine, ReadsTheStartModeThenEveryOptionInOrder) {
    const TCase cases[] = {
        {"nothing", {}, false, {}},
        {"hidden alone", {"-hidden"}, true, {}},
        {"hidden in any case", {"-HIDDEN"}, true, {}},
        {"hidden then schedule", {"-hidden", "-schedule"}, true, {{O::Schedule, ""}}},
        // The first argument is the start mode only.
        {"schedule first is no option", {"-schedule"}, false, {}},
        {"hidden later is no option", {"x", "-hidden"}, false, {}},
        {"options in order",
         {"-hidden", "-download", "My Site", "-Command", "app://go?1", "-CLOSE", "-forceclose"},
         true,
         {{O::Download, "My Site"},
          {O::Command, "app://go?1"},
          {O::Close, ""},
          {O::ForceClose, ""}}},
        // A value is taken as it is, even when it looks like an option.
        {"value like an option", {"", "-download", "-close"}, false, {{O::Download, "-close"}}},
        {"unknown ones left out", {"", "-what", "-schedule", "more"}, false, {{O::Schedule, ""}}},
        {"download without a name",
         {"-hidden", "-schedule", "-download"},
         true,
         {{O::Schedule, ""}, {O::Error, "\"-download\" needs a site or group name"}}},
        {"command without text",
         {"", "-command"},
         false,
         {{O::Error, "\"-command\" needs the command to run"}}},
    };
    for (const TCase& c : cases) {
        // The case name is attached to every failure reported inside the loop.
        SCOPED_TRACE(c.Name);
        // An empty first argument in several cases fills the start-mode position so that the
        // options after it are read.
        const TDesktopCommandLine line = ParseDesktopCommandLine(c.Arguments);
        EXPECT_EQ(line.Hidden, c.Hidden);
        EXPECT_EQ(line.Steps, c.Steps);
    }
}

}  // namespace
}  // namespace quillon
