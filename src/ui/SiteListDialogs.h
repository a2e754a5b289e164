#pragma once

// The two modal lists the main window opens: the queued sites (every site
// with a next scheduled download) and the paused sites. Each tells the user
// through Inform when there is nothing to list, and then shows nothing.

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "app/PausedEntries.h"
#include "app/SiteQueue.h"

class QPushButton;
class QTableWidget;

namespace quillon {

class TActiveList;
class TSiteList;

// Shows an information box; tests read the text instead.
using TInform = std::function<void(QWidget* parent, const std::string& text)>;
TInform MessageBoxInform();

class TQueued : public QDialog {
    Q_OBJECT
public:
    explicit TQueued(QWidget* parent = nullptr);

    TInform Inform = MessageBoxInform();

    // Fills the list from the sites as due at now; false (after telling the
    // user) when no site is queued.
    bool Fill(TSiteList& sites, TDateTime now);
    // Fill, then run modally when something is queued.
    void ShowFor(TSiteList& sites);

    QTableWidget& Grid() { return *grid_; }
    QPushButton& UnqueueButton() { return *unqueue_; }

private:
    void FillGrid();
    void Unqueue();

    TQueue queue_;
    QTableWidget* grid_;
    QPushButton* unqueue_;
};

class TPausedSites : public QDialog {
    Q_OBJECT
public:
    explicit TPausedSites(QWidget* parent = nullptr);

    TInform Inform = MessageBoxInform();
    // Set by the owner before Fill: what removing, resuming and parsing a
    // site means.
    TPausedCallbacks Callbacks;

    // Fills the list; false (after telling the user) when no site is paused.
    bool Fill(TActiveList& paused, TSiteList& sites);
    void ShowFor(TActiveList& paused, TSiteList& sites);

    QTableWidget& Grid() { return *grid_; }
    QPushButton& Button(const QString& caption);

private:
    void FillGrid();
    // The selected row's site Id, -1 when none.
    int SelectedId() const;
    void OnOne(void (TPausedEntries::*action)(int));
    void OnAll(void (TPausedEntries::*action)());

    std::unique_ptr<TPausedEntries> entries_;
    std::vector<TPausedRow> rows_;
    QTableWidget* grid_;
};

}  // namespace quillon
