#pragma once

// The name and folder a new site is given before the user changes them: the
// site wizard fills its boxes with them, the command line uses them when no
// --name or folder is given.

#include <string>
#include <string_view>

namespace quillon {

class TSiteList;

// The host of address in lower case, without a leading "www.", followed by
// ":<port>" when the port is not the scheme's default (80 for http and for
// an address without a scheme, 443 for https). IPv4 and IPv6 literals are
// kept whole ("127.0.0.1", "[::1]:8081"); user info, path, query and fragment
// are left out. Empty when the address names no host.
std::string SiteNameForAddress(std::string_view address);

// name when no site of sites has it (ignoring case), else the first of
// "<name> (2)", "<name> (3)", ... that none has.
std::string UniqueSiteName(TSiteList& sites, std::string_view name);

// The folder for a site named name below root (DefaultRoot): every byte of
// the name that cannot stand in a file name on common file systems (see
// LegalFileName, and "/") becomes "_". Without a trailing "/".
std::string SiteFolderForName(std::string_view root, std::string_view name);

// SiteFolderForName with "(2)", "(3)", ... appended until nothing of that
// name exists.
std::string NewSiteFolder(std::string_view root, std::string_view name);

}  // namespace quillon
