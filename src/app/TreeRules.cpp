/*
 * Holds the main window's rules for the site and group trees: node pictures, drag and drop
 * verdicts, category deletion messages, collecting the sites under a node, and reading dropped or
 * copied addresses. Each function reads only the nodes or text it is given and returns a value or
 * verdict, leaving the action to the caller.
 */
#include "app/TreeRules.h"

#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerChar(text[i]) != LowerChar(prefix[i])) return false;
    }
    return true;
}

}  // namespace

TTreeImage TreeImageOf(const TTreeNode& node, bool expanded, bool groupTree) {
    // In the group tree, any parentless node that is not a site shows tiGroup, before its kind is
    // looked at, so a root category shows tiGroup there instead of tiRoot.
    if (groupTree && !node.Parent() && node.Kind() != nkSite) return tiGroup;
    switch (node.Kind()) {
        case nkCategory:
            if (!node.Parent()) return tiRoot;
            return expanded ? tiOpenCategory : tiClosedCategory;
        case nkScheduleNode:
            return tiGroup;
        case nkAddedCategory:
            return tiAddedCategory;
        case nkBrowseNode:
            return tiBrowseNode;
        case nkSite:
            break;
    }
    return tiSite;
}

bool CanStartDrag(const TTreeNode& node) {
    return node.Kind() == nkCategory || (node.Kind() == nkSite && node.Parent());
}

TDropVerdict TreeDropVerdict(const TTreeNode& dragged, const TTreeNode* target) {
    if (!target) return TDropVerdict::NotATarget;
    // This is checked before the target's kind, so a drop on the dragged node or on a node inside
    // it gets the message, not a silent refusal.
    if (target->IsInside(dragged)) return TDropVerdict::IntoItself;
    const TNodeKind kind = target->Kind();
    if (kind != nkCategory && kind != nkSite && kind != nkScheduleNode)
        return TDropVerdict::NotATarget;
    return TDropVerdict::Move;
}

TCategoryDelete CategoryDelete(const TTreeNode& category) {
    // The root is recognised by its address matching the tree's first node.
    if (&category == category.Tree().First())
        return {TCategoryDelete::Error, "You cannot delete the root node"};
    if (category.Count() > 0)
        return {TCategoryDelete::Warning, "You cannot delete a category unless it is empty."};
    return {TCategoryDelete::Ask, "Delete the category '" + category.Name() + "'?"};
}

std::vector<TSite*> SitesBelow(const TTreeNode& node) {
    std::vector<TSite*> sites;
    // The walk starts at node itself, so a site node returns just itself. It follows tree order
    // through Next and stops at the first node outside node's subtree; site nodes without a site
    // are skipped.
    for (const TTreeNode* at = &node; at && at->IsInside(node); at = TSiteTree::Next(*at)) {
        if (at->Kind() == nkSite && at->Site()) sites.push_back(at->Site());
    }
    return sites;
}

std::string DroppedAddress(std::string_view text) {
    if (StartsWithNoCase(text, "http://")) text.remove_prefix(7);
    return std::string(text);
}

std::string ClipboardAddress(std::string_view text) {
    if (StartsWithNoCase(text, "http://")) return std::string(text.substr(7));
    if (StartsWithNoCase(text, "www.")) return std::string(text);
    return {};
}

std::string ClipboardQuestion(std::string_view address) {
    return "Would you like to add the site '" + std::string(address) +
           "' to Marlowes site list?";
}

}  // namespace quillon
