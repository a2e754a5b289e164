#pragma once

// TUltimateGrid: the program's read-only, row-selecting grid of typed cells.
// A header click sorts by that column (again: the other way round); columns
// are resized and reordered by dragging their headers; filtered rows are
// hidden; a row may show a second line of text (its span text) under its
// cells; clicks on cells of hot-link columns are reported by OnHotLink; a
// picture may be painted behind the cells; the column layout is kept in a
// section of an INI file.
//
// Rows are addressed by their index in the current order (sorting moves
// them); the owner finds its own object through the row datum. Main thread
// only.

#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTableView>
#include <string>
#include <vector>

#include "ui/GridLayout.h"
#include "ui/GridModel.h"

namespace quillon {

class TUltimateGrid : public QTableView {
    Q_OBJECT
public:
    explicit TUltimateGrid(QWidget* parent = nullptr);
    // Writes the layout when both the INI file and the section are known.
    ~TUltimateGrid() override;

    TGridModel& Model() { return *model_; }
    const TGridModel& Model() const { return *model_; }

    void BeginUpdate() { model_->BeginUpdate(); }
    void EndUpdate() { model_->EndUpdate(); }

    void SetColumnCount(int count);
    void SetColumn(int column, const QString& caption, int width, std::string dateFormat = {},
                   bool hotLink = false);

    // For display position `position`, the data column shown there.
    int ColMap(int position) const;
    std::vector<int> ColumnMap() const;
    // Ignored unless it names every data column once.
    void SetColumnMap(const std::vector<int>& map);

    // Heights in device-independent pixels. The set heights are minimums: rows
    // grow with the font so that their text fits.
    int RowHeight() const;
    void SetRowHeight(int height);
    int ExtraRowHeight() const;
    void SetExtraRowHeight(int height);
    int SpanTextIndent() const { return spanTextIndent_; }
    void SetSpanTextIndent(int indent);

    // The selected row (an index in the current order), -1 when none.
    int SelectedRow() const;
    void SetSelectedRow(int row);
    // The first row shown at the top (-1 for the empty row).
    int TopRow() const;
    void SetTopRow(int row);

    const std::string& INIFile() const { return iniFile_; }
    void SetINIFile(std::string fileName);
    const std::string& INISection() const { return iniSection_; }
    void SetINISection(std::string section);
    TGridLayout Layout() const;

    // Files ending ".jpg", ".jpeg" or ".jpe" are read as JPEG, others by their
    // contents. An empty name, or a file that cannot be read, leaves no
    // picture; the result says whether there is one.
    bool SetBackground(const QString& fileName);

signals:
    // A left click (or Enter) on a cell of a hot-link column of a data row.
    void OnHotLink(quillon::TUltimateGrid* grid, int dataColumn, int rowDatum);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TGridDelegate;  // paints the hot cell under the pointer underlined
    bool IsHotCell(const QModelIndex& index) const;
    void TrackHotCell(const QModelIndex& index);
    void RaiseHotLink(const QModelIndex& index);
    void ModelRearranged();
    void UpdateRowHeights();
    void ReadLayout();
    void ApplyLayout(const TGridLayout& layout);
    void WriteLayout() const;
    void PaintBackground(QPainter& painter) const;
    void PaintSpanTexts(QPainter& painter) const;

    TGridModel* model_;
    int rowHeight_ = 16;
    int extraRowHeight_ = 16;
    int spanTextIndent_ = 24;
    std::string iniFile_;
    std::string iniSection_;
    QPixmap background_;
    QPersistentModelIndex hotCell_;  // the hot cell under the pointer
};

}  // namespace quillon
