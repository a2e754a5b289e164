/*
 * Exercises TUltimateGrid and its helpers through a three-column grid of site rows built by
 * MakeGrid, each row tagged with a datum so the tests can follow it whatever the display order.
 * The model keeps data rows and display rows apart: RowOfDisplayRow and DisplayRowOfRow convert
 * between them, rowCount counts display rows and RowCount counts data rows. The tests cover typed
 * sorting by header clicks, batched updates between BeginUpdate and EndUpdate, the placeholder row
 * of an empty grid, row heights, the layout saved to and read from an INI file, column moves, hot
 * cells, text elision and background pictures.
 */
#include "ui/UltimateGrid.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "foundation/HttpDate.h"
#include "foundation/IniFile.h"
#include "ui/GridCells.h"
#include "ui/GridDelegate.h"

namespace quillon {
namespace {

// Data column indexes; moving header sections does not change them.
enum Column { kName, kDate, kSize };

struct SiteRow {
    const char* name;
    TDateTime date;
    int size;
    // Tag stored with SetRowDatum; the tests find and compare rows by it.
    int datum;
};

// Orders differ between the typed comparison and a comparison of the shown
// texts, and the names differ in case.
const std::vector<SiteRow> kRows = {
    {"Beta", EncodeDate(2024, 1, 15), 9, 10},
    {"alpha", EncodeDate(2023, 12, 31), 100, 11},
    {"gamma", EncodeDate(2024, 3, 1), 25, 12},
};

// Rows are filled between BeginUpdate and EndUpdate; the name column is made hot, as the hot-link
// tests show, and the date column shows only the date.
std::unique_ptr<TUltimateGrid> MakeGrid(const std::vector<SiteRow>& rows = kRows) {
    auto grid = std::make_unique<TUltimateGrid>();
    grid->BeginUpdate();
    grid->SetColumnCount(3);
    grid->SetColumn(kName, "Name", 90, {}, true);
    grid->SetColumn(kDate, "Last Update", 80, "ddddd");
    grid->SetColumn(kSize, "Size", 60);
    grid->Model().SetRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        grid->Model().SetCell(kName, row, TextCell(rows[row].name));
        grid->Model().SetCell(kDate, row, DateTimeCell(rows[row].date));
        grid->Model().SetCell(kSize, row, IntegerCell(rows[row].size));
        grid->Model().SetRowDatum(row, rows[row].datum);
    }
    grid->EndUpdate();
    grid->resize(400, 300);
    grid->show();
    // Clicks and cell rectangles depend on a laid-out, exposed window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    return grid;
}

std::vector<int> ShownDatums(const TUltimateGrid& grid) {
    std::vector<int> datums;
    for (int displayRow = 0; displayRow < grid.Model().rowCount(); ++displayRow) {
        const int row = grid.Model().RowOfDisplayRow(displayRow);
        // The placeholder row of a grid with nothing visible maps to a negative row and reads as
        // -1.
        datums.push_back(row < 0 ? -1 : grid.Model().RowDatum(row));
    }
    return datums;
}

void ClickHeader(TUltimateGrid& grid, int column) {
    QHeaderView* header = grid.horizontalHeader();
    // The section's centre in the header viewport's coordinates, where the click is delivered.
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

QPoint CellCentre(const TUltimateGrid& grid, int row, int column) {
    // row is a data row, so it is first turned into its display row.
    const int displayRow = grid.Model().DisplayRowOfRow(row);
    return grid.visualRect(grid.Model().index(displayRow, column)).center();
}

// Returns a data row, or -1 when no row has the datum.
int RowWithDatum(const TUltimateGrid& grid, int datum) {
    for (int row = 0; row < grid.Model().RowCount(); ++row)
        if (grid.Model().RowDatum(row) == datum) return row;
    return -1;
}

TEST(GridCellsTest, ShowsEachTypeAndUnknownTypes) {
    const TDateTime date = EncodeDateTime(2024, 5, 6, 7, 8, 9);
    TVariable floating;
    floating.SetAsFloat(1.5);
    EXPECT_EQ(GridCellText(TextCell("index.html"), {}), "index.html");
    EXPECT_EQ(GridCellText(IntegerCell(-42), {}), "-42");
    // The format ddddd gives the date alone; an empty format adds the long time.
    EXPECT_EQ(GridCellText(DateTimeCell(date), "ddddd"), ShortDateText(date));
    EXPECT_EQ(GridCellText(DateTimeCell(date), ""), ShortDateText(date) + " " + LongTimeText(date));
    // A type the cells do not know, here a float, shows as <unknown>; an empty variable shows as
    // nothing.
    EXPECT_EQ(GridCellText(floating, {}), "<unknown>");
    EXPECT_EQ(GridCellText(TVariable(), {}), "");
}

TEST(UltimateGridTest, HeaderClicksSortByTypeAndFlipTheOrder) {
    struct Case {
        Column column;
        std::vector<int> ascending;
    };
    // Datums in ascending order; a second click reverses them. For size, text order would be 100,
    // 25, 9, giving 11, 12, 10 instead of 10, 12, 11.
    const Case cases[] = {
        {kName, {11, 10, 12}},  // without regard to case
        {kDate, {11, 10, 12}},  // as dates, not as their texts
        {kSize, {10, 12, 11}},  // as numbers: 9, 25, 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        auto grid = MakeGrid();
        ClickHeader(*grid, c.column);
        EXPECT_EQ(ShownDatums(*grid), c.ascending);
        EXPECT_EQ(grid->Model().SortType(), stAscending);
        ClickHeader(*grid, c.column);
        EXPECT_EQ(ShownDatums(*grid), std::vector<int>(c.ascending.rbegin(), c.ascending.rend()));
        EXPECT_EQ(grid->Model().SortType(), stDescending);
        EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), c.column);
    }
}

