/*
 * Builds the six-page Options dialog over a TSettings object, fills every control from it on
 * construction, and writes them back only when OK passes validation. The constructor builds all
 * pages first, because the signal connections and Fill need the controls those builders create.
 * Which controls are enabled is decided by OptionsEnabling from the current check states and
 * whether dial-up can be used, and ApplyEnabling reruns on each relevant toggle. Cancel leaves the
 * settings untouched, since only Store writes to them.
 */
#include "ui/OptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "dialup/DialupService.h"
#include "foundation/Globals.h"
#include "ui/DialogControls.h"
#include "ui/OptionsRules.h"

namespace quillon {
namespace {

// The dial protection buttons stand for these values, in order.
constexpr TDialProtection kDialProtections[] = {dpNone, dpMedium, dpTotal};
// Levels offered on the firewall page, in index order; Fill falls back to index 2 when the stored
// level isn't in this list.
constexpr const char* kSocksLevels[] = {"4", "4A", "5"};

// For a control that never applies here; the tooltip tells the user why it is greyed out.
void DisableWithReason(QWidget* widget, const QString& reason) {
    widget->setEnabled(false);
    widget->setToolTip(reason);
}

// Enabled when reason is empty, otherwise disabled and saying why.
void EnableUnlessReason(QWidget* widget, bool enabled, const QString& reason) {
    // The tooltip is always replaced, so an empty reason also clears an earlier explanation.
    widget->setEnabled(enabled && reason.isEmpty());
    widget->setToolTip(reason);
}

// Returns the radio id (0 to 2) for value by its position in kDialProtections, or -1 when it isn't
// one of the three.
int IdOfDialProtection(TDialProtection value) {
    for (int id = 0; id < 3; ++id)
        if (kDialProtections[id] == value) return id;
    return -1;
}

}  // namespace

// showError_ starts as ShowDialogError; every validation failure in Store is reported through it.
TOptions::TOptions(TSettings& settings, TDialupService* dialup, QWidget* parent)
    : QDialog(parent), settings_(settings), dialup_(dialup), showError_(ShowDialogError) {
    setWindowTitle(QStringLiteral("Options"));
    pages_ = new QTabWidget;
    // Every page title in view: the dialog grows to the width of the tabs.
    pages_->setUsesScrollButtons(false);
    // Tab order matters: Store jumps to index 0 for the proxy port and to the last tab for the
    // custom agent text.
    pages_->addTab(NewConnectionPage(), QStringLiteral("Connection"));
    pages_->addTab(NewFirewallPage(), QStringLiteral("Firewall"));
    pages_->addTab(NewNewSitePage(), QStringLiteral("New Site"));
    pages_->addTab(NewBrowsingPage(), QStringLiteral("Browsing"));
    pages_->addTab(NewQueuedSitesPage(), QStringLiteral("Queued Sites"));
    pages_->addTab(NewGeneralPage(), QStringLiteral("General"));

    // OK goes through the accept override below, so validation decides whether the dialog closes.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TOptions::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);

    // Connected before Fill, so each setChecked in Fill can rerun ApplyEnabling; Fill calls it
    // once more at its end, after dialupOffReason_ is known.
    connect(useProxy_, &QCheckBox::toggled, this, &TOptions::ApplyEnabling);
    connect(useDialup_, &QCheckBox::toggled, this, &TOptions::ApplyEnabling);
    connect(useBrowser_, &QCheckBox::toggled, this, &TOptions::ApplyEnabling);
    connect(agentKind_, &QButtonGroup::idClicked, this, &TOptions::AgentChosen);
    Fill();
}

QWidget* TOptions::NewConnectionPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* transfers = new QFormLayout;
    retries_ = NewSettingSpinBox("Retries");
    transfers->addRow(QStringLiteral("&Retries:"), retries_);
    timeOut_ = NewSettingSpinBox("TimeOut");
    timeOut_->setSuffix(QStringLiteral(" seconds"));
    transfers->addRow(QStringLiteral("&Timeout:"), timeOut_);
    parallel_ = NewSettingSpinBox("Paralel");
    transfers->addRow(QStringLiteral("Max number of &parallel downloads:"), parallel_);
    layout->addLayout(transfers);

