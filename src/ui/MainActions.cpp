// The main window's actions: the menus and tool bar, their enabling, and
// what each does with the controller.

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>
#include <filesystem>

#include "app/DoCommand.h"
#include "app/SiteController.h"
#include "app/SiteFromCommand.h"
#include "app/TreeRules.h"
#include "foundation/Commands.h"
#include "foundation/Exceptions.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"
#include "sitemodel/Site.h"
#include "ui/ClipboardAddressSource.h"
#include "ui/DeleteConfirmForm.h"
#include "ui/EditSchedulesForm.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowUi.h"
#include "ui/OptionsDialog.h"
#include "ui/PanelBack.h"
#include "ui/SiteListDialogs.h"
#include "ui/SiteTreeModel.h"
#include "ui/SiteWizardForm.h"
#include "ui/StatusWindow.h"

namespace quillon {
namespace {

// The maker's support page.
const QString kSupportPage = QStringLiteral("https://www.brackwater.example/support/");

// An empty path is false without touching the file system. Directories do not count as files.
bool FileExists(const std::string& path) {
    return !path.empty() && std::filesystem::is_regular_file(path);
}

// The tree path of the category a new site goes to: a site node stands for
// its parent; "" for none.
std::string CategoryPathOf(const TTreeNode* node) {
    // A site node is replaced by its parent, so a new site lands in the category of the selected
    // site.
    if (node != nullptr && node->Kind() == nkSite) node = node->Parent();
    return node != nullptr ? node->Path() : std::string();
}

// What the site wizard needs from the window, opening on the category of at
// (null: the top).
TSiteWizardForm::TContext WizardContext(TSiteController& controller, const TTreeNode* at) {
    // The wizard opens with the default root folder, the site list, the update groups and the
    // category path of the selected node.
    return {Settings().DefaultRoot, &controller.Sites(), &controller.Groups(), {},
            CategoryPathOf(at)};
}

}  // namespace

void TMainWindow::BuildActions() {
    // The action is parented to the window, so the window owns it. A shortcut or icon is set only
    // when one is given.
    auto act = [this](const char* caption, const QKeySequence& keys = {},
                      const QString& icon = {}) {
        auto* action = new QAction(QString::fromUtf8(caption), this);
        if (!keys.isEmpty()) action->setShortcut(keys);
        if (!icon.isEmpty()) action->setIcon(ThemeIcon(icon));
        return action;
    };
    // Every handler wired this way runs through Guarded and then calls SetButtons, so enabling and
    // checks follow the action's effects.
    auto on = [this](QAction* action, std::function<void()> work) {
        connect(action, &QAction::triggered, this, [this, work] {
            Guarded(work);
            SetButtons();
        });
    };
    TMainActions& a = actions_;
    const auto ctrl = Qt::CTRL;
    const auto shiftCtrl = Qt::SHIFT | Qt::CTRL;
    a.AddSite = act("&Custom", ctrl | Qt::Key_N, QStringLiteral("document-new"));
    a.AddAdvanced = act("&Advanced site", shiftCtrl | Qt::Key_N);
    a.AddCopySite = act("Raw site &copy");
    a.AddSinglePage = act("Single &page");
    a.AddMultiPages = act("List of URLs");
    a.AddFormFilling = act("Form Filling");
    a.MultiAdd = act("&Multiple sites", ctrl | Qt::Key_M);
    a.NewCategory = act("New category");
    a.Preferences = act("P&roperties", Qt::ALT | Qt::Key_Return, QStringLiteral("document-properties"));
    a.Delete = act("&Delete...");
    a.Go = act("&Download", ctrl | Qt::Key_G, QStringLiteral("go-down"));
    a.ActionStrip = act("&Full download", shiftCtrl | Qt::Key_S);
    a.ActionUpdate = act("&Update");
    a.ActionContinue = act("&Resume");
    a.ActionNone = act("&None");
    a.Pause = act("&Pause");
    a.PauseAll = act("Pause All", ctrl | Qt::Key_P);
    a.Browse = act("Open in &Browser");
    a.Explore = act("Open in &Explorer");
    a.WhatsNew = act("&Whats New");
    a.ViewReport = act("&View Report");
    a.Exit = act("E&xit");
    a.Import = act("&Import...", ctrl | Qt::Key_I);
    a.ReParse = act("Re-Pars&e");
    a.Repair = act("&Repair");
    a.OpenSite = act("Open Site");
    a.OpenSites = act("Open Sites");
    a.ResumePaused = act("Resume &paused sites", ctrl | Qt::Key_R);
    a.Automatic = act("Automatic mode");
    a.ViewPaused = act("View &paused sites");
    a.ViewQueued = act("View &queued sites");
    a.StatusWindow = act("Download status &window");
    a.Options = act("&Options", ctrl | Qt::Key_O);
    a.Disconnect = act("&Disconnect when done");
    a.EditUpdates = act("Edit update groups");
    a.HelpContents = act("&Contents", QKeySequence::HelpContents, QStringLiteral("help-contents"));
    a.Support = act("S&upport (online)");
    a.About = act("&About...");
    a.Back = act("Back", {}, QStringLiteral("go-previous"));
    a.Forward = act("Fwd", {}, QStringLiteral("go-next"));
    a.PreviousSite = act("Previous Site", {}, QStringLiteral("go-first"));
    a.NextSite = act("Next Site", {}, QStringLiteral("go-last"));
    a.Stop = act("Stop", {}, QStringLiteral("process-stop"));
    a.Refresh = act("Refresh", Qt::Key_F5, QStringLiteral("view-refresh"));
    a.Home = act("Home", Qt::ALT | Qt::Key_Home, QStringLiteral("go-home"));
    a.Print = act("Print", {}, QStringLiteral("document-print"));
    a.Next = act("Next");
    a.Previous = act("Prev");
    // The tool bar shows these shorter captions instead of the menu captions.
    a.AddSite->setIconText(QStringLiteral("New site"));
    a.Preferences->setIconText(QStringLiteral("Properties"));
    // Hidden actions are still built and wired, and may sit in menus, but never show.
    for (QAction* hidden : {a.AddFormFilling, a.MultiAdd, a.ActionNone, a.ViewReport, a.Automatic})
        hidden->setVisible(false);
    // These actions only get a checkbox here. Their checked state is set by SetButtons.
    for (QAction* checkable : {a.ActionStrip, a.ActionUpdate, a.ActionContinue, a.ActionNone,
                               a.Automatic, a.StatusWindow, a.Disconnect})
        checkable->setCheckable(true);
    // Keys that work from the trees as well as from the menus.
    for (QAction* action : {a.Refresh, a.Home, a.Back, a.Forward, a.Preferences})
        action->setShortcutContext(Qt::WindowShortcut);
    // Back and Forward are created without keys and get Ctrl+B and Ctrl+F here.
    a.Back->setShortcut(QKeySequence(ctrl | Qt::Key_B));
    a.Forward->setShortcut(QKeySequence(ctrl | Qt::Key_F));

    const std::pair<QAction*, TNewSiteKind> kinds[] = {
        {a.AddSite, nkCustom},         {a.AddAdvanced, nkAdvanced},
        {a.AddCopySite, nkRawCopy},    {a.AddSinglePage, nkSinglePage},
        {a.AddMultiPages, nkListOfURLs}, {a.AddFormFilling, nkFormFilling}};
    // Each new-site action passes its own kind and the current node, with no address and no
    // command.
    for (const auto& [action, kind] : kinds)
        on(action, [this, kind] { AddSite(CurrentNode(), {}, nullptr, kind); });
    on(a.NewCategory, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Add category"),
                                                   QStringLiteral("Enter a category name"),
                                                   QLineEdit::Normal, {}, &ok);
        // A cancelled prompt passes an empty name. An accepted one is trimmed first.
        NewCategory(ok ? name.trimmed().toStdString() : std::string());
    });
    on(a.Preferences, [this] { SiteProperties(CurrentSite()); });
    on(a.Delete, [this] {
        TSite* site = CurrentSite();
        TTreeNode* node = CurrentNode();
        // When the current node is not the current site's node (for example, a group tree node),
        // the site's node in the site tree is looked up, so that node is the one deleted.
        if (site && (!node || node->Site() != site))
            node = controller_.Sites().SiteTree().NodeOfSite(*site);
        DeleteNode(node);
    });
    on(a.Go, [this] { Download(); });
    on(a.ActionStrip, [this] { SetSiteAction(saStrip); });
    on(a.ActionUpdate, [this] { SetSiteAction(saUpdate); });
    on(a.ActionContinue, [this] { SetSiteAction(saContinueStrip); });
    on(a.PauseAll, [this] { controller_.PauseAll(); });
    on(a.Pause, [this] { controller_.PauseAll(); });
    on(a.Browse, [this] {
        // Browse opens the site's root file and Explore its folder. Both go to the desktop
        // handler, which reports the given text when it fails.
        if (TSite* site = CurrentSite()) OpenWithDesktop(site->RootFile(), "Error running browser");
    });
    on(a.Explore, [this] {
        if (TSite* site = CurrentSite()) OpenWithDesktop(site->Folder(), "Error running browser");
    });
    on(a.WhatsNew, [this] {
        if (TSite* site = CurrentSite())
            OpenWithDesktop(site->DataFolder() + "whatsnew.html", "Error running browser (0)");
    });
    on(a.ViewReport, [this] { ui_.ShowInformation("This function is not yet implemented"); });
    on(a.Exit, [this] { close(); });
    on(a.ReParse, [this] { ReProcess(false); });
    on(a.Repair, [this] { ReProcess(true); });
    on(a.OpenSite, [this] { OpenSiteFolder(false); });
    on(a.OpenSites, [this] { OpenSiteFolder(true); });
    on(a.Import, [this] { Import(); });
    on(a.ResumePaused, [this] { controller_.ResumePaused(); });
    // This flips the flag, and SetButtons then copies it into the action's check.
    on(a.Automatic, [this] { controller_.AutomaticMode = !controller_.AutomaticMode; });
    on(a.ViewPaused, [this] { ViewPaused(); });
    on(a.ViewQueued, [this] {
        TQueued dialog(this);
        dialog.ShowFor(controller_.Sites());
    });
    // The status window follows the check directly. It is not wired through on(), so it skips
    // Guarded and SetButtons.
    connect(a.StatusWindow, &QAction::triggered, this,
            [this](bool checked) { status_.setVisible(checked); });
    on(a.Options, [this] { ShowOptions(); });
    on(a.Disconnect, [this] { controller_.DisconnectWhenDone = !controller_.DisconnectWhenDone; });
    on(a.EditUpdates, [this] { EditUpdateGroups(); });
    on(a.Support, [] { QDesktopServices::openUrl(QUrl(kSupportPage)); });
    on(a.About, [this] {
        // The main window is dimmed to 180/255 opacity while the about box is open and set back to
        // fully opaque when it closes.
        setWindowOpacity(180.0 / 255.0);
        QMessageBox::about(this, QStringLiteral("About Marlowe Pro"),
                           QStringLiteral("Marlowe Pro Version ") +
                               QApplication::applicationVersion() +
                               QStringLiteral("\nAn offline browser: copies web sites to this "
                                              "computer and keeps them up to date."));
        setWindowOpacity(1.0);
    });
    on(a.HelpContents, [] {
        // Help is an HTML file under the resource folder, opened by the desktop's handler for
        // local files.
        QDesktopServices::openUrl(QUrl::fromLocalFile(
            QString::fromStdString(ProgramFolders().ResourceFolder + "html/help.html")));
    });
}

