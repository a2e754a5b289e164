/*
 * Adapts the site tree or the group tree of a TSiteList to Qt's item model. The model has one
 * column, and each index carries its TTreeNode as the internal pointer. The model registers as the
 * tree's listener, so the tree's begin and end notices become Qt's insert, remove, move and reset
 * signals. A drag carries the node's address as text, and a drop either moves a node through the
 * site list or passes a dropped URL or text to AddressDropped. A set of expanded nodes, kept in
 * step with removals and resets, chooses the open or closed folder picture.
 */
#include "ui/SiteTreeModel.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "app/TreeRules.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "ui/Icons.h"

namespace quillon {
namespace {

// The sites' own icons, shared by both trees: a site's IconIndex counts from
// kTreeImageCount into this list.
std::vector<QIcon>& SiteIcons() {
    // A function-local static shared by every model. Icons are only ever appended, so an index,
    // once given out, keeps pointing at the same icon.
    static std::vector<QIcon> icons;
    return icons;
}

QIcon ImageIcon(TTreeImage image) {
    switch (image) {
        case tiRoot:
            return ThemeIcon(QStringLiteral("folder-remote"));
        case tiClosedCategory:
            return ThemeIcon(QStringLiteral("folder"));
        case tiSite:
            return ThemeIcon(QStringLiteral("text-html"));
        case tiAddedCategory:
            return ThemeIcon(QStringLiteral("folder-saved-search"));
        case tiBrowseNode:
            return ThemeIcon(QStringLiteral("text-x-generic"));
        case tiOpenCategory:
            return ThemeIcon(QStringLiteral("folder-open"));
        case tiGroup:
            return ThemeIcon(QStringLiteral("x-office-calendar"));
    }
    // Reached only for values outside the listed images, and gives an empty icon.
    return {};
}

}  // namespace

TSiteTreeModel::TSiteTreeModel(TSiteList& sites, bool groupTree, QObject* parent)
    : QAbstractItemModel(parent),
      sites_(sites),
      tree_(groupTree ? &sites.GroupTree() : &sites.SiteTree()),
      groupTree_(groupTree) {
    for (int image = 0; image < kTreeImageCount; ++image)
        images_.push_back(ImageIcon(static_cast<TTreeImage>(image)));
    tree_->SetListener(this);
}

TSiteTreeModel::~TSiteTreeModel() {
    // The tree calls back into this model on each structural change, so the listener is cleared
    // before the model goes away.
    tree_->SetListener(nullptr);
}

TTreeNode* TSiteTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TSiteTreeModel::IndexOf(const TTreeNode* node) const {
    // The row is the node's own Index() and the internal pointer is the node itself, which NodeOf
    // reads back. A null node gives the invalid index that Qt uses for the root.
    return node ? createIndex(node->Index(), 0, const_cast<TTreeNode*>(node)) : QModelIndex();
}

void TSiteTreeModel::SetExpanded(const QModelIndex& index, bool expanded) {
    const TTreeNode* node = NodeOf(index);
    if (!node) return;
    if (expanded)
        expanded_.insert(node);
    else
        expanded_.remove(node);
    // Only the picture depends on expanded_, so only DecorationRole is refreshed.
    emit dataChanged(index, index, {Qt::DecorationRole});
}

QModelIndex TSiteTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        // A row past the end gives an invalid index rather than a node.
        return row < tree_->TopCount() ? IndexOf(&tree_->Top(row)) : QModelIndex();
    }
    const TTreeNode* holder = NodeOf(parent);
    return row < holder->Count() ? IndexOf(&holder->Child(row)) : QModelIndex();
}

QModelIndex TSiteTreeModel::parent(const QModelIndex& child) const {
    const TTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TSiteTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, as Qt expects of a tree model.
    if (parent.column() > 0) return 0;
    const TTreeNode* node = NodeOf(parent);
    return node ? node->Count() : tree_->TopCount();
}

int TSiteTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QIcon TSiteTreeModel::SiteIcon(TSite& site) const {
    // An IconIndex of 0 means the site's icon file has not been tried yet. It is set to -1 first,
    // so a missing or unreadable file is tried only once and then falls back to tiSite.
    if (site.IconIndex == 0) {
        site.IconIndex = -1;
        const QString file = QString::fromStdString(site.IconFile());
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            QIcon icon(file);
            if (!icon.availableSizes().isEmpty()) {
                SiteIcons().push_back(icon);
                // The new icon's index counts from kTreeImageCount: the first icon loaded gets
                // kTreeImageCount itself, and the second gets kTreeImageCount + 1.
                site.IconIndex = kTreeImageCount + static_cast<int>(SiteIcons().size()) - 1;
            }
        }
    }
    if (site.IconIndex == -1) site.IconIndex = tiSite;
    // An index below kTreeImageCount is a standard image, which gives a negative own and a null
    // icon, so Picture falls back to images_.
    const int own = site.IconIndex - kTreeImageCount;
    return own >= 0 && own < static_cast<int>(SiteIcons().size())
               ? SiteIcons()[static_cast<std::size_t>(own)]
               : QIcon();
}

QIcon TSiteTreeModel::Picture(const TTreeNode& node) const {
    if (node.Kind() == nkSite && node.Site()) {
        QIcon own = SiteIcon(*node.Site());
        if (!own.isNull()) return own;
    }
    // Non-site nodes, and sites without an icon of their own, take the standard image chosen from
    // the node, its expanded state and which tree this is.
    return images_[TreeImageOf(node, expanded_.contains(&node), groupTree_)];
}

QVariant TSiteTreeModel::data(const QModelIndex& index, int role) const {
    const TTreeNode* node = NodeOf(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
        // EditRole returns the name too, so an editor opens with the current name.
        case Qt::EditRole:
            return QString::fromStdString(node->Name());
        case Qt::DecorationRole:
            return Picture(*node);
        default:
            return {};
    }
}

bool TSiteTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TTreeNode* node = NodeOf(index);
    const std::string name = value.toString().trimmed().toStdString();
    // Names are trimmed first. An empty or unchanged name, or any role but EditRole, is refused
    // with false.
    if (!node || role != Qt::EditRole || name.empty() || name == node->Name()) return false;
    if (node->Kind() == nkSite) {
        node->Site()->SetName(name);  // the trees move its nodes
        // A site is renamed through the site and the group tree is then rebuilt; other nodes are
        // renamed in this tree only.
        sites_.RebuildGroupTree();
    } else {
        tree_->Rename(*node, name);
    }
    if (Changed) Changed();
    return true;
}

Qt::ItemFlags TSiteTreeModel::flags(const QModelIndex& index) const {
    const TTreeNode* node = NodeOf(index);
    // The invalid index is the area outside all nodes, and it accepts drops only.
    if (!node) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    const bool renamable = node->Kind() == nkCategory || node->Kind() == nkSite;
    // Only the site tree allows renaming, and only of categories and sites.
    if (!groupTree_ && renamable) flags |= Qt::ItemIsEditable;
    if (CanStartDrag(*node)) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

Qt::DropActions TSiteTreeModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
}

QStringList TSiteTreeModel::mimeTypes() const {
    return {QString::fromLatin1(kNodeMimeType), QStringLiteral("text/uri-list"),
            QStringLiteral("text/plain")};
}

QMimeData* TSiteTreeModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !NodeOf(indexes.front())) return nullptr;
    auto* data = new QMimeData;
    // Only the first index is carried, as the node's address written as a decimal number.
    const auto address = reinterpret_cast<quintptr>(NodeOf(indexes.front()));
    data->setData(QString::fromLatin1(kNodeMimeType), QByteArray::number(address));
    return data;
}

bool TSiteTreeModel::Contains(const TTreeNode* node) const {
    for (const TTreeNode* at = tree_->First(); at; at = TSiteTree::Next(*at)) {
        if (at == node) return true;
    }
    return false;
}