TEST(UltimateGridTest, AnotherColumnSortsAscendingAndTheSelectionFollowsItsRow) {
    auto grid = MakeGrid();
    ClickHeader(*grid, kSize);
    ClickHeader(*grid, kSize);
    grid->SetSelectedRow(RowWithDatum(*grid, 12));
    // A new column starts ascending even though the last sort was descending, and the selection
    // stays on datum 12.
    ClickHeader(*grid, kName);
    EXPECT_EQ(grid->Model().SortCol(), kName);
    EXPECT_EQ(ShownDatums(*grid), (std::vector<int>{11, 10, 12}));
    EXPECT_EQ(grid->Model().RowDatum(grid->SelectedRow()), 12);
}

TEST(UltimateGridTest, AutoSortPlacesChangedRowsAtTheEndOfAnUpdate) {
    for (const bool autoSort : {false, true}) {
        SCOPED_TRACE(autoSort);
        auto grid = MakeGrid();
        grid->Model().SetSort(kSize, stAscending);
        grid->Model().SetAutoSort(autoSort);
        grid->BeginUpdate();
        grid->Model().SetRowCount(4);
        grid->Model().SetCell(kSize, 3, IntegerCell(1));
        grid->Model().SetRowDatum(3, 13);
        EXPECT_EQ(grid->Model().rowCount(), 3);  // nothing shown before the end
        grid->EndUpdate();
        // With auto sort, the new row with size 1 goes first; without it, the row is appended
        // after the rows already sorted as 9, 25, 100.
        const std::vector<int> expected =
            autoSort ? std::vector<int>{13, 10, 12, 11} : std::vector<int>{10, 12, 11, 13};
        EXPECT_EQ(ShownDatums(*grid), expected);
    }
}

TEST(UltimateGridTest, AnEmptyRowIsShownWithoutVisibleRows) {
    // Both an empty grid and one whose rows are all hidden show one placeholder row, blank and not
    // selectable.
    auto empty = MakeGrid({});
    auto hidden = MakeGrid();
    hidden->BeginUpdate();
    for (int row = 0; row < hidden->Model().RowCount(); ++row)
        hidden->Model().SetRowVisible(row, false);
    hidden->EndUpdate();
    for (TUltimateGrid* grid : {empty.get(), hidden.get()}) {
        EXPECT_EQ(ShownDatums(*grid), std::vector<int>{-1});
        const QModelIndex cell = grid->Model().index(0, kName);
        EXPECT_EQ(cell.data().toString(), "");
        EXPECT_FALSE(cell.flags() & Qt::ItemIsSelectable);
    }
    // Making one row visible replaces the placeholder with that row.
    hidden->Model().SetRowVisible(1, true);
    EXPECT_EQ(ShownDatums(*hidden), std::vector<int>{11});
}

