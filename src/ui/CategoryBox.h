#pragma once

// A drop-down tree of the site tree's categories: the site wizard's "Category
// (in site tree)". It shows the categories as they are when it is made.

#include <QComboBox>
#include <string>
#include <string_view>

class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace quillon {

class TSiteList;
class TTreeNode;

class TCategoryBox : public QComboBox {
    Q_OBJECT
public:
    // sites is borrowed and must outlive the box; nullptr shows only "Sites".
    explicit TCategoryBox(TSiteList* sites, QWidget* parent = nullptr);

    // Selects the category path names, else the top category.
    void Select(std::string_view path);
    // The tree path of the chosen category ("\Sites\Business\").
    std::string Path() const;

private:
    void AddChildren(const TTreeNode& node, QStandardItem& item);
    void Choose(const QModelIndex& index);

    TSiteList* sites_;
    QStandardItemModel* model_;
    QTreeView* tree_;
    const TTreeNode* chosen_ = nullptr;
};

}  // namespace quillon
