/*
 * Converts between the wizard's category paths and tree nodes, falling back to the site tree's
 * first node when nothing is chosen or the path names no category.
 */
#include "app/CategoryPath.h"

#include "sitemodel/SiteList.h"
#include "sitemodel/SiteTree.h"

namespace quillon {

std::string ChosenCategoryPath(const TSiteList& sites, const TTreeNode* chosen) {
    if (chosen) return chosen->Path();
    const TTreeNode* top = sites.SiteTree().First();
    return top ? top->Path() : "\\Sites\\";
}

TTreeNode* CategoryToSelect(TSiteList& sites, std::string_view path) {
    if (TTreeNode* named = sites.CategoryByPath(path)) return named;
    return sites.SiteTree().First();
}

}  // namespace quillon
