/*
 * Holds the grid's columns and rows. Each row has its cells, a datum, a visibility flag, span text
 * and a unique id. Row changes go through RowsChanged: outside BeginUpdate/EndUpdate they refresh
 * at once with a full model reset, and inside they only set changed_, so the outermost EndUpdate
 * refreshes once. Refresh optionally sorts the rows and rebuilds displayed_, which maps view rows
 * to stored rows. SetSort outside an update sorts through layout signals instead, moving the
 * view's persistent indexes by row id so selection follows rows. The custom roles feed the
 * delegate.
 */
#include "ui/GridModel.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/Exceptions.h"
#include "ui/GridCells.h"

namespace quillon {

TGridModel::TGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// The counter nests, so only the outermost EndUpdate can refresh.
void TGridModel::BeginUpdate() {
    ++updating_;
}

void TGridModel::EndUpdate() {
    // An EndUpdate with no matching BeginUpdate is ignored, so the counter never goes negative.
    if (updating_ == 0) return;
    if (--updating_ == 0 && changed_) Refresh();
}

void TGridModel::SetColumnCount(int count) {
    // A negative count is treated as zero. A sort column that no longer exists is dropped: with
    // sortCol_ 3 and a new count of 3, sorting stops.
    count = std::max(count, 0);
    beginResetModel();
    columns_.resize(count);
    for (Row& row : rows_) row.cells.resize(count);
    if (sortCol_ >= count) sortCol_ = -1;
    endResetModel();
}

void TGridModel::CheckColumn(int column) const {
    if (column < 0 || column >= ColumnCount())
        throw Exception("Grid column index out of bounds (" + std::to_string(column) + ")");
}

const TGridColumn& TGridModel::Column(int column) const {
    CheckColumn(column);
    return columns_[column];
}

void TGridModel::SetColumnCaption(int column, const QString& caption) {
    CheckColumn(column);
    columns_[column].caption = caption;
    // A caption lives only in the header, so header data changes and the cells are not reset.
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TGridModel::SetColumnDateFormat(int column, std::string format) {
    CheckColumn(column);
    columns_[column].dateFormat = std::move(format);
    ColumnChanged(column);
}

void TGridModel::SetColumnHotLink(int column, bool hotLink) {
    CheckColumn(column);
    columns_[column].hotLink = hotLink;
    ColumnChanged(column);
}

void TGridModel::ColumnChanged(int column) {
    // rowCount() is at least 1, so with no visible rows the signal still covers display row 0, the
    // empty row.
    emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void TGridModel::SetRowCount(int count) {
    count = std::max(count, 0);
    const auto old = rows_.size();
    rows_.resize(count);
    // Only rows added by growing get new cells and ids. nextId_ only increases, so an id is never
    // reused even after rows are dropped from the end.
    for (auto i = old; i < rows_.size(); ++i) {
        rows_[i].cells.resize(columns_.size());
        rows_[i].id = nextId_++;
    }
    RowsChanged();
}

TGridModel::Row& TGridModel::CheckedRow(int row) {
    // The non-const overload reuses the const bounds check and casts the result back to non-const.
    return const_cast<Row&>(std::as_const(*this).CheckedRow(row));
}

const TGridModel::Row& TGridModel::CheckedRow(int row) const {
    if (row < 0 || row >= RowCount())
        throw Exception("Grid row index out of bounds (" + std::to_string(row) + ")");
    return rows_[row];
}

const TVariable& TGridModel::Cell(int column, int row) const {
    CheckColumn(column);
    return CheckedRow(row).cells[column];
}

void TGridModel::SetCell(int column, int row, TVariable value) {
    CheckColumn(column);
    CheckedRow(row).cells[column] = std::move(value);
    RowsChanged();
}

int TGridModel::RowDatum(int row) const {
    return CheckedRow(row).datum;
}

void TGridModel::SetRowDatum(int row, int datum) {
    // The datum is not shown, so setting it needs no refresh.
    CheckedRow(row).datum = datum;
}

bool TGridModel::RowVisible(int row) const {
    return CheckedRow(row).visible;
}

void TGridModel::SetRowVisible(int row, bool visible) {
    CheckedRow(row).visible = visible;
    RowsChanged();
}

const QString& TGridModel::SpanText(int row) const {
    return CheckedRow(row).spanText;
}

void TGridModel::SetSpanText(int row, const QString& text) {
    CheckedRow(row).spanText = text;
    RowsChanged();
}

void TGridModel::SetSort(int column, TSortType type) {
    // An out-of-range column means "unsorted" (-1) instead of an error.
    sortCol_ = column >= 0 && column < ColumnCount() ? column : -1;
    sortType_ = type;
    if (updating_ > 0) {
        // Inside an update the sort waits. Setting changed_ as well makes the outermost EndUpdate
        // refresh, and that refresh sorts because sortPending_ is set.
        sortPending_ = changed_ = true;
    } else {
        SortKeepingSelection();
    }
}

void TGridModel::ToggleSort(int column) {
    // For example, sorting ascending on column 2 and then clicking column 2 sorts descending;
    // clicking column 3 instead sorts ascending on column 3.
    if (column == sortCol_) {
        SetSort(column, sortType_ == stAscending ? stDescending : stAscending);
    } else {
        SetSort(column, stAscending);
    }
}

void TGridModel::SetAutoSort(bool autoSort) {
    autoSort_ = autoSort;
    // Turning auto-sort off leaves the current order as it is.
    if (autoSort_) RowsChanged();
}

int TGridModel::RowOfDisplayRow(int displayRow) const {
    if (displayRow < 0 || displayRow >= static_cast<int>(displayed_.size())) return -1;
    return displayed_[displayRow];
}

int TGridModel::DisplayRowOfRow(int row) const {
    // The search is linear in the number of visible rows.
    const auto it = std::find(displayed_.begin(), displayed_.end(), row);
    return it == displayed_.end() ? -1 : static_cast<int>(it - displayed_.begin());
}

void TGridModel::RowsChanged() {
    changed_ = true;
    if (updating_ == 0) Refresh();
}

void TGridModel::Refresh() {
    beginResetModel();
    // Rows are sorted on refresh only with auto-sort or after a deferred SetSort. Otherwise they
    // keep their stored order and are only filtered.
    if (autoSort_ || sortPending_) SortRows();
    sortPending_ = changed_ = false;
    displayed_ = VisibleRows();
    endResetModel();
}

void TGridModel::SortRows() {
    if (sortCol_ < 0) return;
    const int column = sortCol_;
    const bool descending = sortType_ == stDescending;
    // stable_sort keeps equal cells in their previous order. Descending tests order > 0 instead of
    // reversing the range, so ties keep their order in both directions.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const auto order = CompareGridCells(a.cells[column], b.cells[column]);
        return descending ? order > 0 : order < 0;
    });
}

void TGridModel::SortKeepingSelection() {
    // The layout must be announced before the persistent indexes are read and moved, as the Qt
    // model contract requires.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint64_t> idsBefore;
    for (const QModelIndex& index : before) {
        const int row = RowOfDisplayRow(index.row());
        // The empty row has no stored row. It gets an all-ones id, which nextId_ would reach only
        // after that many rows, so it matches no row afterwards.
        idsBefore.push_back(row < 0 ? ~std::uint64_t{0} : rows_[row].id);
    }
    SortRows();
    displayed_ = VisibleRows();
    std::unordered_map<std::uint64_t, int> displayRowOfId;
    for (int displayRow = 0; displayRow < static_cast<int>(displayed_.size()); ++displayRow)
        displayRowOfId[rows_[displayed_[displayRow]].id] = displayRow;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto found = displayRowOfId.find(idsBefore[i]);
        if (found == displayRowOfId.end()) continue;  // the empty row stays where it is
        // Each index keeps its column and moves to the new display row of its row's id.
        changePersistentIndex(before[i], index(found->second, before[i].column()));
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<int> TGridModel::VisibleRows() const {
    std::vector<int> visible;
    for (int row = 0; row < RowCount(); ++row)
        if (rows_[row].visible) visible.push_back(row);
    return visible;
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // With no visible rows the view still gets one row, the empty row.
    return std::max(static_cast<int>(displayed_.size()), 1);
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    const int row = RowOfDisplayRow(index.row());
    // The empty row gives an empty value for every role.
    if (row < 0 || !index.isValid()) return {};
    const Row& r = rows_[row];
    const TVariable& cell = r.cells[index.column()];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(GridCellText(cell, columns_[index.column()].dateFormat));
        case Qt::TextAlignmentRole:
            // Integer cells are right-aligned and all others left-aligned, both centred
            // vertically.
            return cell.Type() == vtInteger ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case SpanTextRole:
            return r.spanText;
        case HotLinkRole:
            return columns_[index.column()].hotLink;
        default:
            return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount())
        return columns_[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    // The empty row is enabled but cannot be selected.
    if (RowOfDisplayRow(index.row()) < 0) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace quillon
