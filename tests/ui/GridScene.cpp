#include "GridScene.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QRandomGenerator>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/GridCells.h"
#include "ui/UltimateGrid.h"

namespace quillon {

namespace {

QPalette DarkPalette() {
    QPalette palette;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(42, 110, 190));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(110, 170, 255));
    palette.setColor(QPalette::Mid, QColor(90, 90, 95));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    return palette;
}

// A quiet paper-like tile, as the program's background pictures are.
QString WriteBackgroundTile(const QTemporaryDir& dir) {
    QImage tile(96, 96, QImage::Format_RGB32);
    QRandomGenerator random(21);
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const int grain = random.bounded(18);
            tile.setPixel(x, y, qRgb(200 + grain, 185 + grain, 150 + grain));
        }
    const QString file = dir.filePath("paper.jpg");
    return tile.save(file, "JPEG") ? file : QString();
}

struct SceneRow {
    const char* name;
    const char* address;
    TDateTime updated;
    int files;
    int sizeKb;
    const char* status;
    const char* spanText;
};

const SceneRow kRows[] = {
    {"City library", "https://library.example.org/", EncodeDateTime(2026, 11, 30, 9, 12, 0), 1284,
     48213, "Up to date", nullptr},
    {"Garden club", "https://gardenclub.example.net/news/", EncodeDateTime(2026, 12, 1, 18, 40, 0),
     312, 9820, "Up to date", nullptr},
    {"Rail timetables", "https://rail.example.com/timetables/",
     EncodeDateTime(2026, 12, 12, 6, 5, 0), 2210, 130442, "Updating", nullptr},
    {"Astronomy notes", "https://stars.example.edu/~nvega/notes/",
     EncodeDateTime(2026, 10, 3, 21, 0, 0), 97, 2310, "Up to date", nullptr},
    {"Recipe archive", "https://recipes.example.org/archive/",
     EncodeDateTime(2026, 9, 18, 12, 30, 0), 4410, 210775, "Paused", nullptr},
    {"Town council minutes", "https://council.example.gov/minutes/2026/",
     EncodeDateTime(2026, 12, 10, 8, 0, 0), 158, 40960, "Failed",
     "Stopped after 3 failed logins: the server refused the stored password"},
    {"Chess openings", "https://chess.example.com/openings/", EncodeDateTime(2026, 8, 2, 14, 15, 0),
     640, 7712, "Up to date", nullptr},
    {"Bird sightings", "https://birds.example.org/sightings/",
     EncodeDateTime(2026, 12, 13, 7, 45, 0), 1893, 60421, "Queued", nullptr},
    {"Python tutorial mirror", "https://docs.example.dev/tutorial/",
     EncodeDateTime(2026, 7, 21, 10, 0, 0), 211, 5120, "Up to date", nullptr},
    {"Local weather", "https://weather.example.net/region/north/",
     EncodeDateTime(2026, 12, 13, 6, 0, 0), 56, 1204, "Up to date", nullptr},
    {"Museum collection", "https://museum.example.org/collection/paintings/",
     EncodeDateTime(2026, 6, 9, 16, 20, 0), 9730, 812004, "Up to date", nullptr},
    {"Hiking trails", "https://trails.example.com/", EncodeDateTime(2026, 11, 2, 11, 11, 0), 423,
     33180, "Up to date", nullptr},
    {"Family photos", "http://192.168.1.20/photos/", EncodeDateTime(2026, 5, 30, 19, 5, 0), 3120,
     1520333, "Paused", nullptr},
    {"Open data portal", "https://data.example.gov/datasets/",
     EncodeDateTime(2026, 12, 11, 23, 59, 0), 77, 990, "Up to date", nullptr},
    {"Knitting patterns", "https://knit.example.co.uk/patterns/",
     EncodeDateTime(2026, 4, 14, 13, 0, 0), 265, 18442, "Up to date", nullptr},
};

void FillGrid(TUltimateGrid& grid) {
    grid.BeginUpdate();
    grid.SetColumnCount(6);
    grid.SetColumn(0, "Name", 220, {}, true);
    grid.SetColumn(1, "Address", 380);
    grid.SetColumn(2, "Last Update", 110, "ddddd");
    grid.SetColumn(3, "Files", 80);
    grid.SetColumn(4, "Size (KB)", 100);
    grid.SetColumn(5, "Status", 120);
    TGridModel& model = grid.Model();
    model.SetRowCount(static_cast<int>(std::size(kRows)));
    int row = 0;
    for (const SceneRow& r : kRows) {
        model.SetCell(0, row, TextCell(r.name));
        model.SetCell(1, row, TextCell(r.address));
        model.SetCell(2, row, DateTimeCell(r.updated));
        model.SetCell(3, row, IntegerCell(r.files));
        model.SetCell(4, row, IntegerCell(r.sizeKb));
        model.SetCell(5, row, TextCell(r.status));
        if (r.spanText) model.SetSpanText(row, r.spanText);
        model.SetRowDatum(row, row);
        ++row;
    }
    model.SetSort(0, stAscending);
    grid.EndUpdate();
}

}  // namespace

void RenderGridScene(const QString& pngFile, bool dark) {
    const QString previousStyle = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    {
        QWidget window;
        window.setWindowTitle("Marlowe Pro");
        window.setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
        window.resize(1280, 800);
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new TUltimateGrid(&window);
        layout->addWidget(grid);
        FillGrid(*grid);
        QTemporaryDir dir;
        grid->SetBackground(WriteBackgroundTile(dir));
        grid->SetSelectedRow(2);
        window.show();
        QApplication::processEvents();
        window.grab().save(pngFile, "PNG");
    }
    QApplication::setStyle(QStyleFactory::create(previousStyle));
}

}  // namespace quillon