    auto* dialup = new QVBoxLayout;
    useDialup_ = new QCheckBox(QStringLiteral("Use a dial up internet connection"));
    dialup->addWidget(useDialup_);
    auto* connectionRow = new QFormLayout;
    connection_ = new QComboBox;
    connectionRow->addRow(QStringLiteral("Default connection:"), connection_);
    // The form's label is kept so ApplyEnabling can grey it out together with the combo box.
    connectionLabel_ = qobject_cast<QLabel*>(connectionRow->labelForField(connection_));
    dialup->addLayout(connectionRow);
    silentConnect_ = new QCheckBox(QStringLiteral("Silent Connection (ie no confirmation)"));
    dialup->addWidget(silentConnect_);
    disconnect_ = new QCheckBox(QStringLiteral("&Disconnect when done"));
    dialup->addWidget(disconnect_);
    // Starts empty; ApplyEnabling fills and shows it only while dial-up can't be used.
    dialupOff_ = NewNote({});
    dialup->addWidget(dialupOff_);
    layout->addWidget(NewGroup("Dial up", dialup));

    auto* proxy = new QVBoxLayout;
    useProxy_ = new QCheckBox(QStringLiteral("&Use a proxy server"));
    proxy->addWidget(useProxy_);
    // The proxy fields share one container, so a single setEnabled call covers all four.
    proxyBoxes_ = new QWidget;
    auto* proxyForm = new QFormLayout(proxyBoxes_);
    proxyForm->setContentsMargins(0, 0, 0, 0);
    proxyName_ = new QLineEdit;
    proxyForm->addRow(QStringLiteral("&Proxy:"), proxyName_);
    proxyPort_ = new QLineEdit;
    proxyPort_->setObjectName(QStringLiteral("ProxyPort"));
    proxyForm->addRow(QStringLiteral("Por&t:"), proxyPort_);
    proxyUsername_ = new QLineEdit;
    proxyForm->addRow(QStringLiteral("&Username:"), proxyUsername_);
    proxyPassword_ = NewPasswordEdit();
    proxyForm->addRow(QStringLiteral("Pass&word:"), proxyPassword_);
    proxy->addWidget(proxyBoxes_);
    layout->addWidget(NewGroup("Proxy", proxy));
    layout->addStretch();
    return page;
}

QWidget* TOptions::NewFirewallPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    socksAuthenticate_ = new QCheckBox(QStringLiteral("Firewall requires authentication"));
    layout->addWidget(socksAuthenticate_);
    auto* form = new QFormLayout;
    socksServer_ = new QLineEdit;
    form->addRow(QStringLiteral("Server:"), socksServer_);
    // The port may be left unset: the lowest value, below the range, shows so.
    socksPort_ = NewSettingSpinBox("SocksPort");
    // One step below the key's own minimum becomes the sentinel; Fill selects it when the stored
    // port isn't a number and Store turns it back into an empty string.
    socksPort_->setMinimum(socksPort_->minimum() - 1);
    socksPort_->setSpecialValueText(QStringLiteral("not set"));
    form->addRow(QStringLiteral("Port:"), socksPort_);
    socksLevel_ = new QComboBox;
    for (const char* level : kSocksLevels) socksLevel_->addItem(QString::fromUtf8(level));
    form->addRow(QStringLiteral("Level:"), socksLevel_);
    socksUserCode_ = new QLineEdit;
    form->addRow(QStringLiteral("Usercode:"), socksUserCode_);
    socksPassword_ = NewPasswordEdit();
    form->addRow(QStringLiteral("Password:"), socksPassword_);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget* TOptions::NewNewSitePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* rootRow = new QHBoxLayout;
    defaultRoot_ = new QLineEdit;
    auto* browse = new QPushButton(QStringLiteral("&Browse"));
    // Browse only fills the text box; nothing is stored until OK.
    connect(browse, &QPushButton::clicked, this, &TOptions::BrowseRoot);
    rootRow->addWidget(defaultRoot_, 1);
    rootRow->addWidget(browse);
    auto* form = new QFormLayout;
    auto* rootLabel = new QLabel(QStringLiteral("Default root &folder:"));
    rootLabel->setBuddy(defaultRoot_);
    form->addRow(rootLabel, rootRow);
    layout->addLayout(form);

    auto* range = new QVBoxLayout;
    // The checked id is stored directly as DefaultRange, and Fill checks the button by the stored
    // number.
    defaultRange_ = AddRadioButtons(this, *range, {"Whole site", "Single page"});
    layout->addWidget(NewGroup("Default &range", range));
    auto* speed = new QVBoxLayout;
    defaultSpeed_ = AddRadioButtons(this, *speed, {"All items", "Ignore large files", "Text only"});
    layout->addWidget(NewGroup("Default files", speed));
    clipboard_ = new QCheckBox(QStringLiteral("Listen to the clipboard"));
    layout->addWidget(clipboard_);
    layout->addStretch();
    return page;
}