TEST(UltimateGridTest, SpanTextRowsAreTallerAndRowsGrowWithTheFont) {
    auto grid = MakeGrid();
    // The row height asked for is a floor: RowHeight is at least 16 and taller than a line of the
    // font.
    grid->SetRowHeight(16);
    grid->SetExtraRowHeight(14);
    // A span text makes its row taller by ExtraRowHeight.
    grid->Model().SetSpanText(1, "Stopped: the server refused the login");
    const int plain = grid->RowHeight();
    EXPECT_GE(plain, 16);
    EXPECT_GT(plain, grid->fontMetrics().height());
    EXPECT_EQ(grid->rowHeight(grid->Model().DisplayRowOfRow(0)), plain);
    EXPECT_EQ(grid->rowHeight(grid->Model().DisplayRowOfRow(1)), plain + grid->ExtraRowHeight());
    ClickHeader(*grid, kSize);  // the tall row moves with its row
    const int spanned = RowWithDatum(*grid, 11);
    EXPECT_EQ(grid->rowHeight(grid->Model().DisplayRowOfRow(spanned)),
              plain + grid->ExtraRowHeight());

    // Tripling the font size raises RowHeight above the earlier height, and rows take the new
    // height.
    QFont big = grid->font();
    big.setPointSizeF(big.pointSizeF() * 3);
    grid->setFont(big);
    EXPECT_GT(grid->RowHeight(), plain);
    EXPECT_EQ(grid->rowHeight(0), grid->RowHeight());
}

class UltimateGridLayoutTest : public ::testing::Test {
protected:
    std::string IniFile() const { return dir_.filePath("Globals.dat").toStdString(); }
    QTemporaryDir dir_;
};

TEST_F(UltimateGridLayoutTest, LayoutIsWrittenAtDestructionAndReadByTheNextGrid) {
    {
        auto grid = MakeGrid();
        grid->setColumnWidth(kDate, 123);
        grid->SetColumnMap({kSize, kName, kDate});
        grid->Model().SetSort(kDate, stDescending);
        // The layout is written when the grid is destroyed at the end of this block, not when the
        // file is set.
        grid->SetINIFile(IniFile());
        grid->SetINISection("SitesGrid");
    }
    const TIniFile ini = TIniFile::Load(IniFile());
    // Keys use data column indexes: ColWidth1 is the date column, ColMap0 = 2 puts size first, and
    // SortCol 1 is the date column.
    EXPECT_EQ(ini.Read("SitesGrid", "Columns"), "3");
    EXPECT_EQ(ini.Read("SitesGrid", "ColWidth1"), "123");
    EXPECT_EQ(ini.Read("SitesGrid", "ColMap0"), "2");
    EXPECT_EQ(ini.Read("SitesGrid", "SortCol"), "1");
    EXPECT_EQ(ini.Read("SitesGrid", "SortAscending"), "0");

    auto next = MakeGrid();
    next->SetINISection("SitesGrid");
    EXPECT_EQ(next->columnWidth(kDate), 80);  // the file is not known yet
    // With both file and section known, the saved layout is applied: widths, map and a descending
    // date sort that gives datums 12, 10, 11.
    next->SetINIFile(IniFile());
    EXPECT_EQ(next->columnWidth(kDate), 123);
    EXPECT_EQ(next->ColumnMap(), (std::vector<int>{kSize, kName, kDate}));
    EXPECT_EQ(next->Model().SortCol(), kDate);
    EXPECT_EQ(next->Model().SortType(), stDescending);
    EXPECT_EQ(ShownDatums(*next), (std::vector<int>{12, 10, 11}));
}

TEST_F(UltimateGridLayoutTest, AMissingSectionKeepsTheOwnersLayout) {
    TIniFile ini;
    ini.Write("FilesGrid", "Columns", "3");
    ini.Save(IniFile());
    auto grid = MakeGrid();
    grid->SetINIFile(IniFile());
    // A file without the grid's section leaves the widths and map that MakeGrid set, and no sort
    // column (-1).
    grid->SetINISection("SitesGrid");
    EXPECT_EQ(grid->columnWidth(kName), 90);
    EXPECT_EQ(grid->columnWidth(kDate), 80);
    EXPECT_EQ(grid->ColumnMap(), (std::vector<int>{kName, kDate, kSize}));
    EXPECT_EQ(grid->Model().SortCol(), -1);
}

TEST(GridLayoutTest, MissingKeysTakeTheirDefaults) {
    const TIniFile ini = TIniFile::Parse("[Grid]\nColumns=2\nColWidth0=55\nColMap1=x\n");
    // The missing width becomes 40, the unreadable map entry leaves the map at 0, 1, and without
    // sort keys the sort column is 1 and ascending; an absent section gives no layout.
    const auto layout = ReadGridLayout(ini, "Grid");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->widths, (std::vector<int>{55, 40}));
    EXPECT_EQ(layout->columnMap, (std::vector<int>{0, 1}));
    EXPECT_EQ(layout->sortCol, 1);
    EXPECT_TRUE(layout->sortAscending);
    EXPECT_FALSE(ReadGridLayout(ini, "Other"));
}

