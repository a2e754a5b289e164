/*
 * Provides two modal list dialogs built on the same read-only table. TQueued shows a TQueue
 * rebuilt from the site list at a given time and lets the user unqueue the selected entry.
 * TPausedSites shows the rows of a TPausedEntries and forwards its buttons to that object. Each
 * Fill builds the data; when there is nothing to list it reports through Inform and returns false,
 * otherwise it fills the table and selects the first row. ShowFor runs exec only after a
 * successful Fill.
 */
#include "ui/SiteListDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/Exceptions.h"
#include "foundation/HttpDate.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

// Creates one column per header. The widths set only the leading columns they cover, and the last
// column stretches to fill the rest. Whole rows are selected, one at a time, and cells cannot be
// edited.
QTableWidget* NewGrid(QWidget* parent, const QStringList& headers, const std::vector<int>& widths) {
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    for (std::size_t i = 0; i < widths.size(); ++i)
        grid->setColumnWidth(static_cast<int>(i), widths[i]);
    return grid;
}

// The table takes ownership of each new item. Columns beyond the given cells are left as they are.
void SetRow(QTableWidget& grid, int row, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i)
        grid.setItem(row, static_cast<int>(i),
                     new QTableWidgetItem(QString::fromStdString(cells[i])));
}

QPushButton* AddButton(QBoxLayout& layout, const QString& caption) {
    auto* button = new QPushButton(caption);
    layout.addWidget(button);
    return button;
}

}  // namespace

TInform MessageBoxInform() {
    return [](QWidget* parent, const std::string& text) {
        QMessageBox::information(parent, QStringLiteral("Marlowe Pro"),
                                 QString::fromStdString(text));
    };
}

