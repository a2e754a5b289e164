#pragma once

// The rules of the site tree and the group tree that the main window follows:
// the picture of a node, which nodes may be dragged and dropped where, what
// deleting a category asks, which sites a download of a category starts,
// and how the window reads addresses dropped on it or copied.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sitemodel/SiteTree.h"

namespace quillon {

class TSite;

// The pictures of the trees, by position in the window's image list; a
// site's own icon is appended after them.
enum TTreeImage : std::uint8_t {
    tiRoot = 0,
    tiClosedCategory = 1,
    tiSite = 2,
    tiAddedCategory = 3,
    tiBrowseNode = 4,
    tiOpenCategory = 5,
    tiGroup = 6,
};
inline constexpr int kTreeImageCount = tiGroup + 1;

// A node's picture; a site shows tiSite here and its own icon where it has
// one (the caller's part).
TTreeImage TreeImageOf(const TTreeNode& node, bool expanded, bool groupTree);

// A drag starts from a category, or from a site that has a parent.
bool CanStartDrag(const TTreeNode& node);

enum class TDropVerdict : std::uint8_t {
    Move,         // the node (with its subtree) goes under target
    IntoItself,   // refused: kChildOfItself
    NotATarget,   // refused silently: no node, or one that takes no children
};
inline constexpr std::string_view kChildOfItself = "You can't make a node a child of itself";

// Dropping dragged on target (nullptr: empty space).
TDropVerdict TreeDropVerdict(const TTreeNode& dragged, const TTreeNode* target);

// Deleting a category node: the first node of the tree and categories with
// children are refused with a message; otherwise the question is asked.
struct TCategoryDelete {
    enum TKind : std::uint8_t { Error, Warning, Ask } Kind = Ask;
    std::string Text;
};
TCategoryDelete CategoryDelete(const TTreeNode& category);

// The sites a download of a category or update-group node starts: every site
// node from node down to, not including, its next sibling, in tree order.
std::vector<TSite*> SitesBelow(const TTreeNode& node);

// An address dropped on the window: a leading "http://" (any case) goes.
std::string DroppedAddress(std::string_view text);
// Copied text the window offers as a new site: text beginning with "http://"
// (without it) or "www." (whole), any case; otherwise empty.
std::string ClipboardAddress(std::string_view text);

// The question before a clipboard address becomes a site.
std::string ClipboardQuestion(std::string_view address);

}  // namespace quillon
