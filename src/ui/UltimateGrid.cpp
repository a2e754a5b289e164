/*
 * Puts a QTableView on a TGridModel, which does the sorting and row mapping. The grid turns view
 * rows into model rows through RowOfDisplayRow and back through DisplayRowOfRow, and treats a
 * negative result as no data row. Header clicks go to the model's ToggleSort. After each model
 * reset or layout change, ModelRearranged recomputes the row heights and the sort indicator. Rows
 * with span text get an extra band, and paintEvent draws that text there after the table, over an
 * optional tiled picture. Column widths, order and sort are read from an INI section once both
 * file and section are set, and written back by the destructor.
 */
#include "ui/UltimateGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <exception>

#include "foundation/IniFile.h"
#include "foundation/Logging.h"
#include "ui/GridDelegate.h"

namespace quillon {

TUltimateGrid::TUltimateGrid(QWidget* parent) : QTableView(parent), model_(new TGridModel(this)) {
    setModel(model_);
    setItemDelegate(new TGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setMouseTracking(true);
    // With the view's own sorting on, a header click would also call the model's sort, on top of
    // the ToggleSort connected below.
    setSortingEnabled(false);  // the model sorts by its typed cells

    QHeaderView* rows = verticalHeader();
    rows->hide();
    // Fixed sections with a minimum of 1 let UpdateRowHeights give each row exactly the height it
    // computes.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { model_->ToggleSort(column); });
    // A reset or a re-sort can move rows that carry span text and change the sort column, so
    // heights and indicator are redone after both signals.
    connect(model_, &QAbstractItemModel::modelReset, this, &TUltimateGrid::ModelRearranged);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &TUltimateGrid::ModelRearranged);
    // Run once now, so the default row size and the indicator are set before the model sends any
    // signal.
    ModelRearranged();
}

TUltimateGrid::~TUltimateGrid() {
    // Errors are logged inside WriteLayout and never escape the destructor.
    WriteLayout();
}

void TUltimateGrid::SetColumnCount(int count) {
    model_->SetColumnCount(count);
}

void TUltimateGrid::SetColumn(int column, const QString& caption, int width, std::string dateFormat,
                              bool hotLink) {
    model_->SetColumnCaption(column, caption);
    model_->SetColumnDateFormat(column, std::move(dateFormat));
    model_->SetColumnHotLink(column, hotLink);
    setColumnWidth(column, width);
}

int TUltimateGrid::ColMap(int position) const {
    // QHeaderView returns -1 for a position outside the header.
    return horizontalHeader()->logicalIndex(position);
}

std::vector<int> TUltimateGrid::ColumnMap() const {
    std::vector<int> map;
    for (int position = 0; position < model_->ColumnCount(); ++position)
        map.push_back(ColMap(position));
    return map;
}

// Example: {2,0,1} sorts to {0,1,2}, so it is accepted; {0,0,2} fails at n = 1 and is ignored. A
// map whose length differs from the column count is ignored too.
void TUltimateGrid::SetColumnMap(const std::vector<int>& map) {
    std::vector<int> sorted = map;
    std::sort(sorted.begin(), sorted.end());
    for (int n = 0; n < static_cast<int>(sorted.size()); ++n)
        if (sorted[n] != n) return;
    if (static_cast<int>(map.size()) != model_->ColumnCount()) return;
    QHeaderView* header = horizontalHeader();
    // Positions are filled front to back. Each move pulls a column forward from a later position,
    // so the positions already placed stay put.
    for (int position = 0; position < static_cast<int>(map.size()); ++position)
        header->moveSection(header->visualIndex(map[position]), position);
}

int TUltimateGrid::RowHeight() const {
    const int text = fontMetrics().height();
    // The stored height is only a minimum. Example: a font height of 15 gives 15 + 5 = 20, which
    // beats the default 16.
    return std::max(rowHeight_, text + text / 3);
}

void TUltimateGrid::SetRowHeight(int height) {
    rowHeight_ = height;
    UpdateRowHeights();
}

int TUltimateGrid::ExtraRowHeight() const {
    const int text = fontMetrics().height();
    // Same rule with a sixth of the font height: a font height of 15 gives 15 + 2 = 17.
    return std::max(extraRowHeight_, text + text / 6);
}

void TUltimateGrid::SetExtraRowHeight(int height) {
    extraRowHeight_ = height;
    UpdateRowHeights();
}

void TUltimateGrid::SetSpanTextIndent(int indent) {
    spanTextIndent_ = indent;
    viewport()->update();
}

int TUltimateGrid::SelectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    // The selection holds a view row; it is turned back into a model row, which may be negative
    // when that view row maps to none.
    return selected.isEmpty() ? -1 : model_->RowOfDisplayRow(selected.first().row());
}

void TUltimateGrid::SetSelectedRow(int row) {
    const int displayRow = model_->DisplayRowOfRow(row);
    // A row that has no view row clears the selection rather than keeping a stale one.
    if (displayRow < 0) {
        clearSelection();
    } else {
        selectRow(displayRow);
    }
}

