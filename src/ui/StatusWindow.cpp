/*
 * Runs a floating download status window with tabs for threads, the shown site, parsing, errors
 * and the automatic log. The engine's report methods only store their figures in figures_ and
 * start a single-shot timer. Refresh then copies the latest figures into the widgets, so a burst
 * of reports costs one update per interval. The pause and thread-count controls act on the engine
 * given to AttachEngine and do nothing before that. The error and log lists are dated lists saved
 * to files in the data folder; adding a line shows and saves them, and idleness or clearing can
 * hide the window again.
 */
#include "ui/StatusWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace quillon {
namespace {

// How long engine reports gather before the widgets show them.
constexpr int kRefreshMs = 250;
// Lower bound for the expanded size, before ToggleDetails adds its extra room.
const QSize kExpandedSize(500, 310);

// widths covers the leading columns; the last column stretches, so its width may be left out.
QTableWidget* NewConnectionGrid(QWidget* parent, const QStringList& headers,
                                const std::vector<int>& widths) {
    auto* grid = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    grid->setHorizontalHeaderLabels(headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    for (std::size_t i = 0; i < widths.size(); ++i)
        grid->setColumnWidth(static_cast<int>(i), widths[i]);
    return grid;
}

void SetCell(QTableWidget& grid, int row, int column, const std::string& text) {
    const QString value = QString::fromStdString(text);
    // Text is written only when it differs, and an item is created only where none exists, so
    // unchanged cells are left alone on each refresh.
    if (QTableWidgetItem* item = grid.item(row, column)) {
        if (item->text() != value) item->setText(value);
    } else {
        grid.setItem(row, column, new QTableWidgetItem(value));
    }
}

// Rows of connections; withSite: the first column names the site.
void FillConnectionGrid(QTableWidget& grid, const std::vector<TConnectionRow>& rows,
                        bool withSite) {
    // Setting the row count first adds or drops rows to match, so leftover rows from a longer
    // earlier list go away.
    grid.setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        int column = 0;
        // With withSite set, the remaining cells shift one column right.
        if (withSite) SetCell(grid, row, column++, rows[i].Site);
        SetCell(grid, row, column++, rows[i].Attempt);
        SetCell(grid, row, column++, rows[i].Percent);
        SetCell(grid, row, column, rows[i].File);
    }
}

// "Bytes received:", "Files:", "ToDo:" with their value labels.
QHBoxLayout* NewFigureRow(std::array<QLabel*, 3>& values) {
    auto* row = new QHBoxLayout;
    // values needs one slot per caption; the byte-count label gets 90 pixels and the others 50.
    const char* captions[] = {"Bytes received:", "Files:", "ToDo:"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        row->addWidget(new QLabel(QString::fromLatin1(captions[i])));
        values[i] = new QLabel(QStringLiteral("0"));
        values[i]->setMinimumWidth(i == 0 ? 90 : 50);
        values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(values[i]);
    }
    row->addStretch();
    return row;
}

void SetLabels(const std::array<QLabel*, 3>& labels, const std::array<std::string, 3>& texts) {
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i]->setText(QString::fromStdString(texts[i].empty() ? "0" : texts[i]));
}

}  // namespace

