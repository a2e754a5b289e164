/*
 * Builds a combo box whose drop-down is a tree view over a QStandardItemModel that mirrors the
 * category nodes of the site tree, each item holding a raw pointer to its node under kNodeRole.
 * The constructor fills the model once, from the tree's first node downward. Choose is the one
 * place that records chosen_ and makes the combo show a row. Select maps a path to a node and then
 * to a row, and Path maps chosen_ back to a path.
 */
#include "ui/CategoryBox.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include "app/CategoryPath.h"
#include "sitemodel/SiteList.h"
#include "sitemodel/SiteTree.h"
#include "ui/DialogControls.h"

namespace quillon {
namespace {

// Role that holds the node pointer, kept apart from the display text.
constexpr int kNodeRole = Qt::UserRole + 1;

// Reads back the pointer stored under kNodeRole; it is null for the root item when there is no
// site list.
const TTreeNode* NodeOf(const QModelIndex& index) {
    return static_cast<const TTreeNode*>(index.data(kNodeRole).value<const void*>());
}

}  // namespace

TCategoryBox::TCategoryBox(TSiteList* sites, QWidget* parent)
    : QComboBox(parent),
      sites_(sites),
      model_(new QStandardItemModel(this)),
      tree_(new QTreeView(this)) {
    tree_->setHeaderHidden(true);
    tree_->setItemsExpandable(true);
    tree_->setRootIsDecorated(true);
    setModel(model_);
    setView(tree_);
    // With no site list the root item is a plain "Sites" with a null node, so Select's search for
    // a null node lands on it.
    const TTreeNode* top = sites_ != nullptr ? sites_->SiteTree().First() : nullptr;
    auto* root = new QStandardItem(top != nullptr ? Text(top->Name()) : QStringLiteral("Sites"));
    root->setData(QVariant::fromValue(static_cast<const void*>(top)), kNodeRole);
    model_->appendRow(root);
    if (top != nullptr) AddChildren(*top, *root);
    // Select walks rows with indexBelow, which passes only expanded rows, so the whole tree is
    // expanded here.
    tree_->expandAll();
    // A click on a category deeper in the tree ends the choice as a top-level
    // one would.
    connect(this, &QComboBox::activated, this, [this] { Choose(tree_->currentIndex()); });
    // Starts on the top row so that chosen_ is set before any Select or Path.
    Choose(model_->index(0, 0));
}

// Depth-first: only category children get items, and the subtrees of other kinds of node are
// skipped entirely.
void TCategoryBox::AddChildren(const TTreeNode& node, QStandardItem& item) {
    for (int i = 0; i < node.Count(); ++i) {
        const TTreeNode& child = node.Child(i);
        if (child.Kind() != nkCategory) continue;
        auto* childItem = new QStandardItem(Text(child.Name()));
        childItem->setData(QVariant::fromValue(static_cast<const void*>(&child)), kNodeRole);
        item.appendRow(childItem);
        AddChildren(child, *childItem);
    }
}

// When no row's node matches the wanted one, found keeps the top row.
void TCategoryBox::Select(std::string_view path) {
    const TTreeNode* wanted = sites_ != nullptr ? CategoryToSelect(*sites_, path) : nullptr;
    QModelIndex found = model_->index(0, 0);
    for (QModelIndex index = found; index.isValid(); index = tree_->indexBelow(index)) {
        if (NodeOf(index) == wanted) {
            found = index;
            break;
        }
    }
    Choose(found);
}

// An invalid index, such as the tree's current index when nothing is current, leaves the choice
// unchanged.
void TCategoryBox::Choose(const QModelIndex& index) {
    if (!index.isValid()) return;
    chosen_ = NodeOf(index);
    // A combo box shows the current row of its root: the row is taken with
    // the category's parent as root, which is then put back.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
    setRootModelIndex(QModelIndex());
    // Keeps the tree's current row in step, since the activated handler reads it.
    tree_->setCurrentIndex(index);
}

std::string TCategoryBox::Path() const {
    // Without a site list the only row is "Sites", so its path is fixed.
    if (sites_ == nullptr) return "\\Sites\\";
    return ChosenCategoryPath(*sites_, chosen_);
}

}  // namespace quillon