int TUltimateGrid::TopRow() const {
    // On an empty view rowAt gives -1, and that is passed to RowOfDisplayRow as it stands.
    return model_->RowOfDisplayRow(rowAt(0));
}

void TUltimateGrid::SetTopRow(int row) {
    const int displayRow = model_->DisplayRowOfRow(row);
    // A row with no view row leaves the scroll position alone.
    if (displayRow >= 0) scrollTo(model_->index(displayRow, 0), QAbstractItemView::PositionAtTop);
}

void TUltimateGrid::SetINIFile(std::string fileName) {
    // Each setter calls ReadLayout, which does nothing until both names are set, so they can be
    // set in either order.
    iniFile_ = std::move(fileName);
    ReadLayout();
}

void TUltimateGrid::SetINISection(std::string section) {
    iniSection_ = std::move(section);
    ReadLayout();
}

TGridLayout TUltimateGrid::Layout() const {
    TGridLayout layout;
    for (int column = 0; column < model_->ColumnCount(); ++column)
        layout.widths.push_back(columnWidth(column));
    layout.columnMap = ColumnMap();
    layout.sortCol = model_->SortCol();
    layout.sortAscending = model_->SortType() == stAscending;
    return layout;
}

void TUltimateGrid::ReadLayout() {
    if (iniFile_.empty() || iniSection_.empty()) return;
    try {
        const auto layout = ReadGridLayout(TIniFile::Load(iniFile_), iniSection_);
        // When the section holds no layout, the current widths, order and sort are kept.
        if (layout) ApplyLayout(*layout);
    } catch (const std::exception& e) {
        // A file that cannot be loaded or parsed is only logged, so the grid keeps its current
        // layout.
        TLog::EventLog().Write("Error reading the grid layout from " + iniFile_ + ": " + e.what());
    }
}

void TUltimateGrid::ApplyLayout(const TGridLayout& layout) {
    // Saved widths beyond the current column count are dropped, and missing ones leave those
    // columns as they are. The saved order still has to pass SetColumnMap's checks.
    const int columns = std::min<int>(model_->ColumnCount(), layout.widths.size());
    for (int column = 0; column < columns; ++column) setColumnWidth(column, layout.widths[column]);
    SetColumnMap(layout.columnMap);
    model_->SetSort(layout.sortCol, layout.sortAscending ? stAscending : stDescending);
}

void TUltimateGrid::WriteLayout() const {
    if (iniFile_.empty() || iniSection_.empty()) return;
    try {
        // The whole file is loaded and saved again, so only this section's entries change.
        TIniFile ini = TIniFile::Load(iniFile_);
        WriteGridLayout(ini, iniSection_, Layout());
        ini.Save(iniFile_);
    } catch (const std::exception& e) {
        TLog::EventLog().Write("Error writing the grid layout to " + iniFile_ + ": " + e.what());
    }
}

bool TUltimateGrid::SetBackground(const QString& fileName) {
    // Cleared first, so a failed read leaves no picture instead of the previous one.
    background_ = {};
    if (!fileName.isEmpty()) {
        QImageReader reader(fileName);
        const QString lower = fileName.toLower();
        if (lower.endsWith(".jpg") || lower.endsWith(".jpeg") || lower.endsWith(".jpe"))
            reader.setFormat("jpeg");
        const QImage image = reader.read();
        if (image.isNull()) {
            TLog::EventLog().Write("Cannot show the picture " + fileName.toStdString() + ": " +
                                   reader.errorString().toStdString());
        } else {
            background_ = QPixmap::fromImage(image);
        }
    }
    viewport()->update();
    return !background_.isNull();
}

void TUltimateGrid::paintEvent(QPaintEvent* event) {
    // Painted on the viewport before the table, so the cells are drawn over it.
    if (!background_.isNull()) {
        QPainter painter(viewport());
        PaintBackground(painter);
    }
    QTableView::paintEvent(event);
    // Drawn after the table, so the span text sits on top of the extra band that the cells leave.
    QPainter painter(viewport());
    PaintSpanTexts(painter);
}

void TUltimateGrid::PaintBackground(QPainter& painter) const {
    const QRect area = viewport()->rect();
    painter.drawTiledPixmap(area, background_);
    // A veil of the base colour keeps the cell text readable on any picture,
    // in light and dark palettes alike.
    QColor veil = palette().color(QPalette::Base);
    // 150 of 255 makes the veil about 59% opaque: the picture still shows, but it is muted.
    veil.setAlpha(150);
    painter.fillRect(area, veil);
}

