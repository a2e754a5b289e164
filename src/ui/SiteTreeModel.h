#pragma once

// A Qt item model over one of the site list's trees (the site tree or the
// group tree), without a copy: an index points at its TTreeNode, and the
// tree's notices become the model's begin/end calls. It draws each node's
// picture, renames categories and sites in place, moves nodes dragged within
// the tree and hands addresses dropped on it to its owner. Main thread only.

#include <QAbstractItemModel>
#include <QIcon>
#include <QSet>
#include <functional>
#include <string>
#include <vector>

#include "sitemodel/SiteTree.h"

namespace quillon {

class TSiteList;

class TSiteTreeModel : public QAbstractItemModel, private TTreeListener {
    Q_OBJECT
public:
    // The MIME type of a dragged node.
    static constexpr const char* kNodeMimeType = "application/x-marlowe-tree-node";

    // A model over the site tree, or over the group tree (groupTree). The
    // list must outlive the model; the model listens to the tree while it
    // lives.
    TSiteTreeModel(TSiteList& sites, bool groupTree, QObject* parent = nullptr);
    ~TSiteTreeModel() override;

    TSiteTree& Tree() const { return *tree_; }
    TTreeNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TTreeNode* node) const;

    // The view tells which categories are open (they show an open folder).
    void SetExpanded(const QModelIndex& index, bool expanded);

    // What the model asks of its owner. ShowError shows a refused drop's
    // message; AddressDropped takes an address dropped on a node (null: on
    // empty space); Changed follows a rename or a move (the sites file is
    // saved).
    std::function<void(const std::string& message)> ShowError;
    std::function<void(TTreeNode* category, const std::string& address)> AddressDropped;
    std::function<void()> Changed;

    // Moves dragged under target as a drop does: refused drops show their
    // message and change nothing. True when the node moved.
    bool DropNode(TTreeNode& dragged, TTreeNode* target);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    // TTreeListener
    void BeginInsert(TTreeNode* parent, int index) override;
    void EndInsert() override;
    void BeginRemove(TTreeNode* parent, int index) override;
    void EndRemove() override;
    void BeginMove(TTreeNode* fromParent, int fromIndex, TTreeNode* toParent, int toIndex) override;
    void EndMove() override;
    void NodeChanged(TTreeNode& node) override;
    void BeginReset() override;
    void EndReset() override;

    QIcon Picture(const TTreeNode& node) const;
    // A site's own icon (its IconFile), loaded on first use; null when none.
    QIcon SiteIcon(TSite& site) const;
    // The node a drag carries, when it is a node of this tree.
    TTreeNode* DraggedNode(const QMimeData* data) const;
    bool Contains(const TTreeNode* node) const;

    TSiteList& sites_;
    TSiteTree* tree_;
    bool groupTree_;
    std::vector<QIcon> images_;
    mutable std::vector<QIcon> siteIcons_;  // IconIndex - kTreeImageCount
    QSet<const TTreeNode*> expanded_;
};

}  // namespace quillon
