#pragma once

// Paints one cell of the sortable grid: its text in the top RowHeight of the
// cell, shortened with an ellipsis when wider than the column, hot-link cells
// in the palette's link colour (underlined under the pointer). The span text
// under a row is painted by the grid across the whole row.

#include <QModelIndex>
#include <QStyledItemDelegate>

namespace quillon {

class TUltimateGrid;

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridDelegate(TUltimateGrid* grid);

    // The text as painted into `option.rect`.
    QString ShownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QRect TextRect(const QStyleOptionViewItem& option) const;

    TUltimateGrid* grid_;
};

}  // namespace quillon