void TMainWindow::BuildMenus() {
    TMainActions& a = actions_;
    // A null entry becomes a separator. The same QAction objects appear in several menus, so
    // enabling or checking one changes it everywhere.
    auto fill = [](QMenu* menu, std::initializer_list<QAction*> items) {
        for (QAction* item : items) {
            if (item)
                menu->addAction(item);
            else
                menu->addSeparator();
        }
    };
    // Builds a submenu holding the three site actions. The None action is added only when asked
    // for.
    auto actionMenu = [&](QMenu* parent, const char* title, bool withNone) {
        QMenu* menu = parent->addMenu(QString::fromUtf8(title));
        fill(menu, {a.ActionStrip, a.ActionUpdate, a.ActionContinue});
        if (withNone) menu->addAction(a.ActionNone);
    };
    QMenu* site = menuBar()->addMenu(QStringLiteral("&Site"));
    fill(site, {a.Preferences, a.Delete});
    actionMenu(site, "Action", true);
    fill(site, {a.Go, a.Pause, a.PauseAll, nullptr, a.Browse, a.Explore, a.ViewReport, a.WhatsNew,
                nullptr, a.Exit});
    fill(menuBar()->addMenu(QStringLiteral("&New")),
         {a.AddSite, a.AddSinglePage, a.AddCopySite, a.AddMultiPages, a.AddFormFilling});
    fill(menuBar()->addMenu(QStringLiteral("&Download")),
         {a.Automatic, a.ResumePaused, nullptr, a.ViewPaused, a.ViewQueued, a.StatusWindow});
    fill(menuBar()->addMenu(QStringLiteral("&Utilities")),
         {a.Import, a.ReParse, a.Repair, a.Delete, nullptr, a.OpenSite, a.OpenSites});
    fill(menuBar()->addMenu(QStringLiteral("&Options")), {a.Options, a.Disconnect, a.EditUpdates});
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    // This menu item has its own caption but triggers HelpContents, so both share one handler.
    QAction* contents = help->addAction(QStringLiteral("&Help"));
    connect(contents, &QAction::triggered, a.HelpContents, &QAction::trigger);
    fill(help, {a.Support, nullptr, a.About});

    // These are the context menus for the site tree and the group tree. The site tree's Action
    // submenu has no None entry.
    siteTreeMenu_ = new QMenu(this);
    fill(siteTreeMenu_->addMenu(QStringLiteral("New")),
         {a.AddSite, a.AddSinglePage, a.AddAdvanced, a.MultiAdd, a.AddCopySite});
    fill(siteTreeMenu_, {a.NewCategory, a.Delete});
    fill(siteTreeMenu_->addMenu(QStringLiteral("&Utilities")), {a.Import, a.ReParse, a.Repair});
    actionMenu(siteTreeMenu_, "Action", false);
    fill(siteTreeMenu_, {nullptr, a.Go, a.Browse, a.Explore, a.WhatsNew, nullptr, a.Preferences});

    groupTreeMenu_ = new QMenu(this);
    fill(groupTreeMenu_, {a.Go, a.EditUpdates, a.Preferences});
}

