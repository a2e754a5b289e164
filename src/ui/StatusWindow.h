#pragma once

// TV2Status, "Download Status": what the download engine is doing (its
// connections, the shown site, the parse queue) and two dated message lists,
// the errors and the automatic-mode log, kept in "Errors.txt" and
// "AutoLog.txt" of the data folder.
//
// The window is the engine's observer. The engine's calls only record the
// figures; the widgets take them over from a short single-shot timer, so a
// busy download repaints the window a few times a second at most and never
// waits for it. Main thread only.

#include <QSize>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/DatedList.h"
#include "engine/DLEngine.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace quillon {

class TV2Status : public QWidget, public TEngineObserver {
    Q_OBJECT
public:
    enum TTab { tbThreads, tbSites, tbParsing, tbErrors, tbAutoLog };

    // The lists live in dataFolder (ending with "/"); clock dates their lines.
    explicit TV2Status(const std::string& dataFolder, TDatedList::TClock clock = {},
                       QWidget* parent = nullptr);

    // The engine whose figures are shown and whose pause operations, pool
    // size and shown site the controls change (nullptr: none).
    void AttachEngine(TDLEngine* engine);

    // Told whenever the window is shown or hidden.
    std::function<void()> OnShowHide;
    // Whether the main window is on screen; the window only shows itself then.
    std::function<bool()> MainWindowVisible = [] { return true; };

    void AddError(const std::string& text);
    void AddLogLine(const std::string& text);
    // Idle: hides the window unless there are errors. Not idle: shows it.
    void SetIdle(bool idle);
    // Reads both files and shows the window when either had lines.
    void LoadLists();

    // "Details >>" / "Expand": between the size at creation and a larger one.
    void ToggleDetails();
    bool Expanded() const { return expanded_; }

    // TEngineObserver
    void ConnectionRowChanged(int connection, const TConnectionRow& row) override;
    void ConnectionCountChanged(int count) override;
    void TotalsChanged(const std::string& bytesReceived, const std::string& files,
                       const std::string& toDo) override;
    void ShownSiteChanged(const std::vector<TConnectionRow>& rows,
                          const std::string& bytesReceived, const std::string& files,
                          const std::string& toDo, int priority) override;
    void ParseQueueChanged(int count, const std::string& siteName, int percent) override;
    void SiteNamesChanged(const std::vector<std::string>& names, int shown) override;

    // The controls, for the tests and screenshots.
    QTabWidget& Tabs() { return *tabs_; }
    QTableWidget& ThreadsGrid() { return *threadsGrid_; }
    QTableWidget& SiteGrid() { return *siteGrid_; }
    QSpinBox& Threads() { return *threads_; }
    QComboBox& SiteCombo() { return *siteCombo_; }
    // Bytes received, files, to-do: of all sites, and of the shown site.
    const std::array<QLabel*, 3>& TotalLabels() const { return totals_; }
    const std::array<QLabel*, 3>& SiteLabels() const { return siteTotals_; }
    QLabel& ParseCount() { return *parseCount_; }
    QLabel& ParseSite() { return *parseSite_; }
    QProgressBar& ParseProgress() { return *parseProgress_; }
    const TDatedList& Errors() const { return errors_; }
    const TDatedList& Log() const { return log_; }
    QSize CreatedSize() const { return createdSize_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What the engine last reported, waiting for the next refresh.
    struct TFigures {
        std::vector<TConnectionRow> Rows;
        int Count = 0;
        std::array<std::string, 3> Totals;
        std::vector<TConnectionRow> ShownRows;
        std::array<std::string, 3> ShownTotals;
        int ParseCount = 0;
        std::string ParseSite = "[Idle]";
        int ParsePercent = 0;
        std::vector<std::string> SiteNames;
        int ShownSite = -1;
    };

    QWidget* NewThreadsTab();
    QWidget* NewSitesTab();
    QWidget* NewParsingTab();
    QWidget* NewListTab(QPlainTextEdit*& view, const QString& clearCaption,
                        const std::function<void()>& clear);
    QPushButton* NewDetailsButton(const QString& caption);
    // The two pause buttons, calling these engine operations, and Details.
    QHBoxLayout* NewPauseRow(void (TDLEngine::*quickPause)(), void (TDLEngine::*pauseAndParse)());
    void Changed();
    void Refresh();
    void AddLine(TDatedList& list, TTab tab, const std::string& text);
    void ShowLists();
    void SaveLists() const;
    void ClearList(TDatedList& list, const TDatedList& other);
    void ShowIfMainVisible();

    TDatedList errors_;
    TDatedList log_;
    TDLEngine* engine_ = nullptr;
    TFigures figures_;
    QTimer refresh_;
    bool idle_ = true;
    bool expanded_ = false;
    bool placed_ = false;
    QSize createdSize_;

    QTabWidget* tabs_;
    QSpinBox* threads_ = nullptr;
    QTableWidget* threadsGrid_ = nullptr;
    QTableWidget* siteGrid_ = nullptr;
    QComboBox* siteCombo_ = nullptr;
    std::array<QLabel*, 3> totals_{};
    std::array<QLabel*, 3> siteTotals_{};
    QLabel* parseCount_ = nullptr;
    QLabel* parseSite_ = nullptr;
    QProgressBar* parseProgress_ = nullptr;
    QPlainTextEdit* errorView_ = nullptr;
    QPlainTextEdit* logView_ = nullptr;
    std::vector<QPushButton*> detailsButtons_;  // "Details >>" twice, "Expand" twice
};

}  // namespace quillon
