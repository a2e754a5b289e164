#pragma once

// A new site described by an app:// command of the program's own pages:
// "addsite", "addsiteadvanced", "addsitecopy" and "addsitesinglepage", with
// the site's entry attributes ("url", "name", "folder", ...) and the
// wizard's own "showdialog" and "treepath".

#include <string>
#include <string_view>

#include "app/NewSiteKind.h"

namespace quillon {

class TCommand;
class TSite;

struct TSiteFromCommand {
    bool AddCommand = false;  // one of the four add commands
    TNewSiteKind Kind = nkCustom;
    bool ShowDialog = true;
    std::string CategoryPath = "\\Sites";
};

// Fills the new site from command: every attribute but the two of the
// wizard percent-decoded once more and applied as a site entry attribute
// (fields the command does not name keep their new-site values), Text added
// to the file types, then the kind's settings (ApplyKindDefaults); a name without its "http://" or
// "https://"; a missing name from the first start address and a missing folder from the name below
// root (one that does not exist yet for the add commands); the folder made
// legal. Raises Exception "Site: Unknown attribute: <name>" for an attribute
// a site entry does not have.
TSiteFromCommand ApplySiteCommand(TSite& site, const TCommand& command, std::string_view root);

}  // namespace quillon
