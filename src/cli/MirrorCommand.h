#pragma once

// "mirror URL [FOLDER]" and "add URL [FOLDER]": a new site set up from the
// options, placed in the site tree and, for mirror, downloaded attended.

#include <string>

#include "cli/CommandLine.h"
#include "foundation/NetUtils.h"

namespace quillon {

class TCliSession;

// The address as a site's start address: "http://" put in front when it
// names no scheme, and the user name and password written into it moved to
// credentials. Raises ECommandLineError for another scheme than http and
// https, or no server; its message never quotes the user info.
std::string StartAddressOf(const std::string& text, TUserInfo& credentials);

// The tree path of --category ("Computers/Linux", "\Sites\Computers"),
// below the root "Sites", as the site list takes it ("\Sites\Computers\Linux").
std::string CategoryTreePath(const std::string& text);

// The name of a new site: --name when no site has it yet (ECommandFailed
// otherwise), else the name for the address made unique in the site list.
std::string NewSiteName(TCliSession& session, const TSiteOptions& options,
                        const std::string& address);

// Runs mirror or add; returns the exit code.
int RunMirrorCommand(TCliSession& session, const TCommandLine& line);

}  // namespace quillon