// The list file names are joined by plain concatenation, so dataFolder must already end with a
// separator.
TV2Status::TV2Status(const std::string& dataFolder, TDatedList::TClock clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      errors_(dataFolder + "Errors.txt", clock),
      log_(dataFolder + "AutoLog.txt", clock),
      tabs_(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("Download Status"));
    // Tabs are later selected by TTab values, so the order of these tabs is the order those values
    // must follow.
    tabs_->addTab(NewThreadsTab(), QStringLiteral("Threads"));
    tabs_->addTab(NewSitesTab(), QStringLiteral("Sites"));
    tabs_->addTab(NewParsingTab(), QStringLiteral("Parsing"));
    // Each clear action passes the other list so ClearList can tell whether anything is left to
    // show.
    tabs_->addTab(NewListTab(errorView_, QStringLiteral("Clear errors"),
                             [this] { ClearList(errors_, log_); }),
                  QStringLiteral("Errors"));
    tabs_->addTab(NewListTab(logView_, QStringLiteral("Clear log"),
                             [this] { ClearList(log_, errors_); }),
                  QStringLiteral("AutoLog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(tabs_);

    refresh_.setSingleShot(true);
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &TV2Status::Refresh);

    // The natural size becomes both the minimum and the collapsed size that ToggleDetails returns
    // to.
    adjustSize();
    createdSize_ = size();
    setMinimumSize(createdSize_);
}

QHBoxLayout* TV2Status::NewPauseRow(void (TDLEngine::*quickPause)(),
                                    void (TDLEngine::*pauseAndParse)()) {
    auto* row = new QHBoxLayout;
    // Each button calls the given engine member through the pointer, so the Threads and Sites tabs
    // share this row with different pause targets.
    for (const auto& [caption, pause] :
         {std::pair{QStringLiteral("Quick Pause"), quickPause},
          std::pair{QStringLiteral("Pause && Parse"), pauseAndParse}}) {
        auto* button = new QPushButton(caption);
        connect(button, &QPushButton::clicked, this, [this, pause = pause] {
            if (engine_) (engine_->*pause)();
        });
        row->addWidget(button);
    }
    row->addStretch();
    row->addWidget(NewDetailsButton(QStringLiteral("Details >>")));
    return row;
}

QWidget* TV2Status::NewThreadsTab() {
    auto* tab = new QWidget;
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Threads:")));
    threads_ = new QSpinBox;
    // Refresh writes the engine's count here with signals blocked, so that count is not sent back
    // to the engine.
    threads_->setRange(1, 40);
    top->addWidget(threads_);
    top->addSpacing(12);
    top->addLayout(NewFigureRow(totals_), 1);
    QHBoxLayout* buttons = NewPauseRow(&TDLEngine::PauseAll, &TDLEngine::PauseAndParseAll);
    // Site, Attempt and % get fixed widths; File takes the rest.
    threadsGrid_ = NewConnectionGrid(
        tab, {QStringLiteral("Site"), QStringLiteral("Attempt"), QStringLiteral("%"),
              QStringLiteral("File")},
        {100, 55, 40});
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(threadsGrid_, 1);

    connect(threads_, &QSpinBox::valueChanged, this, [this](int count) {
        if (engine_) engine_->SetConnectionCount(count);
    });
    return tab;
}

QWidget* TV2Status::NewSitesTab() {
    auto* tab = new QWidget;
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Site:")));
    siteCombo_ = new QComboBox;
    siteCombo_->setMinimumContentsLength(16);
    siteCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    top->addWidget(siteCombo_, 1);
    QHBoxLayout* buttons = NewPauseRow(&TDLEngine::PauseShown, &TDLEngine::PauseAndParseShown);
    siteGrid_ = NewConnectionGrid(
        tab, {QStringLiteral("Attempt"), QStringLiteral("%"), QStringLiteral("File")}, {55, 40});
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    layout->addLayout(NewFigureRow(siteTotals_));
    layout->addLayout(buttons);
    layout->addWidget(siteGrid_, 1);

    // activated fires only for user choices, so the index that Refresh sets does not ask the
    // engine to switch sites.
    connect(siteCombo_, &QComboBox::activated, this, [this](int index) {
        if (engine_) engine_->ShowSiteNamed(siteCombo_->itemText(index).toStdString());
    });
    return tab;
}

QWidget* TV2Status::NewParsingTab() {
    auto* tab = new QWidget;
    parseCount_ = new QLabel(QStringLiteral("0"));
    parseSite_ = new QLabel(QStringLiteral("[Idle]"));
    parseProgress_ = new QProgressBar;
    parseProgress_->setRange(0, 100);
    parseProgress_->setValue(0);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Sites queued:"), parseCount_);
    form->addRow(QStringLiteral("Current site:"), parseSite_);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(parseProgress_);
    layout->addStretch();
    return tab;
}

// view is an out parameter that receives the tab's text box, so the caller's member points at it
// afterwards.
QWidget* TV2Status::NewListTab(QPlainTextEdit*& view, const QString& clearCaption,
                               const std::function<void()>& clear) {
    auto* tab = new QWidget;
    view = new QPlainTextEdit;
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NewDetailsButton(QStringLiteral("Expand")));
    auto* clearButton = new QPushButton(clearCaption);
    buttons->addWidget(clearButton);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(view, 1);
    layout->addLayout(buttons);
    connect(clearButton, &QPushButton::clicked, this, clear);
    return tab;
}