TTreeNode* TSiteTreeModel::DraggedNode(const QMimeData* data) const {
    if (!data || !data->hasFormat(QString::fromLatin1(kNodeMimeType))) return nullptr;
    bool ok = false;
    const quintptr address = data->data(QString::fromLatin1(kNodeMimeType)).toULongLong(&ok);
    // Only a node still in this tree: a drag from elsewhere names no node here.
    auto* node = reinterpret_cast<TTreeNode*>(address);
    // Contains compares the address with each node in tree order, so the address is only ever
    // compared and is used as a node only when it matches a node in this tree.
    return ok && Contains(node) ? node : nullptr;
}

bool TSiteTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                     const QModelIndex& parent) const {
    if (const TTreeNode* dragged = DraggedNode(data))
        return TreeDropVerdict(*dragged, NodeOf(parent)) == TDropVerdict::Move;
    return data && (data->hasUrls() || data->hasText());
}

bool TSiteTreeModel::DropNode(TTreeNode& dragged, TTreeNode* target) {
    switch (TreeDropVerdict(dragged, target)) {
        case TDropVerdict::IntoItself:
            // Only a drop into itself is reported to the user; NotATarget fails quietly.
            if (ShowError) ShowError(std::string(kChildOfItself));
            return false;
        case TDropVerdict::NotATarget:
            return false;
        case TDropVerdict::Move:
            break;
    }
    // Changed is called only when the site list reports that the move happened.
    if (!sites_.MoveNode(*tree_, *target, dragged)) return false;
    if (Changed) Changed();
    return true;
}

bool TSiteTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                  const QModelIndex& parent) {
    TTreeNode* target = NodeOf(parent);
    if (TTreeNode* dragged = DraggedNode(data)) {
        DropNode(*dragged, target);
        return false;  // the tree moved the node itself: the view removes nothing
    }
    if (!data || !AddressDropped) return false;
    // When there are several URLs only the first is used; plain text is trimmed first.
    const QString text = data->hasUrls() ? data->urls().front().toString() : data->text().trimmed();
    if (text.isEmpty()) return false;
    // target is null when the drop lands outside all nodes.
    AddressDropped(target, DroppedAddress(text.toStdString()));
    return true;
}

// ---- the tree's notices ----

void TSiteTreeModel::BeginInsert(TTreeNode* parent, int index) {
    // Each notice covers one node, so the first and last row are the same.
    beginInsertRows(IndexOf(parent), index, index);
}

void TSiteTreeModel::EndInsert() {
    endInsertRows();
}

void TSiteTreeModel::BeginRemove(TTreeNode* parent, int index) {
    beginRemoveRows(IndexOf(parent), index, index);
    // A removed node and its subtree are freed: forget them.
    const TTreeNode& node = parent ? parent->Child(index) : tree_->Top(index);
    // Walks in tree order from the node while it stays inside it, so the node and all its
    // descendants leave expanded_. Otherwise a later node created at a freed address would show as
    // expanded.
    for (const TTreeNode* at = &node; at && at->IsInside(node); at = TSiteTree::Next(*at))
        expanded_.remove(at);
}

void TSiteTreeModel::EndRemove() {
    endRemoveRows();
}

void TSiteTreeModel::BeginMove(TTreeNode* fromParent, int fromIndex, TTreeNode* toParent,
                               int toIndex) {
    beginMoveRows(IndexOf(fromParent), fromIndex, fromIndex, IndexOf(toParent), toIndex);
}

void TSiteTreeModel::EndMove() {
    endMoveRows();
}

void TSiteTreeModel::NodeChanged(TTreeNode& node) {
    const QModelIndex at = IndexOf(&node);
    // No roles are given, so views refresh both the name and the picture.
    emit dataChanged(at, at);
}

void TSiteTreeModel::BeginReset() {
    beginResetModel();
    // A reset may replace every node, so the expanded set starts empty.
    expanded_.clear();
}

void TSiteTreeModel::EndReset() {
    endResetModel();
}

}  // namespace quillon
