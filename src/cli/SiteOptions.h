#pragma once

// The options of "mirror" and "add" set on a new site record.

#include <string>

#include "cli/CommandLine.h"

namespace quillon {

class TSite;

// Sets what options names on site; the rest keeps its new-site value.
// --include and --exclude become address rules (includes first, then
// excludes, so that an address must match an include, when there is one, and
// no exclude); --filter combines them by number. A login (--user,
// --login-url, --http-login) without a user name asks for one when the
// download starts. password is the --user's password. Raises ECommandLineError
// for a rule value or expression that cannot be used; site is then partly set.
void ApplySiteOptions(TSite& site, const TSiteOptions& options, const std::string& password);

}  // namespace quillon