QPushButton* TV2Status::NewDetailsButton(const QString& caption) {
    auto* button = new QPushButton(caption);
    // Each details button is recorded so ToggleDetails can relabel all of them together.
    detailsButtons_.push_back(button);
    connect(button, &QPushButton::clicked, this, &TV2Status::ToggleDetails);
    return button;
}

void TV2Status::AttachEngine(TDLEngine* engine) { engine_ = engine; }

void TV2Status::ToggleDetails() {
    // The state is read from the first recorded button: a label starting with '<' means expanded
    // now, so this collapses. detailsButtons_ must not be empty.
    expanded_ = !detailsButtons_.front()->text().startsWith(QLatin1Char('<'));
    for (QPushButton* button : detailsButtons_) {
        // Buttons whose label contains Details swap their arrows; the list tabs' buttons switch
        // between Expand and Collapse.
        const bool details = button->text().contains(QStringLiteral("Details"));
        button->setText(details ? (expanded_ ? QStringLiteral("<< Details")
                                             : QStringLiteral("Details >>"))
                                : (expanded_ ? QStringLiteral("Collapse")
                                             : QStringLiteral("Expand")));
    }
    // The expanded size is the created size raised to at least 500 by 310, then made 200 wider and
    // 160 taller; e.g. created 420 by 300 becomes 500 by 310, then 700 by 470.
    resize(expanded_ ? createdSize_.expandedTo(kExpandedSize).grownBy({0, 0, 200, 160})
                     : createdSize_);
}

void TV2Status::ConnectionRowChanged(int connection, const TConnectionRow& row) {
    // Negative connection numbers are ignored.
    if (connection < 0) return;
    const auto index = static_cast<std::size_t>(connection);
    // Rows grows to reach the index, with default rows filling any gap; e.g. a first report for
    // connection 3 makes four rows.
    if (figures_.Rows.size() <= index) figures_.Rows.resize(index + 1);
    figures_.Rows[index] = row;
    Changed();
}

void TV2Status::ConnectionCountChanged(int count) {
    figures_.Count = count;
    Changed();
}

void TV2Status::TotalsChanged(const std::string& bytesReceived, const std::string& files,
                              const std::string& toDo) {
    figures_.Totals = {bytesReceived, files, toDo};
    Changed();
}

void TV2Status::ShownSiteChanged(const std::vector<TConnectionRow>& rows,
                                 const std::string& bytesReceived, const std::string& files,
                                 const std::string& toDo, int) {
    figures_.ShownRows = rows;
    figures_.ShownTotals = {bytesReceived, files, toDo};
    Changed();
}

void TV2Status::ParseQueueChanged(int count, const std::string& siteName, int percent) {
    figures_.ParseCount = count;
    figures_.ParseSite = siteName;
    figures_.ParsePercent = percent;
    Changed();
}

void TV2Status::SiteNamesChanged(const std::vector<std::string>& names, int shown) {
    figures_.SiteNames = names;
    figures_.ShownSite = shown;
    Changed();
}

void TV2Status::Changed() {
    // Starting only when inactive keeps the first report's deadline, so further reports cannot
    // push the refresh back.
    if (!refresh_.isActive()) refresh_.start();
}