// Collects facts about the current node and site, lets the free quillon::SetButtons decide each
// button's state, and applies those states to the actions. The qualified name is needed because
// the member function would otherwise hide the free one.
void TMainWindow::SetButtons() {
    TButtonInputs in;
    if (const TTreeNode* node = CurrentNode()) {
        in.HaveNode = true;
        in.NodeKind = node->Kind();
        in.NodeHasParent = node->Parent() != nullptr;
    }
    if (TSite* site = CurrentSite()) {
        in.HaveSite = true;
        in.Busy = controller_.IsActive(*site);
        // The site counts as logged when its data folder holds "Strip.log". An empty data folder
        // counts as not logged.
        in.Logged = !site->DataFolder().empty() && FileExists(site->DataFolder() + "Strip.log");
        in.RootFileExists = FileExists(site->RootFile());
        in.Actions = site->Actions();
        in.Action = site->Action();
    }
    in.EngineHasDownloads = controller_.Engine().JobCount() > 0;
    in.DisconnectWhenDone = controller_.DisconnectWhenDone;
    const TButtonStates states = quillon::SetButtons(in);
    TMainActions& a = actions_;
    const std::pair<QAction*, TSiteButton> buttons[] = {
        {a.Go, sbGo},           {a.Preferences, sbPreferences},  {a.ReParse, sbReParse},
        {a.Repair, sbRepair},   {a.Delete, sbDelete},            {a.Browse, sbBrowse},
        {a.Explore, sbExplore}, {a.ViewReport, sbViewReport},    {a.WhatsNew, sbWhatsNew},
        {a.ActionStrip, sbActionStrip}, {a.ActionUpdate, sbActionUpdate},
        {a.ActionNone, sbActionNone},   {a.ActionContinue, sbActionContinue},
        {a.Pause, sbPause},     {a.PauseAll, sbPauseAll},        {a.Disconnect, sbDisconnect}};
    for (const auto& [action, button] : buttons) {
        const TButtonState& state = states[button];
        action->setEnabled(state.Enabled);
        // Only checkable actions take the checked state.
        if (action->isCheckable()) action->setChecked(state.Checked);
    }
    // Open in Browser and Open in Explorer come and go; the hidden ones stay hidden.
    a.Browse->setVisible(states[sbBrowse].Visible);
    a.Explore->setVisible(states[sbExplore].Visible);
    // The caption is built from data and size, so it does not need a terminating null.
    a.Go->setIconText(QString::fromUtf8(states.GoCaption.data(),
                                        static_cast<int>(states.GoCaption.size())));
    a.Automatic->setChecked(controller_.AutomaticMode);
    // The panel may not exist yet, so it is refreshed only when present.
    if (panel_) panel_->RefreshActions();
}