QWidget* TOptions::NewBrowsingPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* protection = new QVBoxLayout;
    // These buttons map to kDialProtections by position rather than storing the id itself.
    dialProtection_ = AddRadioButtons(
        this, *protection, {"None", "When page loads", "As above plus when following a link"});
    protection->addWidget(NewNote(QStringLiteral(
        "Stops a saved page shown in the browser from opening an internet connection.")));
    layout->addWidget(NewGroup("Dial protection", protection));
    useBrowser_ = new QCheckBox(QStringLiteral("Use built in browser (recommended)"));
    layout->addWidget(useBrowser_);
    homeToRoot_ = new QCheckBox(QStringLiteral("Home button moves to root page of current site"));
    layout->addWidget(homeToRoot_);
    navigateBrowserOnly_ = new QCheckBox(QStringLiteral("Back and Forward only affect browser"));
    layout->addWidget(navigateBrowserOnly_);
    // Kept with the settings but not offered.
    showImages_ = new QCheckBox(QStringLiteral("Show Inline Pictures"), page);
    showImages_->hide();
    layout->addStretch();
    return page;
}

QWidget* TOptions::NewQueuedSitesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    schStartAutomatic_ = new QCheckBox(QStringLiteral("Run in background if tasks are due"));
    layout->addWidget(schStartAutomatic_);

    auto* manStart = new QVBoxLayout;
    schManStart_ =
        AddRadioButtons(this, *manStart, {"Connect automatically", "Prompt before connecting"});
    schManStartGroup_ = NewGroup("If a dial up connection needs to be opened", manStart);
    layout->addWidget(schManStartGroup_);

    auto* limits = new QGridLayout;
    // Each call appends one grid row: the check box in column 0 and its number box in column 1.
    const auto addLimit = [limits](TLimitBoxes& boxes, const char* caption, std::string_view key) {
        const int row = limits->rowCount();
        boxes.On = new QCheckBox(QString::fromUtf8(caption));
        boxes.Number = NewSettingSpinBox(key, true);
        limits->addWidget(boxes.On, row, 0);
        limits->addWidget(boxes.Number, row, 1);
    };
    addLimit(schMaxTime_, "Maximum time online (minutes):", "SchMaxTime");
    addLimit(schMaxAllFiles_, "Max number of files (all sites):", "SchMaxAllFiles");
    addLimit(schMaxSiteFiles_, "Max number of files (each site):", "SchMaxSiteFiles");
    // The caption column takes the spare width, keeping the number boxes at their natural size.
    limits->setColumnStretch(0, 1);
    // The doubled ampersand shows a literal "&" instead of marking a shortcut key.
    layout->addWidget(NewGroup("Error protection && timeouts", limits));

    auto* finished = new QVBoxLayout;
    schDisconnect_ = new QCheckBox(QStringLiteral("Hang up"));
    finished->addWidget(schDisconnect_);
    schClose_ = new QCheckBox(QStringLiteral("Close the program"));
    finished->addWidget(schClose_);
    schShutDown_ = new QCheckBox(QStringLiteral("Shutdown the computer"));
    finished->addWidget(schShutDown_);
    layout->addWidget(NewGroup("When finished", finished));
    layout->addStretch();
    return page;
}

