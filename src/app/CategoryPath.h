#pragma once

// The category of a site as the wizard's drop-down tree shows and returns it:
// a tree path ("\Sites\Business\") on one side, a category node on the other.

#include <string>
#include <string_view>

namespace quillon {

class TSiteList;
class TTreeNode;

// The path the wizard returns for the category chosen in its drop-down tree:
// the chosen node's tree path, or the top node's when nothing is chosen
// ("\Sites\" for a tree that is still empty).
std::string ChosenCategoryPath(const TSiteList& sites, const TTreeNode* chosen);

// The category to select when the wizard opens with path: the category the
// path names, else the top node (nullptr only for an empty tree).
TTreeNode* CategoryToSelect(TSiteList& sites, std::string_view path);

}  // namespace quillon