// ---- what the actions do ----

void TMainWindow::AddSite(TTreeNode* category, const std::string& address, TCommand* command,
                          TNewSiteKind kind) {
    // The site is created before anything else. Every way out before it is placed (an error, a
    // cancelled wizard) discards it again.
    TSite& site = controller_.NewSite();
    bool ok = true;
    try {
        bool showWizard = true;
        if (command) {
            // A command fills in the site and chooses its category, creating the category path if
            // needed. It also sets the kind and whether the wizard shows, overriding the
            // arguments.
            const TSiteFromCommand from = ApplySiteCommand(site, *command, Settings().DefaultRoot);
            category = controller_.Sites().FindOrCreateCategoryPath(from.CategoryPath, true);
            kind = from.Kind;
            showWizard = from.ShowDialog;
        } else {
            std::string start = address;
            // With no address given, the start address comes from the clipboard. A start URL is
            // added only when some address was found.
            if (start.empty()) start = TClipboardAddressSource().CurrentAddress();
            if (!start.empty()) site.StartURLs().Add().SetUrl(start);
        }
        if (showWizard) {
            TSiteWizardForm wizard(site, wmNew, kind, WizardContext(controller_, category), this);
            ok = RunDialog(wizard) == QDialog::Accepted;
            // The category chosen in the wizard replaces the one passed in or taken from the
            // command.
            if (ok) category = controller_.Sites().CategoryByPath(wizard.CategoryPath());
        }
        // Sites added by command are written to the event log with the command name, first start
        // URL, name and id.
        if (ok && command) {
            const std::string first =
                site.StartURLs().Count() > 0 ? site.StartURLs().Item(0).Url() : std::string();
            TLog::EventLog().Write("Command: " + command->Name() + ". URL: " + first +
                                   ". Name: " + site.Name() + ". RefNo: " + std::to_string(site.Id));
        }
    } catch (...) {
        controller_.DiscardNewSite(site);
        throw;
    }
    if (!ok) {
        controller_.DiscardNewSite(site);
        SaveLayout();
        return;
    }
    // The order is place, select, save the layout, then apply any one-off schedule, so the
    // schedule sees a placed site.
    controller_.PlaceNewSite(site, category);
    SelectSite(site);
    SaveLayout();
    controller_.ApplyOneOffSchedule(site);
    SetButtons();
}