QWidget* TOptions::NewGeneralPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    recycle_ = new QCheckBox(QStringLiteral("&Deleted items go to the recycle bin"));
    recycle_->setToolTip(QStringLiteral("Deleted sites and files go to the desktop's trash"));
    layout->addWidget(recycle_);
    notify_ = new QCheckBox(QStringLiteral("Send windows file notify messages"));
    // The check box still shows and stores the setting, but the user can't change it.
    DisableWithReason(notify_, QStringLiteral("Not needed here: file managers see new and "
                                              "deleted files by themselves"));
    layout->addWidget(notify_);
    showInTray_ = new QCheckBox(QStringLiteral("Show icon in system tray"));
    layout->addWidget(showInTray_);

    auto* agent = new QVBoxLayout;
    // Ids 0 to 3 in this order; id 3 is the custom text, the only choice Store validates.
    agentKind_ =
        AddRadioButtons(this, *agent, {"Marlowe", "Internet Explorer", "Firefox", "Custom Text"});
    agentText_ = new QLineEdit;
    agentText_->setObjectName(QStringLiteral("CustomReferer"));
    agent->addWidget(agentText_);
    agent->addWidget(NewNote(
        QStringLiteral("Some websites only accept the big-name browsers; choose one of them "
                       "as the agent for such a site.")));
    layout->addWidget(NewGroup("Show agent as", agent));
    layout->addStretch();
    return page;
}

void TOptions::Fill() {
    const TSettings& s = settings_;
    retries_->setValue(s.Retries);
    timeOut_->setValue(s.TimeOut);
    parallel_->setValue(s.Paralel);
    useDialup_->setChecked(s.UseDialup);
    FillConnections();
    silentConnect_->setChecked(s.SilentConnect);
    disconnect_->setChecked(s.Disconnect);
    useProxy_->setChecked(s.UseProxy);
    proxyName_->setText(Text(s.ProxyName));
    proxyPort_->setText(Text(s.ProxyPort));
    proxyUsername_->setText(Text(s.ProxyUsername));
    proxyPassword_->setText(Text(s.Key));

    socksAuthenticate_->setChecked(s.SocksAuthenticate);
    socksServer_->setText(Text(s.SocksServer));
    // Example: a stored "8080" sets 8080; an empty or non-numeric value selects the sentinel
    // minimum shown as "not set", and a number outside the box's range is clamped by QSpinBox.
    bool portRead = false;
    const int socksPort = Text(s.SocksPort).toInt(&portRead);
    socksPort_->setValue(portRead ? socksPort : socksPort_->minimum());
    const int level = socksLevel_->findText(Text(s.SocksLevel));
    // An unknown or empty level falls back to index 2, the "5" entry.
    socksLevel_->setCurrentIndex(level >= 0 ? level : 2);
    socksUserCode_->setText(Text(s.SocksUserCode));
    socksPassword_->setText(Text(s.SocksPassword));

    defaultRoot_->setText(Text(s.DefaultRoot));
    CheckRadio(*defaultRange_, s.DefaultRange);
    CheckRadio(*defaultSpeed_, s.DefaultSpeed);
    clipboard_->setChecked(s.Clipboard);

    CheckRadio(*dialProtection_, IdOfDialProtection(s.DialProtection));
    useBrowser_->setChecked(s.Usebrowser);
    homeToRoot_->setChecked(s.HomeToRoot);
    navigateBrowserOnly_->setChecked(s.NavigateBrowserOnly);
    showImages_->setChecked(s.ShowImages);

    schStartAutomatic_->setChecked(s.SchStartAutomatic);
    CheckRadio(*schManStart_, s.SchManStart);
    // CheckedNumberOf splits one stored int into the check state and the number shown.
    const auto fillLimit = [](TLimitBoxes& boxes, int stored) {
        const TCheckedNumber shown = CheckedNumberOf(stored);
        boxes.On->setChecked(shown.Checked);
        boxes.Number->setValue(shown.Magnitude);
    };
    fillLimit(schMaxTime_, s.SchMaxTime);
    fillLimit(schMaxAllFiles_, s.SchMaxAllFiles);
    fillLimit(schMaxSiteFiles_, s.SchMaxSiteFiles);
    schDisconnect_->setChecked(s.SchDisconnect);
    schClose_->setChecked(s.SchClose);
    schShutDown_->setChecked(s.schShutDown);

    recycle_->setChecked(s.Recycle);
    notify_->setChecked(s.Notify);
    showInTray_->setChecked(s.ShowInTray);
    // Values outside 0 to 3 check the first agent button.
    CheckRadio(*agentKind_, s.Referer >= 0 && s.Referer <= 3 ? s.Referer : 0);
    agentText_->setText(Text(AgentTextOnOpening(s)));
    // Cursor at 0 so a long agent string shows from its start.
    agentText_->setCursorPosition(0);

    // Runs after all check states are set, with dialupOffReason_ now filled by FillConnections.
    ApplyEnabling();
    pages_->setCurrentIndex(0);
    retries_->setFocus();
}

