#pragma once

// The rows and columns behind the sortable grid. Rows keep their order in
// storage (sorting reorders them, so a row index is a position in the current
// order); the view sees only the visible rows, and always at least one row: an
// empty one when no row is visible.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Variables.h"

namespace quillon {

enum TSortType { stAscending, stDescending };

struct TGridColumn {
    QString caption;
    std::string dateFormat;
    bool hotLink = false;
};

// Main thread only, like every model.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        SpanTextRole = Qt::UserRole + 1,  // QString, on every cell of a row
        HotLinkRole,                      // bool: the cell is in a hot-link column of a data row
    };

    explicit TGridModel(QObject* parent = nullptr);

    // Changes between BeginUpdate and the matching EndUpdate are shown at the end,
    // where filtering and sorting are done once; other changes are shown at once.
    void BeginUpdate();
    void EndUpdate();

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    void SetColumnCount(int count);
    const TGridColumn& Column(int column) const;
    void SetColumnCaption(int column, const QString& caption);
    void SetColumnDateFormat(int column, std::string format);
    void SetColumnHotLink(int column, bool hotLink);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    void SetRowCount(int count);
    const TVariable& Cell(int column, int row) const;
    void SetCell(int column, int row, TVariable value);
    int RowDatum(int row) const;
    void SetRowDatum(int row, int datum);
    bool RowVisible(int row) const;
    void SetRowVisible(int row, bool visible);
    const QString& SpanText(int row) const;
    void SetSpanText(int row, const QString& text);

    // The sort column is a data column; -1 leaves the rows in their order.
    int SortCol() const { return sortCol_; }
    TSortType SortType() const { return sortType_; }
    void SetSort(int column, TSortType type);
    // A click on the header of `column`: the same column flips the order,
    // another one sorts ascending.
    void ToggleSort(int column);
    bool AutoSort() const { return autoSort_; }
    void SetAutoSort(bool autoSort);

    // Between display rows of the view and rows; -1 for the empty row or a
    // hidden row.
    int RowOfDisplayRow(int displayRow) const;
    int DisplayRowOfRow(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        std::vector<TVariable> cells;
        int datum = 0;
        bool visible = true;
        QString spanText;
        std::uint64_t id = 0;  // follows the row through sorting
    };

    Row& CheckedRow(int row);
    const Row& CheckedRow(int row) const;
    void CheckColumn(int column) const;
    void ColumnChanged(int column);
    // Filters (and with AutoSort sorts) now, or at the end of the update.
    void RowsChanged();
    void Refresh();
    void SortRows();
    // Sorts in place, moving the view's persistent indexes with their rows.
    void SortKeepingSelection();
    std::vector<int> VisibleRows() const;

    std::vector<TGridColumn> columns_;
    std::vector<Row> rows_;
    std::vector<int> displayed_;  // the visible rows, in order
    std::uint64_t nextId_ = 0;
    int updating_ = 0;
    bool changed_ = false;
    bool sortPending_ = false;
    int sortCol_ = -1;
    TSortType sortType_ = stAscending;
    bool autoSort_ = false;
};

}  // namespace quillon