void TMainWindow::SiteProperties(TSite* site) {
    if (!site) return;
    // A site that is running cannot be edited.
    if (controller_.IsActive(*site)) {
        ui_.ShowWarning(std::string(kSiteBusyText));
        return;
    }
    TSiteTree& tree = controller_.Sites().SiteTree();
    TTreeNode* node = tree.NodeOfSite(*site);
    TSiteWizardForm wizard(*site, wmEdit, nkCustom, WizardContext(controller_, node), this);
    if (RunDialog(wizard) == QDialog::Accepted) {
        // A site filed under another category in the wizard moves there.
        TTreeNode* category = controller_.Sites().CategoryByPath(wizard.CategoryPath());
        // The node moves only when the wizard chose an existing category other than its current
        // parent.
        if (node && category && node->Parent() != category) tree.MoveTo(*node, category);
        if (wizard.FileSettingsChanged() &&
            ui_.Ask("You have changed the file settings.  Do you want me to search the downloaded "
                    "files for new files which may now be in range (You can use update to download "
                    "these files)?"))
            controller_.ReProcessSite(*site, TReProcessCommand::FindNewFiles);
        // The folder is made to end in "/", so paths built by appending file names stay valid.
        if (!site->Folder().empty() && site->Folder().back() != '/')
            site->SetFolder(site->Folder() + "/");
        // The site's place in the group tree follows its (maybe new) update group.
        controller_.Sites().RebuildGroupTree();
        SelectSite(*site);
        controller_.ApplyOneOffSchedule(*site);
    }
    // The layout and the sites file are saved even when the wizard is cancelled.
    SaveLayout();
    controller_.SaveSitesFile();
}

