#pragma once

// The trees the site list keeps: the site tree (categories, sites and links to
// local pages) and the group tree (update groups with their sites). A tree is
// a model only; a view presents it through TTreeListener without copying.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class TSite;
class TSiteTree;

enum TNodeKind : std::uint8_t {
    nkCategory,       // a folder of the site tree; the first node is the root "Sites"
    nkAddedCategory,  // a folder that holds browse nodes
    nkBrowseNode,     // a link to a local page
    nkScheduleNode,   // an update group in the group tree
    nkSite,
};

// One node. Nodes are owned by their tree and keep their address until they
// are removed, also when they are moved.
class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    TNodeKind Kind() const { return kind_; }
    // The text shown; a site node shows its site's current name.
    const std::string& Name() const;
    TSiteTree& Tree() const { return *tree_; }
    // nullptr for a top-level node.
    TTreeNode* Parent() const;

    int Count() const { return static_cast<int>(children_.size()); }
    TTreeNode& Child(int index) const { return *children_.at(static_cast<std::size_t>(index)); }
    // The position among its siblings (the top-level nodes for a top-level node).
    int Index() const { return index_; }
    // Whether this node is other or lies below it.
    bool IsInside(const TTreeNode& other) const;

    // The tree path naming this node: "\", then the name of every node from
    // the top down to this one, each followed by "\" ("\Sites\Business\").
    std::string Path() const;

    // Payloads by kind.
    TSite* Site() const { return site_; }                          // nkSite
    int RefNo() const { return refNo_; }                           // nkScheduleNode
    const std::string& BrowsePath() const { return browsePath_; }  // nkBrowseNode
    const std::string& LocalFile() const { return localFile_; }    // nkBrowseNode
    void SetBrowsePath(std::string path) { browsePath_ = std::move(path); }
    void SetLocalFile(std::string localFile) { localFile_ = std::move(localFile); }

private:
    friend class TSiteTree;
    TTreeNode(TSiteTree* tree, TNodeKind kind, std::string name)
        : tree_(tree), kind_(kind), name_(std::move(name)) {}

    TSiteTree* tree_;
    TNodeKind kind_;
    std::string name_;
    TTreeNode* holder_ = nullptr;  // the parent, or the tree's hidden top for top-level nodes
    int index_ = 0;                // among the holder's children
    std::vector<std::unique_ptr<TTreeNode>> children_;
    TSite* site_ = nullptr;
    int refNo_ = 0;
    std::string browsePath_;
    std::string localFile_;
};

// Told about every change of a tree, before and after it, with the parent
// (nullptr: the top level) and the row; the shape of a Qt item model's
// begin/end calls. A move names the row the node goes before, counted while
// the node is still in its old place (so it is never the node's own row or
// the one after it: a node that keeps its place is not reported as moved).
class TTreeListener {
public:
    virtual ~TTreeListener() = default;
    virtual void BeginInsert(TTreeNode* /*parent*/, int /*index*/) {}
    virtual void EndInsert() {}
    virtual void BeginRemove(TTreeNode* /*parent*/, int /*index*/) {}
    virtual void EndRemove() {}
    virtual void BeginMove(TTreeNode* /*fromParent*/, int /*fromIndex*/, TTreeNode* /*toParent*/,
                           int /*toIndex*/) {}
    virtual void EndMove() {}
    // The node's text (or its site's fields) changed.
    virtual void NodeChanged(TTreeNode& /*node*/) {}
    virtual void BeginReset() {}
    virtual void EndReset() {}
};

// An ordered tree. Children are kept in this order, names compared ignoring
// case: browse nodes by name, then added categories by name, then categories
// and update-group nodes by name, then sites by name; a new node goes after
// the nodes of its rank whose names compare less than or equal to its own.
// Main thread only.
class TSiteTree {
public:
    TSiteTree();
    ~TSiteTree();
    TSiteTree(const TSiteTree&) = delete;
    TSiteTree& operator=(const TSiteTree&) = delete;

    // The listener (borrowed; nullptr: none) must outlive the tree or be unset.
    void SetListener(TTreeListener* listener) { listener_ = listener; }

    bool Empty() const { return top_->children_.empty(); }
    int TopCount() const { return top_->Count(); }
    TTreeNode& Top(int index) const { return top_->Child(index); }
    // The first top-level node (the root "Sites" of a site tree), or nullptr.
    TTreeNode* First() const { return Empty() ? nullptr : top_->children_.front().get(); }
    // The node after node in depth-first order (a node, then its children in
    // order, then its next sibling), or nullptr after the last.
    static TTreeNode* Next(const TTreeNode& node);

    // Inserts at the sorted place under parent (nullptr: the top level).
    // Each "\" of a category's name becomes "#", as tree paths use "\".
    TTreeNode& InsertCategory(TTreeNode* parent, std::string name, TNodeKind kind = nkCategory);
    TTreeNode& InsertSite(TTreeNode* parent, TSite& site);
    TTreeNode& InsertBrowseNode(TTreeNode* parent, std::string name, std::string path,
                                std::string localFile);
    TTreeNode& InsertScheduleNode(TTreeNode* parent, std::string name, int refNo);

    // Moves node with everything below it to its sorted place under parent
    // (nullptr: the top level); the nodes keep their addresses. False, and
    // nothing changes, when parent lies inside node or in another tree.
    bool MoveTo(TTreeNode& node, TTreeNode* parent);
    // Frees node and everything below it.
    void Remove(TTreeNode& node);
    // A new name for a category node ("\\" becomes "#"); the node moves to
    // its sorted place among its siblings.
    void Rename(TTreeNode& node, std::string name);
    // The site's name or another field changed: every node of the site is
    // reported changed, and moved to its sorted place when its name moved it.
    void SiteChanged(const TSite& site);
    void Clear();

    // The first node, depth first, whose payload is the site; nullptr if none.
    TTreeNode* NodeOfSite(const TSite& site) const;

private:
    TTreeNode& Insert(TTreeNode* parent, std::unique_ptr<TTreeNode> node);
    TTreeNode& Holder(TTreeNode* parent) const { return parent ? *parent : *top_; }
    // Takes node out of its holder's children.
    std::unique_ptr<TTreeNode> Detach(TTreeNode& node);
    // Gives the holder's children from position from onwards their positions.
    static void Renumber(TTreeNode& holder, std::size_t from);
    // Where node belongs among the children of holder, node itself left out.
    static std::size_t SortedPlace(const TTreeNode& holder, const TTreeNode& node);
    // Moves node to its sorted place under holder, with the move notices.
    void Place(TTreeNode& node, TTreeNode& holder);

    std::unique_ptr<TTreeNode> top_;  // hidden; its children are the top-level nodes
    TTreeListener* listener_ = nullptr;
};

}  // namespace quillon