bool TOptions::Store() {
    const int agentKind = agentKind_->checkedId();
    // Validation runs before any field is written, so a rejected OK leaves the settings unchanged
    // and the dialog open on the failing field.
    if (!IsValidProxyPort(Text(proxyPort_->text()))) {
        pages_->setCurrentIndex(0);
        proxyPort_->setFocus();
        showError_(this, QString::fromUtf8(kProxyPortInvalid));
        return false;
    }
    // The agent text is checked only for the custom choice, id 3.
    if (agentKind == 3 && !IsValidCustomAgent(Text(agentText_->text()))) {
        // The agent controls live on the last tab, General.
        pages_->setCurrentIndex(pages_->count() - 1);
        agentText_->setFocus();
        showError_(this, QString::fromUtf8(kCustomAgentInvalid));
        return false;
    }

    TSettings& s = settings_;
    s.Retries = retries_->value();
    s.TimeOut = timeOut_->value();
    s.Paralel = parallel_->value();
    s.UseDialup = useDialup_->isChecked();
    // An empty list (none defined, or none to be read) keeps the stored one.
    if (connection_->count() > 0) s.Connection = Text(connection_->currentText());
    s.SilentConnect = silentConnect_->isChecked();
    s.Disconnect = disconnect_->isChecked();
    s.UseProxy = useProxy_->isChecked();
    s.ProxyName = Text(proxyName_->text());
    s.ProxyPort = Text(proxyPort_->text());
    s.ProxyUsername = Text(proxyUsername_->text());
    s.Key = Text(proxyPassword_->text());

    s.SocksAuthenticate = socksAuthenticate_->isChecked();
    s.SocksServer = Text(socksServer_->text());
    // The sentinel minimum stores as an empty string; any other value as its decimal text.
    s.SocksPort = socksPort_->value() == socksPort_->minimum()
                      ? std::string()
                      : std::to_string(socksPort_->value());
    s.SocksLevel = Text(socksLevel_->currentText());
    s.SocksUserCode = Text(socksUserCode_->text());
    s.SocksPassword = Text(socksPassword_->text());

    s.DefaultRoot = Text(defaultRoot_->text());
    // A group with no button checked (id -1) leaves the stored value as it was.
    if (defaultRange_->checkedId() >= 0) s.DefaultRange = defaultRange_->checkedId();
    if (defaultSpeed_->checkedId() >= 0) s.DefaultSpeed = defaultSpeed_->checkedId();
    s.Clipboard = clipboard_->isChecked();

    // The id is translated back through kDialProtections, the reverse of IdOfDialProtection in
    // Fill.
    if (dialProtection_->checkedId() >= 0)
        s.DialProtection = kDialProtections[dialProtection_->checkedId()];
    s.Usebrowser = useBrowser_->isChecked();
    s.HomeToRoot = homeToRoot_->isChecked();
    s.NavigateBrowserOnly = navigateBrowserOnly_->isChecked();
    s.ShowImages = showImages_->isChecked();

    s.SchStartAutomatic = schStartAutomatic_->isChecked();
    if (schManStart_->checkedId() >= 0) s.SchManStart = schManStart_->checkedId();
    const auto storeLimit = [](const TLimitBoxes& boxes) {
        // StoredCheckedNumber folds the check state and number back into the single stored int
        // that Fill split.
        return StoredCheckedNumber({boxes.On->isChecked(), boxes.Number->value()});
    };
    s.SchMaxTime = storeLimit(schMaxTime_);
    s.SchMaxAllFiles = storeLimit(schMaxAllFiles_);
    s.SchMaxSiteFiles = storeLimit(schMaxSiteFiles_);
    s.SchDisconnect = schDisconnect_->isChecked();
    s.SchClose = schClose_->isChecked();
    s.schShutDown = schShutDown_->isChecked();

    s.Recycle = recycle_->isChecked();
    s.Notify = notify_->isChecked();
    s.ShowInTray = showInTray_->isChecked();
    // StoreAgentChoice gets both the kind and the typed text; skipped when no agent button is
    // checked.
    if (agentKind >= 0) StoreAgentChoice(s, agentKind, Text(agentText_->text()));
    return true;
}