void TMainWindow::DeleteNode(TTreeNode* node) {
    if (!node) return;
    if (node->Kind() == nkCategory || node->Kind() == nkAddedCategory) {
        // The verdict decides: an error or warning stops the deletion, and a question removes the
        // category only on Yes. No and Cancel still go on to save.
        const TCategoryDelete verdict = CategoryDelete(*node);
        switch (verdict.Kind) {
            case TCategoryDelete::Error:
                ui_.ShowError(verdict.Text);
                return;
            case TCategoryDelete::Warning:
                ui_.ShowWarning(verdict.Text);
                return;
            case TCategoryDelete::Ask:
                if (ui_.AskYesNoCancel(verdict.Text) == TUserInterface::TAnswer::Yes)
                    node->Tree().Remove(*node);
                break;
        }
    } else if (node->Kind() == nkSite) {
        TSite& site = *node->Site();
        // A running site is never deleted. Otherwise the confirm dialog decides whether the site's
        // details and its files are removed.
        if (controller_.IsActive(site)) {
            ui_.ShowWarning(std::string(kSiteBusyText));
            return;
        }
        TDeleteConfirm confirm(this);
        if (RunDialog(confirm) != QDialog::Accepted) return;
        const bool withSite = confirm.DeleteDetails();
        // The panel forgets the site before the controller deletes it.
        if (withSite) panel_->ForgetSite(site);
        controller_.DeleteSite(site, withSite, confirm.DeleteFiles());
    } else {
        // Nodes that are neither categories nor sites, such as group nodes, are refused without
        // saving.
        ui_.ShowWarning("You cannot delete that item");
        return;
    }
    SaveLayout();
    controller_.SaveSitesFile();
}

void TMainWindow::Download() {
    TTreeNode* node = CurrentNode();
    const bool category = node && (node->Kind() == nkCategory || node->Kind() == nkAddedCategory);
    const bool group = node && node->Kind() == nkScheduleNode;
    // On a site node, or with no category or group node selected, only the current site is
    // started.
    if (!category && !group) {
        if (TSite* site = CurrentSite()) controller_.DoGo(site, false);
        return;
    }
    // A whole category downloads only after a confirmation. A group node downloads everything
    // below it without asking.
    if (category && !ui_.Ask("Download every site in category " + node->Name() + "?")) return;
    for (TSite* site : SitesBelow(*node)) controller_.DoGo(site, false);
}

void TMainWindow::Import() {
    // The new site only collects the folder, address and name from the import wizard. It is always
    // discarded afterwards, and ImportSite builds the real site under the current node.
    TSite& site = controller_.NewSite();
    bool ok = false;
    {
        TSiteWizardForm wizard(site, wmImport, nkCustom, WizardContext(controller_, nullptr), this);
        ok = RunDialog(wizard) == QDialog::Accepted;
    }
    const std::string folder = site.Folder();
    const std::string address = site.StartURLs().Count() > 0 ? site.StartURLs().Item(0).Url() : "";
    const std::string name = site.Name();
    controller_.DiscardNewSite(site);
    if (ok) {
        if (TSite* imported = controller_.ImportSite(folder, address, name, CurrentNode()))
            SelectSite(*imported);
    }
    // The group tree is rebuilt whether or not the import happened.
    controller_.Sites().RebuildGroupTree();
}

void TMainWindow::SetSiteAction(int action) {
    TSite* site = CurrentSite();
    // Resume falls back to continue-update when the site does not offer continue-strip. For
    // example, with the continue-strip bit clear in Actions(), saContinueUpdate is set instead.
    if (site && action == saContinueStrip && !(site->Actions() & SiteActionBit(saContinueStrip)))
        action = saContinueUpdate;
    if (site) controller_.SetAction(*site, static_cast<SiteAction>(action));
}

void TMainWindow::ReProcess(bool repair) {
    if (TSite* site = CurrentSite()) {
        const std::string message = controller_.ReProcessSite(
            *site, repair ? TReProcessCommand::Repair : TReProcessCommand::ReParse);
        // The controller's message is shown only when it is not empty.
        if (!message.empty()) ui_.ShowInformation(message);
    }
}

void TMainWindow::OpenWithDesktop(const std::string& path, const std::string& failure) {
    // An empty path fails without calling the desktop. Otherwise the error shows when openUrl
    // reports failure.
    if (path.empty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))))
        ui_.ShowError(failure);
}