void TUltimateGrid::PaintSpanTexts(QPainter& painter) const {
    const int first = rowAt(0);
    if (first < 0) return;
    int last = rowAt(viewport()->height() - 1);
    // When the viewport reaches below the last row, rowAt gives -1, so the loop runs to the
    // model's last row.
    if (last < 0) last = model_->rowCount() - 1;
    QFont font = this->font();
    font.setItalic(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // The left edge moves with the horizontal scroll, so the text scrolls with the cells. The
    // width covers all columns less the indent and one average character of margin.
    const int left = -horizontalOffset() + spanTextIndent_;
    const int width = horizontalHeader()->length() - spanTextIndent_ - metrics.averageCharWidth();
    for (int displayRow = first; displayRow <= last; ++displayRow) {
        const int row = model_->RowOfDisplayRow(displayRow);
        if (row < 0 || model_->SpanText(row).isEmpty()) continue;
        const bool selected = selectionModel()->isRowSelected(displayRow);
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        // The band starts RowHeight below the row's top and is ExtraRowHeight tall, the same split
        // that UpdateRowHeights uses.
        const QRect rect(left, rowViewportPosition(displayRow) + RowHeight(), width,
                         ExtraRowHeight());
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(model_->SpanText(row), Qt::ElideRight, width));
    }
}

bool TUltimateGrid::IsHotCell(const QModelIndex& index) const {
    return index.isValid() && model_->RowOfDisplayRow(index.row()) >= 0 &&
           model_->Column(index.column()).hotLink;
}

void TUltimateGrid::TrackHotCell(const QModelIndex& index) {
    const QModelIndex hot = IsHotCell(index) ? index : QModelIndex();
    // Only the old and the new hot cell are repainted, so the delegate can remove or draw the
    // underline.
    if (hot == hotCell_) return;
    if (hotCell_.isValid()) viewport()->update(visualRect(hotCell_));
    hotCell_ = hot;
    if (hot.isValid()) {
        viewport()->update(visualRect(hot));
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
}

void TUltimateGrid::RaiseHotLink(const QModelIndex& index) {
    // The row datum is sent instead of a row index, so the owner can find its object whatever the
    // current sort.
    emit OnHotLink(this, index.column(), model_->RowDatum(model_->RowOfDisplayRow(index.row())));
}

void TUltimateGrid::mouseMoveEvent(QMouseEvent* event) {
    TrackHotCell(indexAt(event->position().toPoint()));
    QTableView::mouseMoveEvent(event);
}

void TUltimateGrid::mousePressEvent(QMouseEvent* event) {
    TrackHotCell(indexAt(event->position().toPoint()));
    QTableView::mousePressEvent(event);
}

void TUltimateGrid::mouseReleaseEvent(QMouseEvent* event) {
    // The base class handles the release first, so the selection is updated before OnHotLink is
    // emitted.
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && IsHotCell(index)) RaiseHotLink(index);
    // Clears the hot cell and the pointing cursor until the pointer moves again.
    TrackHotCell({});
}

void TUltimateGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // On the current cell when it is hot, else on the row's first hot column.
        QModelIndex index = currentIndex();
        // The columns are checked in display order, so the leftmost visible hot column wins.
        // Example: with order [2,0,1,3] and only column 0 hot, position 0 (column 2) fails, and
        // position 1 moves the index to column 0, which ends the loop.
        for (int position = 0;
             index.isValid() && !IsHotCell(index) && position < model_->ColumnCount(); ++position)
            if (IsHotCell(index.siblingAtColumn(ColMap(position))))
                index = index.siblingAtColumn(ColMap(position));
        if (IsHotCell(index)) {
            RaiseHotLink(index);
            event->accept();
            return;
        }
    }
    // Other keys, and Enter when no hot cell is found, keep the table's normal behavior.
    QTableView::keyPressEvent(event);
}

void TUltimateGrid::leaveEvent(QEvent* event) {
    TrackHotCell({});
    QTableView::leaveEvent(event);
}

void TUltimateGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // Both row heights depend on the font metrics, so a font change must recompute them.
    if (event->type() == QEvent::FontChange) UpdateRowHeights();
}

void TUltimateGrid::ModelRearranged() {
    UpdateRowHeights();
    QHeaderView* header = horizontalHeader();
    // A negative sort column means no sort, so the indicator is hidden.
    header->setSortIndicatorShown(model_->SortCol() >= 0);
    if (model_->SortCol() >= 0)
        header->setSortIndicator(model_->SortCol(), model_->SortType() == stAscending
                                                        ? Qt::AscendingOrder
                                                        : Qt::DescendingOrder);
}

void TUltimateGrid::UpdateRowHeights() {
    QHeaderView* rows = verticalHeader();
    const int plain = RowHeight();
    const int spanned = plain + ExtraRowHeight();
    rows->setDefaultSectionSize(plain);
    for (int displayRow = 0; displayRow < model_->rowCount(); ++displayRow) {
        const int row = model_->RowOfDisplayRow(displayRow);
        // Example: with plain 20 and extra 17, a row with span text gets 37, and the others get
        // 20.
        const int height = row >= 0 && !model_->SpanText(row).isEmpty() ? spanned : plain;
        // Sections already at the right height are not resized, which avoids needless relayouts
        // over large models.
        if (rows->sectionSize(displayRow) != height) rows->resizeSection(displayRow, height);
    }
}

}  // namespace quillon
