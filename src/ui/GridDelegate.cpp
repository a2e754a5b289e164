/*
 * Paints one cell of the sortable grid. It draws the style's item background without text, then
 * thin grid lines, then its own text, elided and aligned inside a text rectangle. The text
 * rectangle is cut to the grid's RowHeight and inset by a margin based on the font. The text
 * colour and underline come from the selection state, the model's HotLinkRole and the grid's
 * hotCell_, which holds the cell under the pointer. ShownText uses the same rectangle as paint, so
 * it returns exactly the text that is drawn.
 */
#include "ui/GridDelegate.h"

#include <QApplication>
#include <QPainter>

#include "ui/UltimateGrid.h"

namespace quillon {

TGridDelegate::TGridDelegate(TUltimateGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QRect TGridDelegate::TextRect(const QStyleOptionViewItem& option) const {
    // The margin is half the font's average character width plus one pixel. For example, an
    // average width of 7 gives 3 + 1 = 4 pixels on each side.
    const int margin = QFontMetrics(option.font).averageCharWidth() / 2 + 1;
    QRect rect = option.rect;
    // The height is limited to RowHeight so that text never runs into the area below it, where the
    // grid paints the span text.
    rect.setHeight(std::min(rect.height(), grid_->RowHeight()));
    return rect.adjusted(margin, 0, -margin, 0);
}

QString TGridDelegate::ShownText(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The text is elided on the right to the text rectangle's width, so a long value ends in an
    // ellipsis instead of being cut.
    return QFontMetrics(option.font)
        .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                    TextRect(option).width());
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text is cleared before the style draws, so the style paints only the background and
    // selection and the delegate draws the text itself.
    opt.text.clear();
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);

    // Disabled views take their colours from the Disabled palette group.
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const bool selected = opt.state & QStyle::State_Selected;
    const bool hot = index.data(TGridModel::HotLinkRole).toBool();

    painter->save();
    QColor lines = opt.palette.color(group, QPalette::Mid);
    // Grid lines use the palette's mid colour at an alpha of 110 out of 255, so they stay faint on
    // any background.
    lines.setAlpha(110);
    painter->setPen(lines);
    const QRect& cell = option.rect;
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    // The right-hand line stops at RowHeight, so the span text under a row has no column dividers
    // through it.
    painter->drawLine(cell.topRight(), QPoint(cell.right(), cell.top() + grid_->RowHeight() - 1));

    QFont font = option.font;
    // Only a hot-link cell that is also the grid's hotCell_ is underlined.
    font.setUnderline(hot && index == grid_->hotCell_);
    painter->setFont(font);
    // The selection colour wins over the link colour, so a selected hot-link cell stays readable
    // on the highlight.
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText
                                             : hot    ? QPalette::Link
                                                      : QPalette::Text));
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    painter->drawText(TextRect(option), alignment, ShownText(option, index));
    painter->restore();
}

}  // namespace quillon
