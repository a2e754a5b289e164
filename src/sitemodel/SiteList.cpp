/*
 * Owns the sites and keeps two trees over them: the site tree of categories, browse nodes and
 * sites, and the group tree with top nodes per update group holding its sites. NewSite wires each
 * site's changes to both trees and then to OnSiteChanged. Deleting or clearing removes tree nodes
 * before the sites themselves are destroyed. The group tree is rebuilt from the schedule list
 * whenever that list is set or the sites are cleared.
 */
#include "sitemodel/SiteList.h"

#include <functional>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/Schedules.h"

namespace quillon {
namespace {

std::string_view WithoutTrailingSlash(std::string_view folder) {
    if (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    return folder;
}

bool IsCategoryKind(TNodeKind kind) {
    return kind == nkCategory || kind == nkScheduleNode;
}

// The parts of a tree path: a leading "\" dropped, split at "\", an empty
// last part ignored.
std::vector<std::string> PathParts(std::string_view path) {
    if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    std::vector<std::string> parts;
    SplitString(path, '\\', false, parts);
    if (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

}  // namespace

TSiteList::TSiteList() = default;

// The trees, declared after the sites, go first.
TSiteList::~TSiteList() = default;

void TSiteList::SetSchedules(TScheduleList* list) {
    schedules_ = list;
    // Each site gets the new list before the rebuild, which asks every site for its update group.
    for (const auto& site : sites_) site->SetScheduleList(list);
    RebuildGroupTree();
}

TSite& TSiteList::Item(int index) {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return *sites_[static_cast<std::size_t>(index)];
}

int TSiteList::IndexOf(const TSite& site) const {
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        if (sites_[i].get() == &site) return static_cast<int>(i);
    }
    return -1;
}

TSite& TSiteList::NewSite() {
    // Because sites_ holds pointers, the returned reference stays valid when later sites are
    // added.
    TSite& site = *sites_.emplace_back(std::make_unique<TSite>(TakeSiteNumber()));
    site.SetScheduleList(schedules_);
    site.OnChange = [this](TSite& changed) {
        siteTree_.SiteChanged(changed);
        groupTree_.SiteChanged(changed);
        if (OnSiteChanged) OnSiteChanged(*this, changed);
    };
    return site;
}

// Loops until the tree has no node for the site, so every node of it goes, not just the first.
void TSiteList::RemoveNodesOf(TSiteTree& tree, const TSite& site) {
    while (TTreeNode* node = tree.NodeOfSite(site)) tree.Remove(*node);
}

void TSiteList::DeleteSite(int index) {
    // Item raises on a bad index before anything changes. The nodes are removed while the site
    // they refer to still exists, and erasing the pointer then destroys the site.
    TSite& site = Item(index);
    RemoveNodesOf(groupTree_, site);
    RemoveNodesOf(siteTree_, site);
    sites_.erase(sites_.begin() + index);
}

void TSiteList::Clear() {
    siteTree_.Clear();
    groupTree_.Clear();
    sites_.clear();
    RebuildGroupTree();
}

TSite* TSiteList::SiteByFolder(std::string_view folder) {
    // Trailing slashes are ignored on both sides, so "web/news/" matches a Folder of "web/news".
    // The comparison is otherwise exact, including case.
    folder = WithoutTrailingSlash(folder);
    for (const auto& site : sites_) {
        if (WithoutTrailingSlash(site->Folder()) == folder) return site.get();
    }
    return nullptr;
}

TSite* TSiteList::SiteByNumber(int id) {
    for (const auto& site : sites_) {
        if (site->Id == id) return site.get();
    }
    return nullptr;
}

// ---- Category paths ----

TTreeNode* TSiteList::CategoryByPath(std::string_view path) {
    // The prefix is compared with SameText, but each part below it must equal a plain category's
    // name exactly. For example, "\Sites\" alone has no parts and returns the root.
    constexpr std::string_view kRoot = "\\Sites\\";
    if (path.size() < kRoot.size() || !SameText(path.substr(0, kRoot.size()), kRoot))
        return nullptr;
    TTreeNode* node = siteTree_.First();
    if (!node) return nullptr;
    for (const std::string& part : PathParts(path.substr(kRoot.size()))) {
        TTreeNode* found = nullptr;
        for (int i = 0; i < node->Count() && !found; ++i) {
            TTreeNode& child = node->Child(i);
            if (child.Kind() == nkCategory && child.Name() == part) found = &child;
        }
        if (!found) return nullptr;
        node = found;
    }
    return node;
}

TTreeNode* TSiteList::FindChildCategory(TTreeNode* parent, std::string_view name, bool added) {
    // A null parent searches the top level. When added is set, only added categories match.
    // Otherwise plain categories and schedule nodes match, with names compared by SameText.
    const int count = parent ? parent->Count() : siteTree_.TopCount();
    for (int i = 0; i < count; ++i) {
        TTreeNode& child = parent ? parent->Child(i) : siteTree_.Top(i);
        const bool kindFits =
            added ? child.Kind() == nkAddedCategory : IsCategoryKind(child.Kind());
        if (kindFits && SameText(child.Name(), name)) return &child;
    }
    return nullptr;
}

TTreeNode* TSiteList::FindOrCreateCategoryPath(std::string_view path, bool plain) {
    TTreeNode* node = nullptr;
    bool first = true;
    // The first part stands for the root: on an empty tree a root named "Sites" is created
    // whatever the part says. Trace "\Sites\News\Local" with plain false: the root is found or
    // created, then News and Local become added categories. An empty path returns nullptr.
    for (const std::string& part : PathParts(path)) {
        if (siteTree_.Empty()) {
            node = &siteTree_.InsertCategory(nullptr, "Sites");
        } else if (first || plain) {
            TTreeNode* found = FindChildCategory(node, part, false);
            node = found ? found : &siteTree_.InsertCategory(node, part);
        } else {
            TTreeNode* found = FindChildCategory(node, part, true);
            node = found ? found : &siteTree_.InsertCategory(node, part, nkAddedCategory);
        }
        first = false;
    }
    return node;
}

TTreeNode& TSiteList::InsertBrowseNode(std::string path, std::string name, std::string localFile) {
    constexpr std::string_view kRoot = "\\Sites";
    // A path not starting with "\Sites" in any case gets it in front, so "\News" becomes
    // "\Sites\News".
    if (path.size() < kRoot.size() ||
        !SameText(std::string_view(path).substr(0, kRoot.size()), kRoot))
        path.insert(0, kRoot);
    TTreeNode* category = FindOrCreateCategoryPath(path, false);
    const int count = category ? category->Count() : siteTree_.TopCount();
    for (int i = 0; i < count; ++i) {
        TTreeNode& child = category ? category->Child(i) : siteTree_.Top(i);
        // A browse node with the same name (any case) is updated in place rather than duplicated.
        if (child.Kind() == nkBrowseNode && SameText(child.Name(), name)) {
            child.SetBrowsePath(std::move(path));
            child.SetLocalFile(std::move(localFile));
            return child;
        }
    }
    return siteTree_.InsertBrowseNode(category, std::move(name), std::move(path),
                                      std::move(localFile));
}

// ---- Moving and outlines ----

bool TSiteList::MoveNode(TSiteTree& tree, TTreeNode& target, TTreeNode& node) {
    const TNodeKind kind = node.Kind();
    // Dropping on a site puts the node beside it, under the site's parent. Any other target must
    // be a category or a group node.
    if (kind != nkCategory && kind != nkScheduleNode && kind != nkSite) return false;
    TTreeNode* parent = &target;
    if (target.Kind() == nkSite)
        parent = target.Parent();
    else if (!IsCategoryKind(target.Kind()))
        return false;
    // A parent inside the moved node is refused, since the node would then sit below itself.
    if (&node.Tree() != &tree || &target.Tree() != &tree || (parent && parent->IsInside(node)))
        return false;
    // A site dropped under a group node in the group tree takes that group's reference number, so
    // the move changes its update group.
    if (kind == nkSite && &tree == &groupTree_ && parent && parent->Kind() == nkScheduleNode)
        node.Site()->SetScheduleRefNo(parent->RefNo());
    return tree.MoveTo(node, parent);
}

int TSiteList::CategoryOutline(TSiteTree& outline, const TSite* site, const TTreeNode* node) {
    outline.Clear();
    TTreeNode* root = siteTree_.First();
    if (!root) return -1;
    if (!node && site) {
        const TTreeNode* siteNode = siteTree_.NodeOfSite(*site);
        node = siteNode ? siteNode->Parent() : nullptr;
    }
    int index = 0;
    int found = -1;
    // The copy is pre-order and counts each copied node, so the result is the node's position in
    // the outline. For example, Sites > Business > Tools, followed by Kids, gives 0, 1, 2, 3.
    // Nodes that are not categories are not copied and leave -1.
    const std::function<void(const TTreeNode&, TTreeNode*)> copy = [&](const TTreeNode& from,
                                                                       TTreeNode* under) {
        if (&from == node) found = index;
        ++index;
        TTreeNode& to = outline.InsertCategory(under, from.Name());
        for (int i = 0; i < from.Count(); ++i) {
            if (from.Child(i).Kind() == nkCategory) copy(from.Child(i), &to);
        }
    };
    copy(*root, nullptr);
    return found;
}

// ---- The group tree ----

void TSiteList::AddToGroupTree(TSite& site, bool createGroupNode) {
    const TSchedule* group = site.UpdateGroup();
    // An empty group tree stays empty unless createGroupNode is set.
    if (!group || (groupTree_.Empty() && !createGroupNode)) return;
    TTreeNode* groupNode = nullptr;
    for (int i = 0; i < groupTree_.TopCount() && !groupNode; ++i) {
        TTreeNode& top = groupTree_.Top(i);
        if (top.Kind() == nkScheduleNode && SameText(top.Name(), group->Name)) groupNode = &top;
    }
    if (!groupNode && createGroupNode)
        groupNode = &groupTree_.InsertScheduleNode(nullptr, group->Name, group->RefNo);
    if (groupNode) groupTree_.InsertSite(groupNode, site);
}

void TSiteList::RebuildGroupTree() {
    groupTree_.Clear();
    if (!schedules_) return;
    // Group nodes are inserted in schedule-list order before any site, so a site whose group is in
    // the list finds its node by name.
    for (int i = 0; i < schedules_->Count(); ++i) {
        const TSchedule& group = schedules_->Item(i);
        groupTree_.InsertScheduleNode(nullptr, group.Name, group.RefNo);
    }
    for (const auto& site : sites_) AddToGroupTree(*site);
}

// ---- Lookups over all sites ----

TSite* TSiteList::EarliestDownload(TDateTime* when) {
    TSite* earliest = nullptr;
    for (const auto& site : sites_) {
        // The strict comparison keeps the first of equal times in list order, and when is written
        // only if a site is found.
        if (site->Busy || site->NextDownloadTime == 0) continue;
        if (!earliest || site->NextDownloadTime < earliest->NextDownloadTime) earliest = site.get();
    }
    if (earliest && when) *when = earliest->NextDownloadTime;
    return earliest;
}

void TSiteList::CreateDefaultCategories() {
    for (const char* name : {"Business", "Computers", "Finance", "Humour", "Kids", "Software"})
        FindOrCreateCategoryPath(std::string("\\Sites\\") + name + "\\", true);
}

}  // namespace quillon
