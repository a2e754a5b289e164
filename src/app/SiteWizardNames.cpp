/*
 * Derives the site name from the address and the folder from the name, until the user types in the
 * name or folder box. The sites list makes new and imported names unique.
 */
#include "app/SiteWizardNames.h"

#include <utility>

#include "foundation/FileUtils.h"
#include "sitemodel/NewSiteNames.h"

namespace quillon {

TSiteWizardNames::TSiteWizardNames(TSiteWizardMode mode, std::string root, TSiteList* sites)
    : mode_(mode), root_(std::move(root)), sites_(sites) {
    // An empty root is replaced by "/", so folders always have a base.
    if (root_.empty()) root_ = "/";
}

std::optional<std::string> TSiteWizardNames::NameForAddress(std::string_view address) const {
    if (nameTyped_) return std::nullopt;
    const std::string name = SiteNameForAddress(address);
    // The name is returned as is in edit mode, with no site list, or when the address yields an
    // empty name.
    if (mode_ == wmEdit || !sites_ || name.empty()) return name;
    return UniqueSiteName(*sites_, name);
}

std::optional<std::string> TSiteWizardNames::FolderForName(std::string_view name) const {
    // Returning nullopt leaves the folder box as it is. New mode asks NewSiteFolder for its
    // folder, while import mode uses SiteFolderForName.
    if (folderTyped_ || mode_ == wmEdit) return std::nullopt;
    return WithTrailingSlash(mode_ == wmNew ? NewSiteFolder(root_, name)
                                            : SiteFolderForName(root_, name));
}

}  // namespace quillon
