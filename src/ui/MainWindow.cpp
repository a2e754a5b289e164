/*
 * Builds and runs the main window: a pair of tabbed site trees beside a page panel with a toolbar,
 * plus an optional tray icon. The constructor wires callbacks between the site controller, the UI
 * helper, the status window and the panel, then reads the saved layout. Most start-up work waits
 * for Initialise, which runs on the first show or on a hidden command line. Drops, clipboard
 * changes and controller events only set member flags and arm a zero-interval timer. IdlePass then
 * acts on those flags once the window is initialised and SetRunning has been called.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "app/DesktopCommandLine.h"
#include "app/GrabberManager.h"
#include "app/MetaManager.h"
#include "app/OneInstance.h"
#include "app/PowerOff.h"
#include "app/SiteController.h"
#include "app/TreeRules.h"
#include "foundation/Commands.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"
#include "news/InAppRSS.h"
#include "sitemodel/Site.h"
#include "ui/ClipboardAddressSource.h"
#include "ui/Icons.h"
#include "ui/MainWindowUi.h"
#include "ui/PanelBack.h"
#include "ui/SiteTreeModel.h"
#include "ui/StatusWindow.h"
#include "ui/UltimateGrid.h"

namespace quillon {
namespace {

// Sends one line to the program's event log; start-up and shutdown steps are traced through it.
void Log(const std::string& text) {
    TLog::EventLog().Write(text);
}

// Settings file in the data folder that holds the window layout; the constructor reads it and
// SaveLayout rewrites it.
std::string GlobalsFile() {
    return ProgramFolders().DataFolder + "Globals.dat";
}

}  // namespace

// The controller, UI helper, status window and power-off helper are held by reference and not
// owned. They must outlive the window, because the destructor clears callbacks on them.
TMainWindow::TMainWindow(TSiteController& controller, TMainWindowUi& ui, TV2Status& status,
                         TPowerOff& powerOff, bool trayAvailable, QWidget* parent)
    : QMainWindow(parent),
      controller_(controller),
      ui_(ui),
      status_(status),
      powerOff_(powerOff),
      trayAvailable_(trayAvailable),
      timerComm_(QCoreApplication::applicationFilePath().toStdString()) {
    // By default RunDialog runs the dialog modally through exec and returns its result code.
    RunDialog = [](QDialog& dialog) { return dialog.exec(); };
    setWindowTitle(QStringLiteral("Marlowe Pro"));
    setAcceptDrops(true);
    ui_.SetParent(this);
    ui_.SetStatusWindow(&status_);
    // Unattended reads the controller's automatic mode at each call instead of copying it now, so
    // later mode changes are seen.
    ui_.Unattended = [this] { return controller_.AutomaticMode; };
    status_.MainWindowVisible = [this] { return isVisible(); };

    BuildActions();
    BuildTrees();
    // Expands the first top-level site node. Initialise does this again and also selects that
    // node.
    if (TTreeNode* first = controller_.Sites().SiteTree().First())
        siteView_->expand(siteModel_->IndexOf(first));

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    toolBar_ = new QToolBar(QStringLiteral("Tool bar"), right);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(QSize(22, 22));
    for (QAction* action :
         {actions_.Back, actions_.Forward, actions_.PreviousSite, actions_.NextSite, actions_.Stop,
          actions_.Refresh, actions_.Home, actions_.Print})
        toolBar_->addAction(action);
    toolBar_->addSeparator();
    toolBar_->addAction(actions_.AddSite);
    toolBar_->addAction(actions_.Preferences);
    toolBar_->addAction(actions_.Go);
    toolBar_->addSeparator();
    toolBar_->addAction(actions_.HelpContents);
    rightLayout->addWidget(toolBar_);

    // The host is a set of callbacks through which the panel asks the window for pages, selection
    // and state. GeneratePage and PrepareStartPage return empty strings until Initialise creates
    // metaManager_.
    TPanelHost host;
    host.GeneratePage = [this](const std::string& page, const TPageParameters& parameters) {
        return metaManager_ ? metaManager_->GeneratePage(page, parameters) : std::string();
    };
    host.PrepareStartPage = [this] {
        return metaManager_ ? metaManager_->PrepareStartPage() : std::string();
    };
    host.PageBaseUrl = [] { return "file://" + ProgramFolders().PageFolder; };
    host.SiteChosen = [this](TSite& site) { SelectSite(site); };
    host.SelectNode = [this](TTreeNode& node) { SelectNode(&node); };
    host.AfterPageChange = [this] { SetButtons(); };
    host.CurrentNode = [this] { return CurrentNode(); };
    host.IsSiteActive = [this](const TSite& site) {
        // IsActive takes a non-const site while the host callback receives a const one, hence the
        // cast.
        return controller_.IsActive(const_cast<TSite&>(site));
    };
    panel_ = new TPanelBack(controller_.Sites(), &controller_.History(), host, right);
    // The panel receives the same QAction objects that sit on the toolbar, so any enabled state it
    // sets shows wherever those actions appear.
    panel_->SetActions({actions_.Back, actions_.Forward, actions_.Stop, actions_.Refresh,
                        actions_.Home, actions_.Print, actions_.Next, actions_.Previous,
                        actions_.NextSite, actions_.PreviousSite});
    rightLayout->addWidget(panel_, 1);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->addWidget(treePages_);
    splitter_->addWidget(right);
    splitter_->setChildrenCollapsible(false);
    // Only the right pane has a stretch factor, so resizing the window widens the panel while the
    // tree keeps its width. Because children cannot collapse, the tree never drops to zero width.
    splitter_->setStretchFactor(1, 1);
    treePages_->setMinimumWidth(kMinTreeWidth);
    setCentralWidget(splitter_);
    BuildMenus();

    bool treeWidthStored = false;
    // If there is no settings file, the default layout_ is kept. A read error is reported, and
    // construction continues with whatever layout_ already held.
    try {
        if (QFileInfo::exists(QString::fromStdString(GlobalsFile()))) {
            const TIniFile ini = TIniFile::Load(GlobalsFile());
            layout_ = ReadMainLayout(ini);
            treeWidthStored = ini.Read("AppData", "SiteTreeWidth").has_value();
        }
    } catch (const std::exception& error) {
        ui_.ShowError(std::string("Error reading application settings: ") + error.what());
    }
    // The first width suits a small font of about five pixels a character;
    // wider fonts widen it alike, so that site names are not cut short.
    if (!treeWidthStored)
        layout_.TreeWidth = static_cast<int>(
            layout_.TreeWidth * std::max(1.0, fontMetrics().averageCharWidth() / 5.0) + 0.5);
    // Example of the scaling: a default width of 200 with an 8-pixel average character gives 200 ×
    // 1.6 + 0.5 = 320.5, truncated to 320. Fonts narrower than 5 pixels leave it at 200. The 1000
    // only seeds the ratio between the two panes.
    splitter_->setSizes({layout_.TreeWidth, 1000});

    BuildTray();
    // With tray mode on, the program registers itself to run at startup. A failure is shown but
    // does not stop construction.
    if (Settings().ShowInTray) {
        try {
            timerComm_.RegisterRunAtStartup();
            Log("Set LoadAtStartup");
        } catch (const std::exception& error) {
            ui_.ShowError(error.what());
        }
    }
    // After each schedule check the controller passes the next download time. Errors go to the
    // error list rather than to a dialog.
    controller_.OnScheduleChecked = [this](TDateTime nextDownload) {
        try {
            KeepRunAtStartup(nextDownload);
        } catch (const std::exception& error) {
            ui_.ErrorListMessage(std::string("Error setting timer: ") + error.what());
        }
    };
    // When a site finishes, the panel updates it; the second argument says whether the welcome
    // page is showing. Buttons are then recalculated, and an idle pass is queued so pending close
    // or shutdown requests are handled.
    controller_.OnSiteOutcome = [this](TSite& site, TEndStatus, const TSiteOutcome&) {
        panel_->SiteFinished(site, panel_->CurrentKind() == pkWelcome);
        SetButtons();
        ArmIdle();
    };
    controller_.OnIdle = [this] {
        SetButtons();
        ArmIdle();
    };
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &TMainWindow::ClipboardChanged);
    // A zero-interval single-shot timer fires once the event loop is free. This lets IdlePass run
    // after the current event has finished.
    idle_.setSingleShot(true);
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, &TMainWindow::IdlePass);
    SetButtons();
}

// Callbacks on the controller, the single-instance channel and the command manager are cleared
// first, so nothing calls back into the half-destroyed window while layout and sites are saved.
// The status window gets a constant-false visibility query and no show/hide hook, because the
// shown code does not tie its lifetime to this window.
TMainWindow::~TMainWindow() {
    Log("Starting FormDestroy");
    ui_.Ending = true;
    controller_.StopTimer();
    controller_.OnSiteOutcome = nullptr;
    controller_.OnIdle = nullptr;
    controller_.OnScheduleChecked = nullptr;
    if (instance_) instance_->OnInstanceStarted = nullptr;
    if (commandHandler_) CommandManager().RemoveHandler(commandHandler_);
    SaveLayout();
    controller_.SaveSitesFile();
    ui_.SetStatusWindow(nullptr);
    ui_.SetParent(nullptr);
    status_.MainWindowVisible = [] { return false; };
    status_.OnShowHide = nullptr;
    Log("Ending FormDestroy");
}

// Creates two views over the same site collection, each owning its own model. The site tree can be
// edited with the edit key or by clicking a selected item; the group tree cannot be edited.
void TMainWindow::BuildTrees() {
    treePages_ = new QTabWidget;
    auto newView = [this](bool groupTree) {
        auto* view = new QTreeView;
        auto* model = new TSiteTreeModel(controller_.Sites(), groupTree, view);
        view->setModel(model);
        view->setHeaderHidden(true);
        view->setIndentation(19);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->setDragDropMode(QAbstractItemView::DragDrop);
        view->setDefaultDropAction(Qt::MoveAction);
        view->setDropIndicatorShown(true);
        // Key presses in each view go through eventFilter, which maps them to actions.
        view->installEventFilter(this);
        view->setAutoScroll(true);
        view->setAutoScrollMargin(30);
        view->setEditTriggers(groupTree ? QAbstractItemView::NoEditTriggers
                                        : QAbstractItemView::EditKeyPressed |
                                              QAbstractItemView::SelectedClicked);
        model->ShowError = [this](const std::string& text) { ui_.ShowError(text); };
        model->Changed = [this] {
            controller_.SaveSitesFile();
            SetButtons();
        };
        // A drop onto a node only stores the node and the address. The site is added later in
        // IdlePass, outside the drag-and-drop call.
        model->AddressDropped = [this](TTreeNode* node, const std::string& address) {
            droppedNode_ = node;
            droppedURL_ = address;
            droppedPending_ = true;
            ArmIdle();
        };
        // Each expand or collapse is copied into the model, so it keeps each node's expanded flag.
        connect(view, &QTreeView::expanded, model,
                [model](const QModelIndex& index) { model->SetExpanded(index, true); });
        connect(view, &QTreeView::collapsed, model,
                [model](const QModelIndex& index) { model->SetExpanded(index, false); });
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, view] { NodeSelected(*view); });
        connect(view, &QTreeView::customContextMenuRequested, this,
                [this, view](const QPoint& at) { TreeContextMenu(*view, at); });
        // Double-clicking a site node acts like Browse; double-clicks on other node kinds do
        // nothing here.
        connect(view, &QTreeView::doubleClicked, this, [this, model](const QModelIndex& index) {
            const TTreeNode* node = model->NodeOf(index);
            if (node && node->Kind() == nkSite) actions_.Browse->trigger();
        });
        return std::make_pair(view, model);
    };
    // The site tree is tab 0 and the group tree is tab 1; CurrentNode relies on this order.
    std::tie(siteView_, siteModel_) = newView(false);
    std::tie(groupView_, groupModel_) = newView(true);
    treePages_->addTab(siteView_, QStringLiteral("Sites"));
    treePages_->addTab(groupView_, QStringLiteral("Groups"));
    // Switching tabs changes which node is current, so button states are recalculated.
    connect(treePages_, &QTabWidget::currentChanged, this, [this] { SetButtons(); });
}

// When no tray is available, tray_ stays null and closeEvent always closes for real. If the window
// has no icon, a theme icon is used instead.
void TMainWindow::BuildTray() {
    if (!TrayAvailable()) return;
    tray_ = new QSystemTrayIcon(
        windowIcon().isNull() ? ThemeIcon(QStringLiteral("folder-remote")) : windowIcon(), this);
    tray_->setToolTip(QStringLiteral("Marlowe offline browser."));
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Show Marlowe"), this, &TMainWindow::ShowWindow);
    // Turning the setting off means the next window close exits instead of hiding to the tray.
    menu->addAction(QStringLiteral("Close tray icon"), this, [this] {
        Settings().ShowInTray = false;
        tray_->hide();
    });
    // ExitRequested is set before close, so closeEvent accepts the event instead of hiding to the
    // tray.
    menu->addAction(QStringLiteral("Exit Marlowe"), this, [this] {
        ExitRequested = true;
        close();
    });
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) ShowWindow();
            });
    ApplyTraySetting();
}

bool TMainWindow::TrayAvailable() const {
    return trayAvailable_;
}

void TMainWindow::ApplyTraySetting() {
    if (tray_) tray_->setVisible(Settings().ShowInTray);
}

// ---- start-up, idle, command line ----

void TMainWindow::HandleCommandLine(const std::vector<std::string>& arguments) {
    // A visible launch shows the window, whose showEvent runs Initialise; a hidden launch
    // initialises without showing. Steps run in order, and a failing step is reported on the
    // status line while the rest still run. The final ArmIdle makes IdlePass act on any close
    // request a step has set.
    const TDesktopCommandLine line = ParseDesktopCommandLine(arguments);
    if (!line.Hidden)
        ShowWindow();
    else if (!windowInitialised_)
        Initialise();
    for (const TDesktopStep& step : line.Steps) {
        try {
            RunStep(step);
        } catch (const std::exception& error) {
            ui_.StatusMessage(std::string("Error: ") + error.what());
        }
    }
    ArmIdle();
}

// Schedule marks a scheduled, automatic run, which the first idle pass reports. Close sets the
// controller flag that IdlePass handles. ForceClose only sets ExitRequested, so a later close
// skips the tray. Error throws the step's text, which HandleCommandLine catches.
void TMainWindow::RunStep(const TDesktopStep& step) {
    switch (step.Option) {
        case TDesktopOption::Schedule:
            ScheduledStart = true;
            controller_.AutomaticMode = true;
            controller_.ScheduledRun = true;
            break;
        case TDesktopOption::Command:
            CommandManager().Execute(step.Value);
            break;
        case TDesktopOption::Download:
            controller_.DownloadByName(step.Value);
            break;
        case TDesktopOption::Close:
            controller_.CloseRequested = true;
            break;
        case TDesktopOption::ForceClose:
            ExitRequested = true;
            break;
        case TDesktopOption::Error:
            throw Exception(step.Value);
    }
}

// When another instance starts, its arguments are handled here. The window is then shown even if
// those arguments asked for a hidden start.
void TMainWindow::ListenTo(TOneInstance& instance) {
    instance_ = &instance;
    instance.OnInstanceStarted = [this](const TInstanceArguments& arguments) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        HandleCommandLine(arguments);
        ShowWindow();
    };
}

// Startup registration depends on the tray setting, the automatic schedule start and the next
// download time, combined by RunAtStartupWanted.
void TMainWindow::KeepRunAtStartup(TDateTime nextDownload) {
    const TSettings& settings = Settings();
    timerComm_.KeepRunAtStartup(
        RunAtStartupWanted(settings.ShowInTray, settings.SchStartAutomatic, nextDownload));
}

// While showing_ is set, selection changes caused by showing do not load panel pages. A stored
// width restores the saved geometry; otherwise a window not yet visible gets 1180 × 760. The
// status window comes back if its check mark is on.
void TMainWindow::ShowWindow() {
    showing_ = true;
    if (layout_.Width > 0) {
        setGeometry(layout_.Left, layout_.Top, layout_.Width, layout_.Height);
    } else if (!isVisible()) {
        resize(1180, 760);
    }
    if (layout_.Maximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
    if (actions_.StatusWindow->isChecked()) status_.show();
    showing_ = false;
}

// IdlePass does nothing until this is called, so work queued during start-up waits for it. A pass
// is queued at once.
void TMainWindow::SetRunning() {
    running_ = true;
    ArmIdle();
}

// The first show runs Initialise. The status window's show/hide hook is set on every show and
// keeps the menu check mark in step with it.
void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!windowInitialised_) Initialise();
    SetButtons();
    status_.OnShowHide = [this] { actions_.StatusWindow->setChecked(status_.isVisible()); };
}

// Runs once, guarded by windowInitialised_. Commands are registered before the managers that take
// CommandManager are created. windowInitialised_ is set before SelectNode so that NodeSelected
// loads the first node into the panel; the start page is shown after that. News is fetched only
// when dial-up is off.
void TMainWindow::Initialise() {
    status_.AttachEngine(&controller_.Engine());
    RegisterCommands();
    treePages_->setCurrentIndex(0);
    metaManager_ = std::make_unique<TMetaManager>(controller_.History(), CommandManager(),
                                                  ProgramFolders().ResourceFolder + "html/",
                                                  ProgramFolders().PageFolder);
    news_ = std::make_unique<TInAppRSS>(CommandManager(), Settings(), ProgramFolders().DataFolder);
    grabber_ = std::make_unique<TGrabberManager>(
        CommandManager(), [] { return std::make_unique<TClipboardAddressSource>(); });
    windowInitialised_ = true;
    if (TTreeNode* first = controller_.Sites().SiteTree().First()) {
        siteView_->expand(siteModel_->IndexOf(first));
        SelectNode(first);
    }
    // A start-page failure is reported, and the timer and news fetch still start.
    Guarded([this] { panel_->ShowStartPage(); });
    controller_.StartTimer();
    Log("OneMinTimerEnabled");
    if (!Settings().UseDialup) news_->FetchIfDue();
    setWindowTitle(QStringLiteral("Marlowe Pro Version ") + QApplication::applicationVersion());
}

// Starting only when the timer is inactive merges many requests into a single pass.
void TMainWindow::ArmIdle() {
    if (!idle_.isActive()) idle_.start();
}

// Handles deferred work in a fixed order: shutdown, then close, then the one-time first-idle
// scheduled start, then a single dropped or clipboard address. Each flag is cleared before its
// work, so work that arms the timer again does not repeat it.
void TMainWindow::IdlePass() {
    if (!windowInitialised_ || !running_) return;
    if (controller_.ShutdownRequested) {
        controller_.ShutdownRequested = false;
        Log("Shutting down");
        ui_.StatusMessage("Shutting down windows");
        PowerOffOrLog(powerOff_);
    }
    if (controller_.CloseRequested) {
        controller_.CloseRequested = false;
        Log("Closing Marlowe Pro");
        ui_.StatusMessage("Exiting Marlowe");
        // When tray mode is on, close may only hide the window; the later steps still run in this
        // pass.
        close();
    }
    if (firstIdlePending_) {
        firstIdlePending_ = false;
        Log("FirstIdle");
        if (ScheduledStart) {
            Log("RunScheduled");
            ui_.StatusMessage(controller_.AutomaticMode ? "Scheduled startup"
                                                        : "Scheduled - already running");
            ScheduledStart = false;
        }
        Log("StartScheduledSites");
        // Runs only on the first idle pass after SetRunning, once per program run.
        Guarded([this] { controller_.StartScheduledSites(true); });
    }
    // A drop takes precedence over the clipboard. A clipboard address is offered only while the
    // window is active; otherwise it stays stored until a later pass finds the window active.
    if (droppedPending_) {
        droppedPending_ = false;
        Log("Dropped URL");
        // exchange takes the address and empties the member, so the same address is not added
        // twice.
        const std::string address = std::exchange(droppedURL_, {});
        Guarded([&] { AddSite(std::exchange(droppedNode_, nullptr), address, nullptr, nkCustom); });
    } else if (!clipboardURL_.empty() && isActiveWindow()) {
        Log("Clipboard URL");
        const std::string address = std::exchange(clipboardURL_, {});
        raise();
        if (ui_.Ask(ClipboardQuestion(address)))
            Guarded([&] { AddSite(nullptr, address, nullptr, nkCustom); });
    }
}

// Ignored when clipboard watching is off or during a scheduled start. Only text that
// ClipboardAddress turns into a non-empty address is kept, and a newer address replaces one not
// yet asked about.
void TMainWindow::ClipboardChanged() {
    if (!Settings().Clipboard || ScheduledStart) return;
    const std::string address =
        ClipboardAddress(QApplication::clipboard()->text().trimmed().toStdString());
    if (address.empty()) return;
    clipboardURL_ = address;
    ArmIdle();
}

// Turns a std::exception from the work into a reported error, so it does not propagate into Qt's
// event loop. Other exception types are not caught.
void TMainWindow::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        ui_.ReportException(error);
    }
}

// ---- trees ----

TTreeNode* TMainWindow::CurrentNode() const {
    // Chooses the view by tab index (0 is the site tree) and asks its model for the node at the
    // current index.
    const QTreeView* view = treePages_->currentIndex() == 0 ? siteView_ : groupView_;
    const auto* model = static_cast<const TSiteTreeModel*>(view->model());
    return model->NodeOf(view->currentIndex());
}

// Prefers the site the panel is showing on its visible sites page. Otherwise it falls back to the
// selected tree node when that node is a site, and returns null in all other cases.
TSite* TMainWindow::CurrentSite() const {
    if (panel_ && panel_->CurrentKind() == pkSites && panel_->IsPageVisible(pkSites) &&
        panel_->CurrentSite())
        return panel_->CurrentSite();
    const TTreeNode* node = CurrentNode();
    return node && node->Kind() == nkSite ? node->Site() : nullptr;
}

// Any node whose tree is not the group tree goes to the site view. Setting the current index fires
// NodeSelected for that view.
void TMainWindow::SelectNode(TTreeNode* node) {
    if (!node) return;
    const bool groupTree = &node->Tree() == &controller_.Sites().GroupTree();
    QTreeView* view = groupTree ? groupView_ : siteView_;
    const auto* model = groupTree ? groupModel_ : siteModel_;
    const QModelIndex index = model->IndexOf(node);
    view->scrollTo(index);
    view->setCurrentIndex(index);
}

// Selects the site in both trees where it appears; the visible tab is not changed.
void TMainWindow::SelectSite(TSite& site) {
    auto& sites = controller_.Sites();
    if (TTreeNode* node = sites.SiteTree().NodeOfSite(site)) SelectNode(node);
    if (TTreeNode* node = sites.GroupTree().NodeOfSite(site)) SelectNode(node);
}

// Buttons are updated on every selection change. The panel loads a page only after initialisation,
// outside ShowWindow, and when a node exists.
void TMainWindow::NodeSelected(QTreeView& view) {
    const auto* model = static_cast<const TSiteTreeModel*>(view.model());
    TTreeNode* node = model->NodeOf(view.currentIndex());
    Log("SiteTree SetButtons");
    SetButtons();
    if (showing_ || !windowInitialised_ || !node) return;
    Guarded([&] { panel_->ShowTreeNode(node, &view == groupView_ ? ntGroupTree : ntSiteTree); });
}

// Right-clicking empty space clears the selection and shows no menu. For site, category and
// schedule nodes, the site-only actions stay enabled only on a site, and Go is always enabled.
void TMainWindow::TreeContextMenu(QTreeView& view, const QPoint& at) {
    const QModelIndex index = view.indexAt(at);
    const auto* model = static_cast<const TSiteTreeModel*>(view.model());
    const TTreeNode* node = model->NodeOf(index);
    if (!node) {
        view.setCurrentIndex({});
        return;
    }
    view.setCurrentIndex(index);
    SetButtons();
    const bool site = node->Kind() == nkSite;
    if (site || node->Kind() == nkCategory || node->Kind() == nkScheduleNode) {
        for (QAction* action :
             {actions_.Browse, actions_.Explore, actions_.WhatsNew, actions_.Preferences,
              actions_.ActionStrip, actions_.ActionUpdate, actions_.ActionContinue})
            action->setEnabled(action->isEnabled() && site);
        actions_.Go->setEnabled(true);
    }
    QMenu& menu = &view == groupView_ ? *groupTreeMenu_ : *siteTreeMenu_;
    menu.popup(view.viewport()->mapToGlobal(at));
}

// The parent is the current node when it is in the site tree, otherwise the first node. A site
// parent is replaced by its own parent, so categories never sit under a site. An empty name adds
// nothing, but the sites are still saved.
void TMainWindow::NewCategory(const std::string& name) {
    TTreeNode* parent = CurrentNode();
    auto& tree = controller_.Sites().SiteTree();
    if (!parent || &parent->Tree() != &tree) parent = tree.First();
    if (parent && parent->Kind() == nkSite) parent = parent->Parent();
    if (!name.empty()) {
        TTreeNode& added = tree.InsertCategory(parent, name);
        if (parent) siteView_->expand(siteModel_->IndexOf(parent));
        SelectNode(&added);
    }
    controller_.SaveSitesFile();
}

// ---- closing ----

void TMainWindow::SaveLayout() {
    // The tree width is never saved below kMinTreeWidth. Geometry is captured only while the
    // window is visible, and normalGeometry keeps the un-maximised size for a maximised window.
    layout_.TreeWidth = std::max(kMinTreeWidth, splitter_->sizes().value(0));
    if (isVisible()) {
        layout_.Maximized = isMaximized();
        const QRect place = normalGeometry();
        layout_.Left = place.x();
        layout_.Top = place.y();
        layout_.Width = place.width();
        layout_.Height = place.height();
    }
    try {
        // The existing file is loaded and updated rather than replaced, so keys other than the
        // layout keys survive.
        TIniFile ini = TIniFile::Load(GlobalsFile());
        WriteMainLayout(ini, layout_);
        ini.Save(GlobalsFile());
    } catch (const std::exception& error) {
        ui_.ShowError(std::string("Error writeing application data: ") + error.what());
    }
}

// The window closes for real when exit was requested, tray mode is off, or there is no tray icon.
// Otherwise it hides and ignores the event, so the program keeps running in the tray.
void TMainWindow::closeEvent(QCloseEvent* event) {
    Log("Starting FormClose");
    if (ExitRequested || !Settings().ShowInTray || !tray_) {
        SaveLayout();
        Log("Ending FormClose");
        status_.hide();
        event->accept();  // the last window closed ends the program
        return;
    }
    Log("Minimising to tray");
    SaveLayout();
    hide();
    // The check mark keeps saying whether the status window comes back with
    // the window.
    const bool statusShown = actions_.StatusWindow->isChecked();
    status_.hide();
    actions_.StatusWindow->setChecked(statusShown);
    event->ignore();
}

// Only Shift, Ctrl and Alt are compared, so keypad and other modifiers do not block a match. For
// example, Alt+Enter maps to Preferences, while Ctrl+Shift+B matches nothing.
QAction* TMainWindow::TreeKeyAction(const QKeyEvent& key) const {
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (modifiers == Qt::NoModifier) return actions_.Browse;
            if (modifiers == Qt::AltModifier) return actions_.Preferences;
            return nullptr;
        case Qt::Key_Home:
            return modifiers == Qt::AltModifier ? actions_.Home : nullptr;
        case Qt::Key_B:
            return modifiers == Qt::ControlModifier ? actions_.Back : nullptr;
        case Qt::Key_F:
            return modifiers == Qt::ControlModifier ? actions_.Forward : nullptr;
        case Qt::Key_F5:
            return modifiers == Qt::NoModifier ? actions_.Refresh : nullptr;
        default:
            return nullptr;
    }
}

// A mapped key is consumed even when its action is disabled, so the tree view does not also act on
// it. Unmapped keys pass through.
bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == siteView_ || watched == groupView_)) {
        if (QAction* action = TreeKeyAction(*static_cast<QKeyEvent*>(event))) {
            if (action->isEnabled()) action->trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Accepts drags that carry URLs or text.
void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText()) event->acceptProposedAction();
}

// Takes the first URL if there is one, otherwise the trimmed text; empty text is ignored without
// accepting the drop. A drop on the window rather than a tree leaves droppedNode_ null, so
// IdlePass adds the site without a node.
void TMainWindow::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    const QString text = data->hasUrls() ? data->urls().front().toString() : data->text().trimmed();
    if (text.isEmpty()) return;
    droppedNode_ = nullptr;
    droppedURL_ = DroppedAddress(text.toStdString());
    droppedPending_ = true;
    event->acceptProposedAction();
    ArmIdle();
}

}  // namespace quillon
