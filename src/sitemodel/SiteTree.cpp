/*
 * Keeps an ordered tree in which each node owns its children through unique_ptr and records its
 * holder and its index among its siblings, so Parent, Next and the listener's rows need no
 * searching. Every insertion and every move finds its slot with the same rule, rank first and then
 * name ignoring case (GoesAfter). Each change to a children vector is followed by Renumber, so
 * index_ always equals the vector position. Listener calls bracket each change, Begin before the
 * vector is touched and End after renumbering. A hidden top node holds the top-level nodes, and
 * Parent reports nullptr instead of it.
 */
#include "sitemodel/SiteTree.h"

#include <algorithm>

#include "foundation/SysUtil2.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

// Sibling order of the kinds; equal ranks mix and sort by name.
int Rank(TNodeKind kind) {
    // Categories and update-group nodes share rank 2, so among siblings they sort together by name
    // only.
    switch (kind) {
        case nkBrowseNode:
            return 0;
        case nkAddedCategory:
            return 1;
        case nkCategory:
        case nkScheduleNode:
            return 2;
        case nkSite:
            return 3;
    }
    // Reached only for a value outside the enum; such a node sorts with the sites.
    return 3;
}

// Byte-wise comparison ignoring ASCII case: negative, 0 or positive.
int CompareText(std::string_view a, std::string_view b) {
    // Only the common prefix is compared byte by byte; then the shorter text comes first: "abc" vs
    // "ABD" gives -1 at 'c'<'d', and "ab" vs "abc" gives -1.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(LowerChar(a[i]));
        const auto y = static_cast<unsigned char>(LowerChar(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Whether node belongs after a new node of this rank and name.
bool GoesAfter(const TTreeNode& node, int rank, std::string_view name) {
    const int nodeRank = Rank(node.Kind());
    // The strict "> 0" keeps equal names in front: inserting "kids" among "Finance", "Kids",
    // "Software" skips "Kids" (compares 0) and stops at "Software", so the new node lands after
    // the existing "Kids".
    return nodeRank != rank ? nodeRank > rank : CompareText(node.Name(), name) > 0;
}

}  // namespace

// ---- TTreeNode ----

const std::string& TTreeNode::Name() const {
    // A site node keeps no name of its own, so renaming the site changes the text at once, but its
    // sorted place only after SiteChanged.
    return site_ ? site_->Name() : name_;
}

TTreeNode* TTreeNode::Parent() const {
    // A node whose holder has no holder sits directly under the hidden top, which callers never
    // see.
    return holder_ && holder_->holder_ ? holder_ : nullptr;
}

bool TTreeNode::IsInside(const TTreeNode& other) const {
    // The walk starts at this node, so a node counts as inside itself; it ends at the top level,
    // where Parent is nullptr.
    for (const TTreeNode* node = this; node; node = node->Parent()) {
        if (node == &other) return true;
    }
    return false;
}

std::string TTreeNode::Path() const {
    // Recursion builds from the top: "Sites" gives "\Sites\", and "Business" below it gives
    // "\Sites\Business\".
    std::string path = Parent() ? Parent()->Path() : std::string("\\");
    path += Name();
    path += '\\';
    return path;
}

// ---- TSiteTree ----

TSiteTree::TSiteTree() : top_(new TTreeNode(this, nkCategory, std::string())) {}

// Freeing top_ frees every node through the chain of children vectors.
TSiteTree::~TSiteTree() = default;

TTreeNode* TSiteTree::Next(const TTreeNode& node) {
    if (!node.children_.empty()) return node.children_.front().get();
    // Without children, climb until some level has a sibling after it; this relies on index_ being
    // current. The hidden top has no holder, so the climb ends there with nullptr.
    for (const TTreeNode* at = &node; at->holder_; at = at->holder_) {
        const auto& siblings = at->holder_->children_;
        const auto next = static_cast<std::size_t>(at->index_) + 1;
        if (next < siblings.size()) return siblings[next].get();
    }
    return nullptr;
}

void TSiteTree::Renumber(TTreeNode& holder, std::size_t from) {
    // Positions before from are not shifted by the change, so they are left alone.
    for (std::size_t i = from; i < holder.children_.size(); ++i)
        holder.children_[i]->index_ = static_cast<int>(i);
}

TTreeNode& TSiteTree::Insert(TTreeNode* parent, std::unique_ptr<TTreeNode> node) {
    TTreeNode& holder = Holder(parent);
    auto& children = holder.children_;
    const int rank = Rank(node->Kind());
    const std::string& name = node->Name();
    // The first child that belongs after the new node; the node goes in front of it, or at the end
    // when there is none.
    const auto at = std::find_if(children.begin(), children.end(),
                                 [&](const auto& child) { return GoesAfter(*child, rank, name); });
    const auto index = static_cast<std::size_t>(at - children.begin());
    // The row is announced before the vector changes, and the parent as the caller gave it
    // (nullptr for the top level).
    if (listener_) listener_->BeginInsert(parent, static_cast<int>(index));
    node->holder_ = &holder;
    TTreeNode& inserted = **children.insert(at, std::move(node));
    // Every child from the insertion point on moved one place down.
    Renumber(holder, index);
    if (listener_) listener_->EndInsert();
    return inserted;
}

std::unique_ptr<TTreeNode> TSiteTree::Detach(TTreeNode& node) {
    // holder_ and index_ locate the unique_ptr that owns the node, so the node must currently be
    // in this tree.
    TTreeNode& holder = *node.holder_;
    const auto index = static_cast<std::size_t>(node.index_);
    if (listener_) listener_->BeginRemove(node.Parent(), node.index_);
    // Ownership leaves the vector before the erase, so the node and its subtree stay alive for the
    // caller.
    std::unique_ptr<TTreeNode> detached = std::move(holder.children_[index]);
    holder.children_.erase(holder.children_.begin() + node.index_);
    Renumber(holder, index);
    if (listener_) listener_->EndRemove();
    return detached;
}

TTreeNode& TSiteTree::InsertCategory(TTreeNode* parent, std::string name, TNodeKind kind) {
    // A "\" would split the name when Path is read back as a path of parts.
    std::replace(name.begin(), name.end(), '\\', '#');
    return Insert(parent, std::unique_ptr<TTreeNode>(new TTreeNode(this, kind, std::move(name))));
}

TTreeNode& TSiteTree::InsertSite(TTreeNode* parent, TSite& site) {
    // Site nodes store an empty name; Name reads the site's name.
    std::unique_ptr<TTreeNode> node(new TTreeNode(this, nkSite, std::string()));
    node->site_ = &site;
    return Insert(parent, std::move(node));
}

TTreeNode& TSiteTree::InsertBrowseNode(TTreeNode* parent, std::string name, std::string path,
                                       std::string localFile) {
    std::unique_ptr<TTreeNode> node(new TTreeNode(this, nkBrowseNode, std::move(name)));
    node->browsePath_ = std::move(path);
    node->localFile_ = std::move(localFile);
    return Insert(parent, std::move(node));
}

TTreeNode& TSiteTree::InsertScheduleNode(TTreeNode* parent, std::string name, int refNo) {
    std::unique_ptr<TTreeNode> node(new TTreeNode(this, nkScheduleNode, std::move(name)));
    node->refNo_ = refNo;
    return Insert(parent, std::move(node));
}

// The node's own slot is skipped, so resorting within its current holder does not count it twice.
std::size_t TSiteTree::SortedPlace(const TTreeNode& holder, const TTreeNode& node) {
    const int rank = Rank(node.Kind());
    std::size_t place = 0;
    for (const auto& child : holder.children_) {
        if (child.get() == &node) continue;
        if (GoesAfter(*child, rank, node.Name())) break;
        ++place;
    }
    return place;
}

void TSiteTree::Place(TTreeNode& node, TTreeNode& holder) {
    const std::size_t place = SortedPlace(holder, node);
    const bool sameHolder = node.holder_ == &holder;
    const auto from = static_cast<std::size_t>(node.index_);
    // An unchanged place sends no listener call, as TTreeListener promises.
    if (sameHolder && place == from) return;
    // The row the node goes before, counted with the node still in place.
    const std::size_t before = sameHolder && place > from ? place + 1 : place;
    // The hidden top is reported as nullptr.
    TTreeNode* toParent = holder.holder_ ? &holder : nullptr;
    if (listener_) listener_->BeginMove(node.Parent(), node.index_, toParent, static_cast<int>(before));
    TTreeNode& oldHolder = *node.holder_;
    std::unique_ptr<TTreeNode> moving = std::move(oldHolder.children_[from]);
    oldHolder.children_.erase(oldHolder.children_.begin() + static_cast<std::ptrdiff_t>(from));
    Renumber(oldHolder, from);
    moving->holder_ = &holder;
    holder.children_.insert(holder.children_.begin() + static_cast<std::ptrdiff_t>(place),
                            std::move(moving));
    // All positions are renumbered, since in the same holder both the removal and the insertion
    // shift rows.
    Renumber(holder, 0);
    if (listener_) listener_->EndMove();
}

bool TSiteTree::MoveTo(TTreeNode& node, TTreeNode* parent) {
    // A parent inside node would make node its own ancestor and cut the subtree off from the tree.
    if (node.tree_ != this || (parent && (parent->tree_ != this || parent->IsInside(node))))
        return false;
    Place(node, Holder(parent));
    return true;
}

void TSiteTree::Rename(TTreeNode& node, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '#');
    node.name_ = std::move(name);
    // A new name can change the node's sorted place among its current siblings.
    Place(node, *node.holder_);
    if (listener_) listener_->NodeChanged(node);
}

void TSiteTree::SiteChanged(const TSite& site) {
    // Matches are collected first because Place reorders siblings, which would change the walk of
    // Next midway.
    std::vector<TTreeNode*> nodes;
    for (TTreeNode* node = First(); node; node = Next(*node)) {
        if (node->site_ == &site) nodes.push_back(node);
    }
    for (TTreeNode* node : nodes) {
        Place(*node, *node->holder_);
        if (listener_) listener_->NodeChanged(*node);
    }
}

void TSiteTree::Remove(TTreeNode& node) {
    // The returned pointer is discarded, which frees the node and everything below it.
    Detach(node);
}

void TSiteTree::Clear() {
    if (listener_) listener_->BeginReset();
    // Clearing the top's children frees every node; the top itself stays.
    top_->children_.clear();
    if (listener_) listener_->EndReset();
}

TTreeNode* TSiteTree::NodeOfSite(const TSite& site) const {
    // A linear depth-first walk; nodes of the site that come later are not looked at.
    for (TTreeNode* node = First(); node; node = Next(*node)) {
        if (node->site_ == &site) return node;
    }
    return nullptr;
}

}  // namespace quillon