void TOptions::accept() {
    // Store returning false keeps the dialog open with its error shown; Cancel never calls Store.
    if (Store()) QDialog::accept();
}

// Fills the connection list and records why dial-up can't be used; only with an empty reason is
// dialup_ asked for its entries.
void TOptions::FillConnections() {
    dialupOffReason_ = Text(DialupOffReason(dialup_));
    connection_->clear();
    const std::string& stored = settings_.Connection;
    if (!dialupOffReason_.isEmpty()) {
        // Nothing to choose from: the stored entry is kept as it is.
        if (!stored.empty()) connection_->addItem(Text(stored));
        return;
    }
    for (const std::string& entry : dialup_->Entries()) connection_->addItem(Text(entry));
    // The stored entry, or the first when it is gone.
    connection_->setCurrentIndex(std::max(connection_->findText(Text(stored)), 0));
}

void TOptions::ApplyEnabling() {
    const QString& dialupOff = dialupOffReason_;
    // OptionsEnabling decides from these five inputs; this method only applies its result to the
    // widgets.
    const TOptionsEnabling enabling =
        OptionsEnabling({useProxy_->isChecked(), useDialup_->isChecked(), useBrowser_->isChecked(),
                         agentKind_->checkedId(), dialupOff.isEmpty()});
    proxyBoxes_->setEnabled(enabling.ProxyBoxes);
    // A non-empty reason disables the dial-up controls whatever OptionsEnabling says, and shows
    // the reason as their tooltip.
    EnableUnlessReason(useDialup_, enabling.DialupChoice, dialupOff);
    for (QWidget* control :
         {static_cast<QWidget*>(connectionLabel_), static_cast<QWidget*>(connection_),
          static_cast<QWidget*>(silentConnect_), static_cast<QWidget*>(disconnect_)})
        EnableUnlessReason(control, enabling.DialupControls, dialupOff);
    // These two depend only on dial-up being usable, not on any check box.
    EnableUnlessReason(schManStartGroup_, true, dialupOff);
    EnableUnlessReason(schDisconnect_, true, dialupOff);
    // The note is the fixed prefix followed by the reason; emptied and hidden while dial-up is
    // usable.
    dialupOff_->setText(dialupOff.isEmpty() ? QString()
                                            : QString::fromUtf8(kDialupOffNote) + dialupOff);
    dialupOff_->setVisible(!dialupOff.isEmpty());
    homeToRoot_->setEnabled(enabling.BrowserControls);
    showImages_->setEnabled(enabling.BrowserControls);
    agentText_->setEnabled(enabling.AgentText);
}

void TOptions::AgentChosen(int kind) {
    // AgentTextAfterChoice sets the text box from the new kind and what was typed; ApplyEnabling
    // then decides whether it can be edited.
    agentText_->setText(Text(AgentTextAfterChoice(kind, Text(agentText_->text()))));
    agentText_->setCursorPosition(0);
    ApplyEnabling();
}

// Opens the folder picker at the typed folder when it exists, else at home; cancelling leaves the
// text as it was.
void TOptions::BrowseRoot() {
    const std::string root = Text(defaultRoot_->text());
    std::error_code error;
    // The error_code overload keeps is_directory from throwing on an unreadable path; such a path
    // starts the picker at home.
    const QString start =
        !root.empty() && std::filesystem::is_directory(root, error) ? Text(root) : QDir::homePath();
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Default root folder"), start);
    // A folder picked here is stored with a trailing '/' as separator.
    if (!chosen.isEmpty()) defaultRoot_->setText(chosen + u'/');
}

}  // namespace quillon
