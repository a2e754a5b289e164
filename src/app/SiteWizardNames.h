#pragma once

// The site wizard's automatic name and folder: while the user has not typed
// a name, the name follows the address; in new and import modes, while the
// user has not typed a folder, the folder follows the name.

#include <optional>
#include <string>
#include <string_view>

#include "app/SiteWizardMode.h"

namespace quillon {

class TSiteList;

class TSiteWizardNames {
public:
    // root is DefaultRoot. sites (borrowed, may be nullptr) is where a new
    // or imported site's name must not be taken yet.
    TSiteWizardNames(TSiteWizardMode mode, std::string root, TSiteList* sites);

    // The user typed in the name or folder box: that box no longer follows.
    void NameTyped() { nameTyped_ = true; }
    void FolderTyped() { folderTyped_ = true; }
    // The pages were filled from the site: what was set so far is not typing.
    void PagesLoaded() { nameTyped_ = folderTyped_ = false; }

    // The name for a changed address (also when the address box is left),
    // or nullopt when the name box keeps what it has: the site name of the
    // address, in new and import modes with " (2)", " (3)", ... when another
    // site has it.
    std::optional<std::string> NameForAddress(std::string_view address) const;
    // The folder for a changed name, or nullopt when the folder box keeps
    // what it has (edit mode, or a folder was typed): below the root, legal,
    // in new mode one that does not exist yet ("name(2)", "name(3)", ...).
    // With a trailing "/".
    std::optional<std::string> FolderForName(std::string_view name) const;

private:
    TSiteWizardMode mode_;
    std::string root_;
    TSiteList* sites_;
    bool nameTyped_ = false;
    bool folderTyped_ = false;
};

}  // namespace quillon