TEST(UltimateGridTest, MovingAColumnChangesTheColumnMapButNotTheData) {
    auto grid = MakeGrid();
    // Moving the name section from visual position 0 to 2 shifts the others left in the map; cells
    // are still read by data column.
    grid->horizontalHeader()->moveSection(0, 2);
    EXPECT_EQ(grid->ColumnMap(), (std::vector<int>{kDate, kSize, kName}));
    EXPECT_EQ(grid->ColMap(2), kName);
    EXPECT_EQ(grid->Model().Cell(kName, 0).AsString(), "Beta");
    grid->SetColumnMap({0, 0, 1});  // not a map of the columns: ignored
    EXPECT_EQ(grid->ColumnMap(), (std::vector<int>{kDate, kSize, kName}));
}

TEST(UltimateGridTest, HotCellsRaiseOnHotLinkByClickAndByEnter) {
    auto grid = MakeGrid();
    grid->horizontalHeader()->moveSection(0, 2);  // the data column stays 0
    QSignalSpy spy(grid.get(), &TUltimateGrid::OnHotLink);
    const int row = RowWithDatum(*grid, 11);

    // The hand cursor marks a hot cell; the size column's cells are not hot.
    QTest::mouseMove(grid->viewport(), CellCentre(*grid, row, kName));
    EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(grid->viewport(), CellCentre(*grid, row, kSize));
    EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::ArrowCursor);

    // Only a left click on a hot cell raises OnHotLink, with the grid, the hot column and the
    // row's datum.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(*grid, row, kSize));
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, CellCentre(*grid, row, kName));
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(*grid, row, kName));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<TUltimateGrid*>(), grid.get());
    EXPECT_EQ(spy.at(0).at(1).toInt(), kName);
    EXPECT_EQ(spy.at(0).at(2).toInt(), 11);

    const int other = RowWithDatum(*grid, 12);
    // Return on the current cell raises OnHotLink for that row's hot name column, even though the
    // current column is size.
    grid->setCurrentIndex(grid->Model().index(grid->Model().DisplayRowOfRow(other), kSize));
    QTest::keyClick(grid.get(), Qt::Key_Return);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(1).toInt(), kName);
    EXPECT_EQ(spy.at(1).at(2).toInt(), 12);
}

TEST(UltimateGridTest, TheEmptyRowIsNeverHot) {
    auto grid = MakeGrid({});
    QSignalSpy spy(grid.get(), &TUltimateGrid::OnHotLink);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->Model().index(0, kName)).center());
    EXPECT_EQ(spy.count(), 0);
}

TEST(UltimateGridTest, TextWiderThanItsColumnIsShortenedFromTheEnd) {
    auto grid = MakeGrid();
    // Only row 0 gets text too wide for the 90-pixel name column.
    grid->Model().SetCell(kName, 0, TextCell("www.a-rather-long-site-name.example"));
    const auto* delegate = qobject_cast<const TGridDelegate*>(grid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(grid.get());
    const auto shown = [&](int row) {
        const QModelIndex index = grid->Model().index(grid->Model().DisplayRowOfRow(row), kName);
        option.rect = grid->visualRect(index);
        return delegate->ShownText(option, index);
    };
    // The shown text ends in an ellipsis, starts like the full text and fits the column; short
    // text is left whole.
    const QString elided = shown(0);
    EXPECT_TRUE(elided.endsWith(QChar(0x2026)) || elided.endsWith("...")) << elided.toStdString();
    EXPECT_TRUE(QString("www.a-rather-long-site-name.example").startsWith(elided.chopped(1)));
    EXPECT_LT(grid->fontMetrics().horizontalAdvance(elided), grid->columnWidth(kName));
    EXPECT_EQ(shown(1), "alpha");
}

TEST(UltimateGridTest, BackgroundPicturesAreReadByTheirName) {
    QTemporaryDir dir;
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(Qt::darkYellow);
    const QString png = dir.filePath("tile.png");
    const QString jpe = dir.filePath("tile.jpe");
    const QString pngNamedJpeg = dir.filePath("tile.jpg");
    ASSERT_TRUE(tile.save(png, "PNG"));
    ASSERT_TRUE(tile.save(jpe, "JPEG"));
    ASSERT_TRUE(tile.save(pngNamedJpeg, "PNG"));

    auto grid = MakeGrid();
    // The picture type is read from the file name: PNG as .png and JPEG as .jpe load, while PNG
    // data named .jpg fails, as do a missing file and an empty name.
    EXPECT_TRUE(grid->SetBackground(png));
    EXPECT_TRUE(grid->SetBackground(jpe));
    EXPECT_FALSE(grid->SetBackground(pngNamedJpeg));
    EXPECT_FALSE(grid->SetBackground(dir.filePath("missing.png")));
    EXPECT_FALSE(grid->SetBackground({}));
}

}  // namespace
}  // namespace quillon