TQueued::TQueued(QWidget* parent)
    : QDialog(parent),
      grid_(NewGrid(this, {QStringLiteral("Date/Time"), QStringLiteral("Site"),
                           QStringLiteral("Type")},
                    {150, 180, 75})) {
    setWindowTitle(QStringLiteral("Queued Sites"));
    auto* buttons = new QHBoxLayout;
    unqueue_ = AddButton(*buttons, QStringLiteral("&Unqueue"));
    buttons->addStretch();
    QPushButton* close = AddButton(*buttons, QStringLiteral("&Close"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    resize(460, 300);
    connect(unqueue_, &QPushButton::clicked, this, &TQueued::Unqueue);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool TQueued::Fill(TSiteList& sites, TDateTime now) {
    // The queue is rebuilt from the whole site list on each call, and now decides what is due.
    queue_.Rebuild(sites, now);
    if (queue_.Empty()) {
        Inform(parentWidget(), "There are no queued sites");
        return false;
    }
    FillGrid();
    // Selecting row 0 gives Unqueue a current row before the user clicks anything.
    grid_->selectRow(0);
    return true;
}

void TQueued::ShowFor(TSiteList& sites) {
    // The current time is read only here; Fill itself uses whatever time it is given.
    if (Fill(sites, Now())) exec();
}

void TQueued::FillGrid() {
    const auto& items = queue_.Items();
    // An empty queue keeps one blank row.
    grid_->setRowCount(std::max<int>(1, static_cast<int>(items.size())));
    // clearContents empties the cells but keeps the row count, so the rows beyond the items stay
    // blank.
    grid_->clearContents();
    // Each row shows the date and time joined by a space, the site's name and the queue type text.
    for (std::size_t i = 0; i < items.size(); ++i)
        SetRow(*grid_, static_cast<int>(i),
               {ShortDateText(items[i].Time) + " " + LongTimeText(items[i].Time),
                items[i].Site->Name(), QueueTypeText(items[i].Type)});
}

void TQueued::Unqueue() {
    const int row = grid_->currentRow();
    // Rejects both no selection (-1) and the blank row that a refill leaves once the queue is
    // empty.
    if (row < 0 || row >= static_cast<int>(queue_.Items().size())) return;
    queue_.Unqueue(row);
    FillGrid();
    // Keeps the selection at the same index, or moves it to the new last row. For example, with
    // three items, unqueuing row 2 leaves two and selects row 1.
    if (!queue_.Empty())
        grid_->selectRow(std::min(row, static_cast<int>(queue_.Items().size()) - 1));
}

TPausedSites::TPausedSites(QWidget* parent)
    : QDialog(parent),
      grid_(NewGrid(this, {QStringLiteral("Site"), QStringLiteral("State")}, {200, 140})) {
    setWindowTitle(QStringLiteral("Paused Sites"));
    auto* side = new QVBoxLayout;
    // The single-site buttons pass a TPausedEntries member that takes the site Id. The All buttons
    // below pass members with no arguments, and OnAll then closes the dialog.
    connect(AddButton(*side, QStringLiteral("&Remove")), &QPushButton::clicked, this,
            [this] { OnOne(&TPausedEntries::Remove); });
    connect(AddButton(*side, QStringLiteral("&Parse")), &QPushButton::clicked, this,
            [this] { OnOne(&TPausedEntries::Parse); });
    connect(AddButton(*side, QStringLiteral("Re&sume")), &QPushButton::clicked, this,
            [this] { OnOne(&TPausedEntries::Resume); });
    side->addSpacing(12);
    connect(AddButton(*side, QStringLiteral("Remove All")), &QPushButton::clicked, this,
            [this] { OnAll(&TPausedEntries::RemoveAll); });
    connect(AddButton(*side, QStringLiteral("Parse All")), &QPushButton::clicked, this,
            [this] { OnAll(&TPausedEntries::ParseAll); });
    connect(AddButton(*side, QStringLiteral("Resume All")), &QPushButton::clicked, this,
            [this] { OnAll(&TPausedEntries::ResumeAll); });
    side->addStretch();
    connect(AddButton(*side, QStringLiteral("&Close")), &QPushButton::clicked, this,
            &QDialog::accept);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(side);
    resize(480, 300);
}

// Searches every child push button and matches the caption text exactly, including its & marker.
// So "Re&sume" finds the resume button, but "Resume" finds none and throws Exception.
QPushButton& TPausedSites::Button(const QString& caption) {
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->text() == caption) return *button;
    throw Exception("No button \"" + caption.toStdString() + "\"");
}

bool TPausedSites::Fill(TActiveList& paused, TSiteList& sites) {
    // Each Fill replaces the previous entries object. Callbacks is copied at this point, so a
    // later change reaches the entries only at the next Fill.
    entries_ = std::make_unique<TPausedEntries>(paused, sites);
    entries_->Callbacks = Callbacks;
    if (entries_->Rows().empty()) {
        Inform(parentWidget(), "There are no paused sites");
        return false;
    }
    FillGrid();
    grid_->selectRow(0);
    return true;
}

void TPausedSites::ShowFor(TActiveList& paused, TSiteList& sites) {
    if (Fill(paused, sites)) exec();
}

void TPausedSites::FillGrid() {
    // rows_ is a copy taken at refill time, so SelectedId maps a table row to the Id shown in it
    // until the next refill.
    rows_ = entries_->Rows();
    grid_->clearContents();
    // Unlike the queue list, an empty list here leaves a table with zero rows.
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i)
        SetRow(*grid_, static_cast<int>(i), {rows_[i].Name, rows_[i].State});
}

int TPausedSites::SelectedId() const {
    const int row = grid_->currentRow();
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)].Id
                                                            : -1;
}

void TPausedSites::OnOne(void (TPausedEntries::*action)(int)) {
    const int id = SelectedId();
    // entries_ is null until the first Fill.
    if (!entries_ || id < 0) return;
    // The row is read before the action so the selection can return to the same place after the
    // refill.
    const int row = grid_->currentRow();
    ((*entries_).*action)(id);
    FillGrid();
    // When rows remain, the selection goes to the same index or to the new last row.
    if (!rows_.empty()) grid_->selectRow(std::min(row, static_cast<int>(rows_.size()) - 1));
}

void TPausedSites::OnAll(void (TPausedEntries::*action)()) {
    if (!entries_) return;
    ((*entries_).*action)();
    // Any All action closes the dialog, whatever it left in the list.
    accept();
}

}  // namespace quillon