void TMainWindow::ShowOptions() {
    TDialup* dialup = controller_.Dialup();
    // Without a dial-up connection the dialog gets no service.
    TOptions dialog(Settings(), dialup ? &dialup->Service() : nullptr, this);
    dialog.Fill();
    if (RunDialog(dialog) != QDialog::Accepted) return;
    SaveGlobals();
    controller_.Engine().ApplySettings(Settings());
    // The tray setting is not applied while the program is ending.
    if (!ui_.Ending) ApplyTraySetting();
    // A schedule check keeps the run-at-startup entry itself.
    if (Settings().SchStartAutomatic) {
        controller_.StartScheduledSites(true);
        return;
    }
    try {
        KeepRunAtStartup(0);
    } catch (const std::exception& error) {
        ui_.ShowError(error.what());
    }
}

void TMainWindow::EditUpdateGroups() {
    // The group tree is rebuilt from inside the dialog through the callback, then again after it
    // closes. Scheduled sites are restarted whatever the dialog's result.
    TEditSchedules dialog(controller_.Groups(), [this] { controller_.Sites().RebuildGroupTree(); },
                          this);
    RunDialog(dialog);
    controller_.Sites().RebuildGroupTree();
    controller_.StartScheduledSites(false);
}

void TMainWindow::OpenSiteFolder(bool all) {
    QString start = QString::fromStdString(Settings().DefaultRoot);
    // The chooser starts at the default root, or at the file system root when that is not a
    // directory.
    if (!QFileInfo(start).isDir()) start = QDir::rootPath();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Open Site"), start);
    // A cancelled chooser returns an empty folder and does nothing.
    if (folder.isEmpty()) return;
    if (all) {
        controller_.OpenSites(folder.toStdString());
    } else if (TSite* site = controller_.OpenSite(folder.toStdString())) {
        SelectSite(*site);
    }
}

void TMainWindow::ViewPaused() {
    TPausedSites dialog(this);
    // Each paused entry is named by site id. Resume and Parse run through Guarded, so one failing
    // entry does not escape from the dialog's handler.
    dialog.Callbacks.Remove = [this](int id) { controller_.PausedList().Remove(id); };
    dialog.Callbacks.Resume = [this](int id) {
        Guarded([&] { controller_.DoGo(controller_.Sites().SiteByNumber(id), controller_.AutomaticMode); });
    };
    dialog.Callbacks.Parse = [this](int id) {
        Guarded([&] {
            // Parse is the same start as Resume with the extra true argument.
            controller_.DoGo(controller_.Sites().SiteByNumber(id), controller_.AutomaticMode, true);
        });
    };
    dialog.ShowFor(controller_.PausedList(), controller_.Sites());
}

// ---- app:// commands ----

void TMainWindow::RegisterCommands() {
    // The handler is kept in commandHandler_, and the window is passed along with it as its owner.
    commandHandler_ = CommandManager().AddHandler(
        [this](TCommandManager&, TCommand& command, std::string& result, bool& handled) {
            HandleCommand(command, result, handled);
        },
        this);
}

void TMainWindow::HandleCommand(TCommand& command, std::string& result, bool& handled) {
    const std::string name = command.Name();
    // A missing "siteid" gives no site, and so does text std::stoi cannot read, which makes it
    // throw. A leading number is read up to the first non-digit, so "12abc" finds site 12.
    auto siteOf = [&]() -> TSite* {
        const std::string id = command.Value("siteid");
        if (id.empty()) return nullptr;
        try {
            return controller_.Sites().SiteByNumber(std::stoi(id));
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    if (name == "docommand") {
        handled = true;
        result = CommandManager().Execute(DoCommandText(command));
    } else if (name == "addsite" || name == "addsiteadvanced" || name == "addsitecopy" ||
               name == "addsitesinglepage") {
        handled = true;
        // All four add-site commands go to AddSite with the command. The kind passed here is
        // replaced by the kind the command gives.
        AddSite(nullptr, {}, &command, nkCustom);
    } else if (name == "resumepaused") {
        handled = true;
        if (TSite* site = siteOf()) controller_.DoGo(site, controller_.AutomaticMode);
    } else if (name == "editpausedsites") {
        handled = true;
        ViewPaused();
    } else if (name == "siteproperties") {
        handled = true;
        SiteProperties(siteOf());
    } else if (name == "downloadsite") {
        handled = true;
        // Unlike resumepaused, downloadsite starts the site with ScheduledStart instead of the
        // automatic-mode flag.
        if (TSite* site = siteOf()) controller_.DoGo(site, ScheduledStart);
    }
    // Buttons are refreshed only when the command was handled. Unknown names leave handled as it
    // was given.
    if (handled) SetButtons();
}

}  // namespace quillon
