#pragma once

// TMainForm, the program's main window: the site tree and the group tree on
// the left, the panel with its tool bar on the right, the menus, the tray
// icon, and the start-up, idle and shut-down steps around the site
// controller. What an action does to sites is the controller's; the window
// shows, asks and routes. Main thread only.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainButtons.h"
#include "app/MainLayout.h"
#include "app/NewSiteKind.h"
#include "app/TimerComm.h"

class QAction;
class QKeyEvent;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class QTreeView;

namespace quillon {

class TCommand;
class TGrabberManager;
class TInAppRSS;
class TMainWindowUi;
class TMetaManager;
class TOneInstance;
class TPanelBack;
class TPowerOff;
class TSite;
class TSiteController;
class TSiteTreeModel;
class TTreeNode;
class TV2Status;
struct TDesktopStep;

// The window's actions, named after what they do.
struct TMainActions {
    QAction *AddSite, *AddAdvanced, *AddCopySite, *AddSinglePage, *AddMultiPages, *AddFormFilling,
        *MultiAdd, *NewCategory;
    QAction *Preferences, *Delete, *Go, *ActionStrip, *ActionUpdate, *ActionContinue, *ActionNone;
    QAction *Pause, *PauseAll, *Browse, *Explore, *WhatsNew, *ViewReport, *Exit;
    QAction *Import, *ReParse, *Repair, *OpenSite, *OpenSites;
    QAction *ResumePaused, *Automatic, *ViewPaused, *ViewQueued, *StatusWindow;
    QAction *Options, *Disconnect, *EditUpdates;
    QAction *HelpContents, *Support, *About;
    QAction *Back, *Forward, *PreviousSite, *NextSite, *Stop, *Refresh, *Home, *Print, *Next,
        *Previous;
};

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The controller must have been started; it, the ui, the status window
    // (the controller's engine observer) and powerOff must outlive the window.
    // trayAvailable: whether the desktop shows tray icons.
    TMainWindow(TSiteController& controller, TMainWindowUi& ui, TV2Status& status,
                TPowerOff& powerOff, bool trayAvailable, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // The program's arguments (or a second start's): the first is the start
    // mode ("-hidden" keeps the window hidden, anything else shows it); then
    // "-schedule", "-command TEXT", "-download NAME", "-close" and
    // "-forceclose" in the order given. An option that fails is reported in
    // the status window and the next one is read.
    void HandleCommandLine(const std::vector<std::string>& arguments);
    // A later start's arguments reach the window through instance: it is
    // brought back, handles them as a command line and is shown. The window
    // lets go of instance when it is destroyed.
    void ListenTo(TOneInstance& instance);
    // Restores the saved place and shows the window (the first show builds
    // the panel and starts the timers), with the status window when asked.
    void ShowWindow();
    // Set by the program just before its event loop runs; idle work waits
    // for it.
    void SetRunning();

    // The site wizard is shown modally; tests replace the runner.
    std::function<int(QDialog&)> RunDialog;

    // The node last selected in the visible tree, and the current site (the
    // Sites grid's, else the node's).
    TTreeNode* CurrentNode() const;
    TSite* CurrentSite() const;

    const TMainActions& Actions() const { return actions_; }
    QTreeView& SiteView() const { return *siteView_; }
    QTreeView& GroupView() const { return *groupView_; }
    QTabWidget& TreePages() const { return *treePages_; }
    TSiteTreeModel& SiteModel() const { return *siteModel_; }
    TPanelBack* Panel() const { return panel_; }
    QSystemTrayIcon* Tray() const { return tray_; }
    QMenu& SiteTreeMenu() const { return *siteTreeMenu_; }
    QMenu& GroupTreeMenu() const { return *groupTreeMenu_; }
    QSplitter& Splitter() const { return *splitter_; }

    // State the idle pass and the tray read.
    bool ScheduledStart = false;
    bool ExitRequested = false;

    // The actions, also reached through the menus.
    void SetButtons();
    void AddSite(TTreeNode* category, const std::string& address, TCommand* command,
                 TNewSiteKind kind);
    void SiteProperties(TSite* site);
    void DeleteNode(TTreeNode* node);
    void Download();
    void NewCategory(const std::string& name);
    void SelectNode(TTreeNode* node);

    // Where the window keeps its layout: the data folder's "Globals.dat".
    void SaveLayout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildTrees();
    void BuildTray();
    // The one-time part of the first show; a hidden start runs it without
    // showing, so schedules and app:// commands are served from the tray.
    void Initialise();
    void RunStep(const TDesktopStep& step);
    // Writes or removes the run-at-startup entry as the settings and the
    // soonest scheduled download (0: none) ask; throws on failure.
    void KeepRunAtStartup(TDateTime nextDownload);
    // The action a key pressed in a tree stands for, null for other keys.
    QAction* TreeKeyAction(const QKeyEvent& key) const;
    void ArmIdle();
    void IdlePass();
    void TreeContextMenu(QTreeView& view, const QPoint& at);
    void NodeSelected(QTreeView& view);
    void ClipboardChanged();
    // Runs work, routing an exception as the program routes them.
    void Guarded(const std::function<void()>& work);
    void RegisterCommands();
    void HandleCommand(TCommand& command, std::string& result, bool& handled);
    void OpenWithDesktop(const std::string& path, const std::string& failure);
    void SetSiteAction(int action);
    void Import();
    void ReProcess(bool repair);
    void ShowOptions();
    void EditUpdateGroups();
    void OpenSiteFolder(bool all);
    void ViewPaused();
    void SelectSite(TSite& site);
    bool TrayAvailable() const;
    void ApplyTraySetting();

    TSiteController& controller_;
    TMainWindowUi& ui_;
    TV2Status& status_;
    TPowerOff& powerOff_;
    const bool trayAvailable_;
    const TTimerComm timerComm_;
    TOneInstance* instance_ = nullptr;
    TMainActions actions_{};
    QTabWidget* treePages_ = nullptr;
    QTreeView* siteView_ = nullptr;
    QTreeView* groupView_ = nullptr;
    TSiteTreeModel* siteModel_ = nullptr;
    TSiteTreeModel* groupModel_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    TPanelBack* panel_ = nullptr;
    QMenu* siteTreeMenu_ = nullptr;
    QMenu* groupTreeMenu_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<TMetaManager> metaManager_;
    std::unique_ptr<TGrabberManager> grabber_;
    std::unique_ptr<TInAppRSS> news_;
    TMainLayout layout_;
    QTimer idle_;
    bool windowInitialised_ = false;
    bool firstIdlePending_ = true;
    bool running_ = false;
    bool showing_ = false;
    bool droppedPending_ = false;
    std::string droppedURL_;
    TTreeNode* droppedNode_ = nullptr;
    std::string clipboardURL_;
    int commandHandler_ = 0;
};

}  // namespace quillon