void TV2Status::Refresh() {
    // Rows beyond the pool's size belong to connections that were removed.
    std::vector<TConnectionRow> rows = figures_.Rows;
    // Rows are cut or padded to the current count, with idle rows for connections not yet
    // reported; e.g. three stored rows and a count of five give two idle rows, and a count of two
    // drops the third. A negative count shows no rows.
    rows.resize(static_cast<std::size_t>(std::max(figures_.Count, 0)),
                TConnectionRow{"[Idle]", "", "", ""});
    FillConnectionGrid(*threadsGrid_, rows, true);
    FillConnectionGrid(*siteGrid_, figures_.ShownRows, false);
    // A count of 0 or less leaves the spin box alone, since its range starts at 1.
    if (figures_.Count > 0 && threads_->value() != figures_.Count) {
        const QSignalBlocker quiet(threads_);
        threads_->setValue(figures_.Count);
    }
    SetLabels(totals_, figures_.Totals);
    SetLabels(siteTotals_, figures_.ShownTotals);
    {
        // Blocked so that refilling and reselecting the list sends nothing while it is changed.
        const QSignalBlocker quiet(siteCombo_);
        QStringList names;
        for (const std::string& name : figures_.SiteNames) names << QString::fromStdString(name);
        QStringList current;
        for (int i = 0; i < siteCombo_->count(); ++i) current << siteCombo_->itemText(i);
        // The list is refilled only when the names differ from those shown.
        if (current != names) {
            siteCombo_->clear();
            siteCombo_->addItems(names);
        }
        siteCombo_->setCurrentIndex(figures_.ShownSite);
    }
    parseCount_->setText(QString::number(figures_.ParseCount));
    parseSite_->setText(QString::fromStdString(figures_.ParseSite));
    parseProgress_->setValue(figures_.ParsePercent);
}

void TV2Status::AddError(const std::string& text) { AddLine(errors_, tbErrors, text); }

void TV2Status::AddLogLine(const std::string& text) { AddLine(log_, tbAutoLog, text); }

void TV2Status::AddLine(TDatedList& list, TTab tab, const std::string& text) {
    // The line is added, both views are redrawn and saved, and the window is marked busy, which
    // shows it if the main window is visible.
    list.Add(text);
    ShowLists();
    SaveLists();
    SetIdle(false);
    // After showing, which starts on the first tab.
    tabs_->setCurrentIndex(tab);
}

void TV2Status::ShowLists() {
    // Each view is refilled from its whole list and scrolled to the last line.
    const auto fill = [](QPlainTextEdit& view, const TDatedList& list) {
        QStringList lines;
        for (const std::string& line : list.Lines()) lines << QString::fromStdString(line);
        view.setPlainText(lines.join(QLatin1Char('\n')));
        view.moveCursor(QTextCursor::End);
    };
    fill(*errorView_, errors_);
    fill(*logView_, log_);
}

void TV2Status::SaveLists() const {
    errors_.Save();
    log_.Save();
}

void TV2Status::ClearList(TDatedList& list, const TDatedList& other) {
    list.Clear();
    ShowLists();
    SaveLists();
    // The window hides only when idle and the other list is empty too, since the cleared list now
    // is.
    if (idle_ && other.Empty()) hide();
}

void TV2Status::SetIdle(bool idle) {
    idle_ = idle;
    if (idle) {
        // Errors keep the window open on going idle; log lines alone do not.
        if (errors_.Empty()) hide();
    } else {
        ShowIfMainVisible();
    }
}

void TV2Status::LoadLists() {
    errors_.Load();
    log_.Load();
    ShowLists();
    // With both lists empty the window is left as it is. Otherwise it opens on Errors when there
    // are errors, else on AutoLog.
    if (errors_.Empty() && log_.Empty()) return;
    ShowIfMainVisible();
    tabs_->setCurrentIndex(errors_.Empty() ? tbAutoLog : tbErrors);
}

void TV2Status::ShowIfMainVisible() {
    // MainWindowVisible is optional; without it this never shows the window.
    if (MainWindowVisible && MainWindowVisible()) show();
}

void TV2Status::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred on its screen only the first time it is shown; later shows keep the position it had.
    if (!placed_) {
        placed_ = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // Each show starts on the Threads tab, so callers that want another tab set it after showing.
    tabs_->setCurrentIndex(tbThreads);
    // OnShowHide is optional and is called on both showing and hiding.
    if (OnShowHide) OnShowHide();
}

void TV2Status::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (OnShowHide) OnShowHide();
}

}  // namespace quillon
