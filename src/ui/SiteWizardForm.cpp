#include "ui/SiteWizardForm.h"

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
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStringList>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/FilterRuleList.h"
#include "app/SiteFormFilling.h"
#include "app/SiteWizardNames.h"
#include "app/SiteWizardSnapshot.h"
#include "foundation/Exceptions.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/Site.h"
#include "sitemodel/WebActions.h"
#include "ui/BrowserWizardForm.h"
#include "ui/CategoryBox.h"
#include "ui/DialogControls.h"
#include "ui/EditSchedulesForm.h"
#include "ui/FilterEditorForm.h"
#include "ui/FilterTestForm.h"
#include "ui/URLGeneratorForm.h"
#include "ui/MinutesBox.h"
#include "ui/RepeatControls.h"

namespace quillon {
namespace {

QSpinBox* NewNumberBox(int minimum, int maximum) {
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    return box;
}

// A read-only box of help lines on a yellow background, as tall as its lines.
QLabel* NewHelpNote(std::initializer_list<const char*> lines) {
    QStringList text;
    for (const char* line : lines) text << QString::fromUtf8(line);
    auto* note = new QLabel(text.join(QLatin1Char('\n')));
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->setFrameShape(QFrame::StyledPanel);
    note->setMargin(6);
    note->setAutoFillBackground(true);
    QPalette palette = note->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe1));
    palette.setColor(QPalette::WindowText, Qt::black);
    note->setPalette(palette);
    return note;
}

// A radio button that goes with the other controls of a row.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) row->addWidget(widget);
    row->addStretch();
    return row;
}

QRadioButton* AddRadio(QButtonGroup* group, const char* caption, int id) {
    auto* button = new QRadioButton(QString::fromUtf8(caption));
    group->addButton(button, id);
    return button;
}

constexpr const char* kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};
constexpr FileTypeGroup kFileTypeGroups[] = {fgText, fgGraphics, fgMultimedia, fgOthers};

// Radio ids of the range pages.
enum { kDepth = 0, kSinglePage = 1, kWholeSite = 2 };
enum { kNoServers = 0, kServerDepth = 1 };
enum { kOtherDepth = 0, kAllPages = 1 };
enum { kFromFile = 0, kFromList = 1 };
enum { kManual = 0, kUseGroup = 1, kOwnTimes = 2 };

QString Caption(TSiteWizardMode mode) {
    switch (mode) {
        case wmImport:
            return QStringLiteral("Import Site");
        case wmEdit:
            return QStringLiteral("Edit Site Properties");
        case wmNew:
            break;
    }
    return QStringLiteral("New Site");
}

}  // namespace

TSiteWizardForm::TSiteWizardForm(TSite& site, TSiteWizardMode mode, TNewSiteKind kind,
                                 TContext context, QWidget* parent)
    : QDialog(parent), site_(site), mode_(mode), context_(std::move(context)),
      prompt_(ShowDialogPrompt) {
    if (!context_.TestLogin)
        context_.TestLogin = [this](const TAuthData& details) {
            return TBrowserWizardForm::TestLogin(details, this);
        };
    if (!context_.FillForm)
        context_.FillForm = [this](const TAuthData& details, TWAFormFiller& action) {
            return TBrowserWizardForm::FormFilling(details, action, this);
        };
    if (mode_ == wmEdit && site_.SiteType() > stFormFilling)
        throw Exception("Unknown Site Type");
    if (mode_ == wmNew) ApplyKindDefaults(site_, kind);
    setWindowTitle(Caption(mode_));
    snapshot_ = std::make_unique<TSiteWizardSnapshot>(site_);
    names_ = std::make_unique<TSiteWizardNames>(mode_, context_.DefaultRoot, context_.Sites);
    rules_ = std::make_unique<TFilterRuleList>(site_);
    filterTest_ = new TFilterTestForm(site_, this);

    pages_ = new QTabWidget;
    pages_->setUsesScrollButtons(false);
    pages_->addTab(NewImportPage(), QStringLiteral("Import"));
    pages_->addTab(NewAddressPage(), QStringLiteral("Address"));
    pages_->addTab(NewListOfURLsPage(), QStringLiteral("List of URLs"));
    pages_->addTab(NewAuthenticationPage(), QStringLiteral("Authentication"));
    pages_->addTab(NewFormFillingPage(), QStringLiteral("Form Filling"));
    pages_->addTab(NewRangePage(), QStringLiteral("Range"));
    pages_->addTab(NewFileTypesPage(), QStringLiteral("File Types"));
    pages_->addTab(NewFiltersPage(), QStringLiteral("Filters"));
    pages_->addTab(NewSchedulePage(), QStringLiteral("Schedule"));
    pages_->addTab(NewUpdatePage(), QStringLiteral("Update"));
    pages_->addTab(NewAdvancedPage(), QStringLiteral("Advanced"));
    pages_->setTabVisible(IndexOf(wpImport), mode_ == wmImport);
    pages_->setTabVisible(IndexOf(wpListOfURLs), site_.SiteType() == stMultiPages);
    pages_->setTabVisible(IndexOf(wpFormFilling), site_.SiteType() == stFormFilling);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("The help file is not installed"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TSiteWizardForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSiteWizardForm::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);

    // Names by the fields they show, for finding the boxes that have no label.
    const std::pair<QWidget*, const char*> named[] = {
        {primaryDepth_, "PrimaryDepth"},   {serverDepth_, "ServerDepth"},
        {otherDepth_, "OtherDepth"},       {maxSize_, "MaxFileSize"},
        {minSize_, "MinFileSize"},         {schDay_, "SchDay"},
        {schTime_, "SchTime"},             {group_, "UpdateGroup"},
        {urlFile_, "MultiPagesFile"},
        {urlList_, "StartURLs"},           {loginUrl_, "LoginUrl"}};
    for (const auto& [widget, name] : named) widget->setObjectName(QString::fromUtf8(name));

    LoadPages();
    currentIndex_ = IndexOf(mode_ == wmImport ? wpImport : wpAddress);
    pages_->setCurrentIndex(currentIndex_);
    connect(pages_, &QTabWidget::currentChanged, this, &TSiteWizardForm::PageChanged);
    name_->selectAll();
}

TSiteWizardForm::~TSiteWizardForm() = default;

TSiteWizardPage TSiteWizardForm::PageAt(int index) const {
    return static_cast<TSiteWizardPage>(index);
}

int TSiteWizardForm::IndexOf(TSiteWizardPage page) const {
    return static_cast<int>(page);
}

std::string TSiteWizardForm::CategoryPath() const {
    return category_->Path();
}

bool TSiteWizardForm::FileSettingsChanged() const {
    return fileSettingsChanged_ || rules_->FileSettingsChanged();
}

QWidget* TSiteWizardForm::NewImportPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(NewHelpNote(
        {"Use this form to:", "Import a site from another offline browser.",
         "Import a Marlowe site if Open Site(s) fails.", "", "Do not use this form to:",
         "Import a site from Marlowe: Use the menu item ", "Utilities/Import Site(s) instead.", "",
         "Notes: ", "If you import a site from another offline browser you can only ",
         "update the site if the site was downloaded using the same ",
         "directory structure and filenames as used on the server.",
         "Every file in the folder you specify will be downloaded, even ",
         "those which are not linked from the site."}));
    layout->addStretch();
    return page;
}

QWidget* TSiteWizardForm::NewAddressPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    address_ = new QLineEdit;
    address_->setMinimumWidth(320);
    addressLabel_ = new QLabel(site_.SiteType() == stFormFilling
                                   ? QStringLiteral("Address of page containing the form to fill in")
                                   : QStringLiteral("&Address of the site:"));
    addressLabel_->setBuddy(address_);
    form->addRow(addressLabel_, address_);
    name_ = new QLineEdit;
    form->addRow(QStringLiteral("&Name of the site:"), name_);
    category_ = new TCategoryBox(context_.Sites);
    category_->Select(context_.Category);
    form->addRow(QStringLiteral("Category (in site tree)"), category_);
    folder_ = new QLineEdit;
    selectFolder_ = new QPushButton(QStringLiteral("Se&lect"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(selectFolder_);
    folderLabel_ = new QLabel(mode_ == wmImport ? QStringLiteral("Folder containing downloaded site:")
                                                : QStringLiteral("&Folder to download the site into:"));
    folderLabel_->setBuddy(folder_);
    form->addRow(folderLabel_, folderRow);
    if (mode_ == wmEdit) {
        folder_->setReadOnly(true);
        folder_->setEnabled(false);
        selectFolder_->hide();
    }
    connect(address_, &QLineEdit::textChanged, this, &TSiteWizardForm::AddressChanged);
    connect(address_, &QLineEdit::editingFinished, this, &TSiteWizardForm::AddressChanged);
    connect(name_, &QLineEdit::textEdited, this, [this] { names_->NameTyped(); });
    connect(name_, &QLineEdit::textChanged, this, &TSiteWizardForm::NameChanged);
    connect(folder_, &QLineEdit::textEdited, this, [this] { names_->FolderTyped(); });
    connect(selectFolder_, &QPushButton::clicked, this, &TSiteWizardForm::SelectFolder);
    return page;
}

QWidget* TSiteWizardForm::NewListOfURLsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    urlSource_ = new QButtonGroup(this);
    urlFile_ = new QLineEdit;
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    connect(browse, &QPushButton::clicked, this, &TSiteWizardForm::BrowseURLFile);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(AddRadio(urlSource_, "Read URLs from a file", kFromFile));
    fileRow->addWidget(urlFile_, 1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    layout->addWidget(AddRadio(urlSource_, "Specify a list of URLs", kFromList));
    urlList_ = new QPlainTextEdit;
    urlList_->setTabChangesFocus(true);
    urlList_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(urlList_, 1);
    auto* generate = new QPushButton(QStringLiteral("Generate"));
    connect(generate, &QPushButton::clicked, this, &TSiteWizardForm::OpenURLGenerator);
    layout->addLayout(Row({generate}));
    connect(urlSource_, &QButtonGroup::idToggled, this, &TSiteWizardForm::ApplyEnabling);
    return page;
}

QWidget* TSiteWizardForm::NewAuthenticationPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    login_ = new QCheckBox(QStringLiteral("Site requires logging in"));
    layout->addWidget(login_);
    loginDetails_ = new QWidget;
    auto* details = new QVBoxLayout(loginDetails_);
    details->setContentsMargins(0, 0, 0, 0);
    authPrompt_ = AddRadioButtons(this, *details,
                                  {"Prompt me for details each time I download",
                                   "Log me in automatically"});
    auto* form = new QFormLayout;
    userName_ = new QLineEdit;
    form->addRow(QStringLiteral("Username:"), userName_);
    password_ = NewPasswordEdit();
    form->addRow(QStringLiteral("Password:"), password_);
    details->addLayout(form);
    loginAt_ = new QButtonGroup(this);
    details->addWidget(AddRadio(loginAt_, "Log me in at the starting page", 0));
    loginUrl_ = new QLineEdit;
    auto* loginRow = new QHBoxLayout;
    loginRow->addWidget(AddRadio(loginAt_, "Log me in at this page:", 1));
    loginRow->addWidget(loginUrl_, 1);
    details->addLayout(loginRow);
    auto* testLogin = new QPushButton(QStringLiteral("Test login"));
    connect(testLogin, &QPushButton::clicked, this, &TSiteWizardForm::TestLogin);
    details->addLayout(Row({testLogin}));
    httpLogin_ = new QCheckBox(QStringLiteral("Force HTTP authentication (advanced)"));
    httpLogin_->hide();
    details->addWidget(httpLogin_);
    layout->addWidget(loginDetails_);
    layout->addStretch();
    connect(login_, &QCheckBox::toggled, this, &TSiteWizardForm::ApplyEnabling);
    connect(authPrompt_, &QButtonGroup::idToggled, this, &TSiteWizardForm::ApplyEnabling);
    connect(loginAt_, &QButtonGroup::idToggled, this, &TSiteWizardForm::ApplyEnabling);
    return page;
}

QWidget* TSiteWizardForm::NewFormFillingPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* details = new QPushButton(QStringLiteral("Details"));
    connect(details, &QPushButton::clicked, this, &TSiteWizardForm::FillForm);
    layout->addLayout(Row({details}));
    layout->addStretch();
    return page;
}

QWidget* TSiteWizardForm::NewRangePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* primary = new QVBoxLayout;
    primaryRange_ = new QButtonGroup(this);
    primary->addWidget(AddRadio(primaryRange_, "&Single page", kSinglePage));
    primary->addWidget(AddRadio(primaryRange_, "&Whole site", kWholeSite));
    primaryDepth_ = NewNumberBox(1, 1000);
    primary->addLayout(Row({AddRadio(primaryRange_, "Up to a depth of", kDepth), primaryDepth_,
                            new QLabel(QStringLiteral("pages"))}));
    primaryOnlySubs_ = new QCheckBox(QStringLiteral("Sub-pages &only"));
    primary->addWidget(primaryOnlySubs_);
    layout->addWidget(NewGroup("This server", primary));

    auto* servers = new QVBoxLayout;
    graphicServers_ = new QCheckBox(QStringLiteral("Fetch graphics from other servers"));
    servers->addWidget(graphicServers_);
    serverRange_ = new QButtonGroup(this);
    servers->addWidget(AddRadio(serverRange_, "Don't visit other servers", kNoServers));
    serverDepth_ = NewNumberBox(1, 1000);
    servers->addLayout(Row({AddRadio(serverRange_, "Up to a depth of", kServerDepth),
                            serverDepth_, new QLabel(QStringLiteral("servers"))}));
    layout->addWidget(NewGroup("Other servers", servers));

    auto* other = new QVBoxLayout;
    otherRange_ = new QButtonGroup(this);
    otherDepth_ = NewNumberBox(1, 1000);
    other->addLayout(Row({AddRadio(otherRange_, "Up to a depth of", kOtherDepth), otherDepth_,
                          new QLabel(QStringLiteral("pages"))}));
    other->addWidget(AddRadio(otherRange_, "All pages", kAllPages));
    layout->addWidget(NewGroup("&On other servers", other));
    layout->addStretch();

    connect(primaryOnlySubs_, &QCheckBox::toggled, this, [this] {
        if (!loading_) fileSettingsChanged_ = true;
    });
    for (QButtonGroup* group : {primaryRange_, serverRange_, otherRange_})
        connect(group, &QButtonGroup::idToggled, this, &TSiteWizardForm::ApplyEnabling);
    return page;
}

QWidget* TSiteWizardForm::NewFileTypesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    const char* captions[] = {"Te&xt (Note: HTML files are always downloaded)", "&Graphics",
                              "&Multimedia", "&Others"};
    for (int i = 0; i < 4; ++i) {
        fileTypes_[i] = new QCheckBox(QString::fromUtf8(captions[i]));
        layout->addWidget(fileTypes_[i]);
    }
    fileTypes_[0]->setEnabled(false);
    auto* sizes = new QGridLayout;
    maxSizeOn_ = new QCheckBox(QStringLiteral("Don't download files &larger than"));
    maxSize_ = NewNumberBox(1, 1000000);
    minSizeOn_ = new QCheckBox(QStringLiteral("Don't download files &smaller than"));
    minSize_ = NewNumberBox(1, 1000000);
    sizes->addWidget(maxSizeOn_, 0, 0);
    sizes->addWidget(maxSize_, 0, 1);
    sizes->addWidget(new QLabel(QStringLiteral("Kb")), 0, 2);
    sizes->addWidget(minSizeOn_, 1, 0);
    sizes->addWidget(minSize_, 1, 1);
    sizes->addWidget(new QLabel(QStringLiteral("Kb")), 1, 2);
    sizes->setColumnStretch(3, 1);
    layout->addSpacing(8);
    layout->addLayout(sizes);
    layout->addStretch();
    connect(maxSizeOn_, &QCheckBox::toggled, this, &TSiteWizardForm::ApplyEnabling);
    connect(minSizeOn_, &QCheckBox::toggled, this, &TSiteWizardForm::ApplyEnabling);
    return page;
}

QWidget* TSiteWizardForm::NewFiltersPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* rulesLabel = new QLabel(QStringLiteral("Rules:"));
    ruleList_ = new QListWidget;
    rulesLabel->setBuddy(ruleList_);
    layout->addWidget(rulesLabel, 0, 0);
    layout->addWidget(ruleList_, 1, 0);
    auto* buttons = new QVBoxLayout;
    auto* newRule = new QPushButton(QStringLiteral("Ne&w"));
    editRule_ = new QPushButton(QStringLiteral("&Edit"));
    deleteRule_ = new QPushButton(QStringLiteral("&Delete"));
    auto* test = new QPushButton(QStringLiteral("&Test"));
    moveUp_ = new QPushButton(QStringLiteral("Move &Up"));
    moveDown_ = new QPushButton(QStringLiteral("Move &Down"));
    for (QPushButton* button : {newRule, editRule_, deleteRule_, test, moveUp_, moveDown_})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 1);
    advancedFiltering_ = new QCheckBox(QStringLiteral("Use advanced &filter expression"));
    layout->addWidget(advancedFiltering_, 2, 0, 1, 2);
    auto* expressionRow = new QHBoxLayout;
    expressionLabel_ = new QLabel(QStringLiteral("Expression:"));
    expression_ = new QLineEdit;
    expressionLabel_->setBuddy(expression_);
    expressionRow->addWidget(expressionLabel_);
    expressionRow->addWidget(expression_, 1);
    layout->addLayout(expressionRow, 3, 0, 1, 2);

    connect(ruleList_, &QListWidget::currentRowChanged, this, &TSiteWizardForm::ApplyEnabling);
    connect(newRule, &QPushButton::clicked, this, [this] { OpenFilterEditor(-1); });
    connect(editRule_, &QPushButton::clicked, this,
            [this] { OpenFilterEditor(ruleList_->currentRow()); });
    connect(test, &QPushButton::clicked, this, [this] {
        filterTest_->Evaluate();
        filterTest_->show();
        filterTest_->raise();
    });
    connect(deleteRule_, &QPushButton::clicked, this, [this] {
        const int row = ruleList_->currentRow();
        rules_->Delete(row);
        expression_->setText(Text(site_.AdvancedExpression()));
        ShowRules(std::min(row, rules_->Count() - 1));
    });
    connect(moveUp_, &QPushButton::clicked, this, [this] {
        const int row = ruleList_->currentRow();
        if (rules_->MoveUp(row)) {
            expression_->setText(Text(site_.AdvancedExpression()));
            ShowRules(row - 1);
        }
    });
    connect(moveDown_, &QPushButton::clicked, this, [this] {
        const int row = ruleList_->currentRow();
        if (rules_->MoveDown(row)) {
            expression_->setText(Text(site_.AdvancedExpression()));
            ShowRules(row + 1);
        }
    });
    connect(advancedFiltering_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        site_.SetAdvancedFiltering(on);
        rules_->SetFileSettingsChanged();
        ShowRules(ruleList_->currentRow());
    });
    connect(expression_, &QLineEdit::textEdited, this, [this](const QString& text) {
        site_.SetAdvancedExpression(Text(text));
        rules_->SetFileSettingsChanged();
        filterTest_->Evaluate();
    });
    return page;
}

QWidget* TSiteWizardForm::NewSchedulePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* when = new QVBoxLayout;
    schWhen_ = new QButtonGroup(this);
    when->addWidget(AddRadio(schWhen_, "&Now", 0));
    when->addWidget(AddRadio(schWhen_, "Only when  I press the &Go button", 1));
    schDay_ = new QComboBox;
    schDay_->addItems({QStringLiteral("Today"), QStringLiteral("Tomorrow")});
    for (const char* day : kDayNames) schDay_->addItem(QString::fromUtf8(day));
    when->addLayout(Row({AddRadio(schWhen_, "On this &day:", 2), schDay_}));
    schTime_ = new TMinutesBox;
    auto* timeLabel = new QLabel(QStringLiteral("At this &time:"));
    timeLabel->setBuddy(schTime_);
    when->addLayout(Row({timeLabel, schTime_}));
    layout->addWidget(NewGroup("Schedule: Set a one off download", when));
    layout->addStretch();
    connect(schTime_, &QSpinBox::valueChanged, this, [this] {
        if (!loading_) oneOffTimeChanged_ = true;
    });
    return page;
}

QWidget* TSiteWizardForm::NewUpdatePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* box = new QVBoxLayout;
    updateKind_ = new QButtonGroup(this);
    box->addWidget(AddRadio(updateKind_, "Don't set an Update - download manually", kManual));
    group_ = new QComboBox;
    group_->setMinimumContentsLength(16);
    auto* editGroups = new QPushButton(QStringLiteral("Edit"));
    editGroups->setEnabled(context_.UpdateGroups != nullptr);
    connect(editGroups, &QPushButton::clicked, this, &TSiteWizardForm::OpenGroupEditor);
    box->addLayout(Row({AddRadio(updateKind_, "Use this Update Group:", kUseGroup), group_,
                        editGroups}));
    box->addWidget(
        AddRadio(updateKind_, "Update at the following date(s)/time(s):", kOwnTimes));

    repeat_ = new TRepeatControls("&Date", "&Time", "(minutes)");
    repeat_->OnTimeChanged = [this] {
        if (!loading_) updateTimeChanged_ = true;
    };
    box->addWidget(repeat_);
    layout->addWidget(NewGroup("Update: Set a repeating download", box));
    layout->addStretch();

    connect(updateKind_, &QButtonGroup::idToggled, this, &TSiteWizardForm::ApplyEnabling);
    return page;
}

QWidget* TSiteWizardForm::NewAdvancedPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    changeExtensions_ =
        new QCheckBox(QStringLiteral("Change file extensions to match type (recommended)"));
    layout->addWidget(changeExtensions_);
    ignoreQuery_ = new QCheckBox(QStringLiteral("Ignore query string when comparing filenames"));
    layout->addWidget(ignoreQuery_);
    layout->addWidget(NewHelpNote({"Check this if the site loops endlessy over the same files ",
                                   "due to a unique identifier being added to the end of the ",
                                   "URL (query string)"}));
    storeCookies_ = new QCheckBox(QStringLiteral("Store cookies (recommended)"));
    layout->addWidget(storeCookies_);
    noReParse_ = new QCheckBox(QStringLiteral("Copy site (Don't ReParse )"));
    layout->addWidget(noReParse_);
    layout->addWidget(NewHelpNote({"Use the above option to create an exact copy of the site ",
                                   "as stored on the server. Links will not be changed and ",
                                   "the site may not be browseable on your machine."}));
    rewriteHttps_ = new QCheckBox(QStringLiteral("Rewrite HTTPS links as HTTP"));
    layout->addWidget(rewriteHttps_);
    auto* updating = new QVBoxLayout;
    quickUpdate_ =
        new QCheckBox(QStringLiteral("When updating use quick update (Checks HTML only)"));
    updating->addWidget(quickUpdate_);
    deleteOnUpdate_ =
        new QCheckBox(QStringLiteral("When updating delete files no longer on server"));
    updating->addWidget(deleteOnUpdate_);
    layout->addWidget(NewGroup("Updating options", updating));
    layout->addStretch();
    return page;
}

void TSiteWizardForm::LoadPages() {
    loading_ = true;
    name_->setText(Text(site_.Name()));
    folder_->setText(Text(site_.Folder()));
    if (site_.SiteType() == stMultiPages) {
        CheckRadio(*urlSource_, site_.MultiPagesFile().empty() ? kFromList : kFromFile);
        urlFile_->setText(Text(site_.MultiPagesFile()));
        QStringList lines;
        for (int i = 0; i < site_.StartURLs().Count(); ++i)
            if (!site_.StartURLs().Item(i).Url().empty())
                lines << Text(site_.StartURLs().Item(i).Url());
        urlList_->setPlainText(lines.join(QLatin1Char('\n')));
        address_->setEnabled(false);
        addressLabel_->setEnabled(false);
    } else {
        address_->setText(Text(site_.FirstStartAddress()));
    }

    login_->setChecked(site_.Login());
    CheckRadio(*authPrompt_, site_.AuthPrompt() ? 0 : 1);
    CheckRadio(*loginAt_, site_.UseLoginUrl() ? 1 : 0);
    loginUrl_->setText(Text(site_.LoginUrl()));
    userName_->setText(Text(site_.UserName()));
    password_->setText(Text(site_.Password()));
    httpLogin_->setChecked(site_.HttpLogin());

    for (int i = 0; i < 4; ++i)
        fileTypes_[i]->setChecked((site_.FileTypes() & FileTypeBit(kFileTypeGroups[i])) != 0);
    maxSizeOn_->setChecked(site_.MaxFileSize() >= 0);
    maxSize_->setValue(std::abs(site_.MaxFileSize()));
    minSizeOn_->setChecked(site_.MinFileSize() >= 0);
    minSize_->setValue(std::abs(site_.MinFileSize()));

    const int primary = site_.PrimaryDepth();
    CheckRadio(*primaryRange_, primary > 1 ? kDepth : primary == 1 ? kSinglePage : kWholeSite);
    primaryDepth_->setValue(std::abs(primary));
    primaryOnlySubs_->setChecked(site_.PrimaryOnlySubs());
    graphicServers_->setChecked(site_.GraphicServers());
    CheckRadio(*serverRange_, site_.ServerDepth() > 0 ? kServerDepth : kNoServers);
    serverDepth_->setValue(std::abs(site_.ServerDepth()));
    CheckRadio(*otherRange_, site_.OtherDepth() > 0 ? kOtherDepth : kAllPages);
    otherDepth_->setValue(std::abs(site_.OtherDepth()));

    CheckRadio(*schWhen_, std::clamp(site_.SchWhen(), 0, 2));
    schDay_->setCurrentIndex(std::clamp(site_.SchDay(), 0, 8));
    schTime_->setValue(site_.SchTime());

    ShowGroups();
    const int groupIndex = group_->findData(site_.ScheduleRefNo());
    group_->setCurrentIndex(groupIndex >= 0 ? groupIndex : 0);
    if (site_.UpdWhen() != 0 || site_.ScheduleRefNo() >= 0)
        CheckRadio(*updateKind_, groupIndex >= 0 ? kUseGroup : kOwnTimes);
    else
        CheckRadio(*updateKind_, kManual);
    repeat_->SetOnSelectedDays(site_.UpdWhen() == 2);
    repeat_->SetDays(site_.UpdDays());
    repeat_->SetDate(site_.UpdDate());
    repeat_->SetEvery(site_.UpdEveryTime() > 0);
    repeat_->SetAtTime(std::abs(site_.UpdTime()));
    repeat_->SetEveryTime(std::abs(site_.UpdEveryTime()));
    repeat_->SetEveryStart(std::abs(site_.UpdEveryStart()));
    repeat_->SetEveryFinish(std::abs(site_.UpdEveryFinish()));

    advancedFiltering_->setChecked(site_.AdvancedFiltering());
    expression_->setText(Text(site_.AdvancedExpression()));
    ShowRules(-1);

    changeExtensions_->setChecked(site_.ChangeExtensions());
    ignoreQuery_->setChecked(site_.IgnoreQuery());
    storeCookies_->setChecked(site_.StoreCookies());
    noReParse_->setChecked(site_.NoReParse());
    rewriteHttps_->setChecked(site_.RewriteHttps());
    quickUpdate_->setChecked(site_.QuickUpdate());
    deleteOnUpdate_->setChecked(site_.DeleteOnUpdate());

    loading_ = false;
    names_->PagesLoaded();
    ApplyEnabling();
}

void TSiteWizardForm::StorePages() {
    site_.SetName(Text(name_->text()));
    if (site_.SiteType() == stMultiPages) {
        const bool fromFile = urlSource_->checkedId() == kFromFile;
        site_.SetMultiPagesFile(fromFile ? Text(urlFile_->text()) : std::string());
        site_.StartURLs().Clear();
        for (const QString& line : urlList_->toPlainText().split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) site_.StartURLs().Add().SetUrl(Text(line.trimmed()));
    } else {
        site_.SetFirstStartAddress(Text(address_->text()));
    }
    site_.SetFolder(Text(folder_->text()));
    site_.SetLogin(login_->isChecked());
    site_.SetAuthPrompt(authPrompt_->checkedId() != 1);
    site_.SetUseLoginUrl(loginAt_->checkedId() == 1);
    site_.SetLoginUrl(Text(loginUrl_->text()));
    site_.SetUserName(Text(userName_->text()));
    site_.SetPassword(Text(password_->text()));
    site_.SetHttpLogin(httpLogin_->isChecked());

    TFileTypeSet types = 0;
    for (int i = 0; i < 4; ++i)
        if (fileTypes_[i]->isChecked()) types |= FileTypeBit(kFileTypeGroups[i]);
    site_.SetFileTypes(types);
    site_.SetMaxFileSize(maxSizeOn_->isChecked() ? maxSize_->value() : -maxSize_->value());
    site_.SetMinFileSize(minSizeOn_->isChecked() ? minSize_->value() : -minSize_->value());

    site_.SetPrimaryOnlySubs(primaryOnlySubs_->isChecked());
    site_.SetGraphicServers(graphicServers_->isChecked());
    switch (primaryRange_->checkedId()) {
        case kDepth:
            site_.SetPrimaryDepth(primaryDepth_->value());
            break;
        case kSinglePage:
            site_.SetPrimaryDepth(1);
            break;
        default:
            site_.SetPrimaryDepth(-primaryDepth_->value());
    }
    site_.SetServerDepth(serverRange_->checkedId() == kServerDepth ? serverDepth_->value()
                                                                   : -serverDepth_->value());
    site_.SetOtherDepth(otherRange_->checkedId() == kOtherDepth ? otherDepth_->value()
                                                                : -otherDepth_->value());

    site_.SetAdvancedFiltering(advancedFiltering_->isChecked());
    site_.SetAdvancedExpression(Text(expression_->text()));

    const int when = schWhen_->checkedId();
    site_.SetSchWhen(when == 0 || when == 1 ? when : 2);
    site_.SetSchDay(schDay_->currentIndex());
    site_.SetSchTime(schTime_->value());

    const int kind = updateKind_->checkedId();
    site_.SetScheduleRefNo(kind == kUseGroup && group_->currentIndex() >= 0
                               ? group_->currentData().toInt()
                               : -1);
    site_.SetUpdWhen(kind == kManual ? 0 : repeat_->OnSelectedDays() ? 2 : 3);
    site_.SetUpdDays(repeat_->Days());
    site_.SetUpdDate(repeat_->Date());
    const bool every = repeat_->Every();
    site_.SetUpdTime(every ? -repeat_->AtTime() : repeat_->AtTime());
    site_.SetUpdEveryTime(every ? repeat_->EveryTime() : -repeat_->EveryTime());
    site_.SetUpdEveryStart(repeat_->EveryStart());
    site_.SetUpdEveryFinish(repeat_->EveryFinish());

    site_.SetQuickUpdate(quickUpdate_->isChecked());
    site_.SetChangeExtensions(changeExtensions_->isChecked());
    // The rule list keeps the site's rules as shown; a bad expression was
    // reported when the Filters page was left.
    try {
        site_.Filters().ItemsComplete();
    } catch (const Exception&) {
    }
    site_.SetDeleteOnUpdate(deleteOnUpdate_->isChecked());
    site_.SetNoReParse(noReParse_->isChecked());
    site_.SetIgnoreQuery(ignoreQuery_->isChecked());
    site_.SetStoreCookies(storeCookies_->isChecked());
    site_.SetRewriteHttps(rewriteHttps_->isChecked());
}

void TSiteWizardForm::OpenFilterEditor(int row) {
    auto* editor = new TFilterEditorForm(row < 0 ? TFilterEditorForm::NewRule() : rules_->Rule(row),
                                         this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::accepted, this, [this, editor, row] {
        if (row < 0) {
            rules_->Append(editor->Rule());
            ShowRules(rules_->Count() - 1);
        } else {
            rules_->Replace(row, editor->Rule());
            ShowRules(row);
        }
    });
    editor->open();
}

void TSiteWizardForm::OpenURLGenerator() {
    CheckRadio(*urlSource_, kFromList);
    auto* generator = new TURLGeneratorForm(this);
    generator->setAttribute(Qt::WA_DeleteOnClose);
    connect(generator, &QDialog::accepted, this, [this, generator] {
        urlList_->setPlainText(
            generator->Lines().join(QLatin1Char('\n')).replace(QStringLiteral("\r\n"),
                                                                QStringLiteral("\n")));
    });
    generator->open();
}

void TSiteWizardForm::ShowGroups() {
    group_->clear();
    if (context_.UpdateGroups == nullptr) return;
    for (const TSchedule* group : GroupsByName(*context_.UpdateGroups))
        group_->addItem(Text(group->Name), group->RefNo);
}

void TSiteWizardForm::OpenGroupEditor() {
    auto* editor = new TEditSchedules(*context_.UpdateGroups, context_.RecomputeSchedule, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    const int shown = group_->currentData().isValid() ? group_->currentData().toInt() : -1;
    editor->SelectGroup(shown);
    connect(editor, &QDialog::finished, this, [this, editor] {
        const int edited = editor->LastEdited();
        ShowGroups();
        const int index = group_->findData(edited);
        if (index >= 0) group_->setCurrentIndex(index);
    });
    editor->open();
}

void TSiteWizardForm::ShowRules(int select) {
    filterTest_->Evaluate();
    ruleList_->clear();
    for (const std::string& text : rules_->Texts()) ruleList_->addItem(Text(text));
    ruleList_->setCurrentRow(select);
    ApplyEnabling();
}

void TSiteWizardForm::ApplyEnabling() {
    if (loading_) return;
    loginDetails_->setVisible(login_->isChecked());
    const bool automatic = authPrompt_->checkedId() == 1;
    userName_->setEnabled(automatic);
    password_->setEnabled(automatic);
    loginUrl_->setEnabled(loginAt_->checkedId() == 1);

    urlFile_->setEnabled(urlSource_->checkedId() == kFromFile);
    urlList_->setEnabled(urlSource_->checkedId() == kFromList);

    primaryDepth_->setEnabled(primaryRange_->checkedId() != kSinglePage);
    serverDepth_->setEnabled(serverRange_->checkedId() == kServerDepth);
    otherDepth_->setEnabled(otherRange_->checkedId() == kOtherDepth);
    maxSize_->setEnabled(maxSizeOn_->isChecked());
    minSize_->setEnabled(minSizeOn_->isChecked());

    const TFilterRuleList::TButtons buttons = rules_->Buttons(ruleList_->currentRow());
    editRule_->setEnabled(buttons.Edit);
    deleteRule_->setEnabled(buttons.Delete);
    moveUp_->setEnabled(buttons.MoveUp);
    moveDown_->setEnabled(buttons.MoveDown);
    expression_->setEnabled(advancedFiltering_->isChecked());
    expressionLabel_->setEnabled(advancedFiltering_->isChecked());

    const int kind = updateKind_->checkedId();
    group_->setEnabled(kind == kUseGroup);
    repeat_->ApplyEnabling(kind == kOwnTimes);
}

void TSiteWizardForm::AddressChanged() {
    if (loading_) return;
    if (std::optional<std::string> name = names_->NameForAddress(Text(address_->text())))
        if (Text(*name) != name_->text()) name_->setText(Text(*name));
}

void TSiteWizardForm::NameChanged() {
    if (loading_) return;
    if (std::optional<std::string> folder = names_->FolderForName(Text(name_->text())))
        folder_->setText(Text(*folder));
}

void TSiteWizardForm::SelectFolder() {
    QString start = QDir::rootPath();
    if (mode_ == wmImport && std::filesystem::is_directory(context_.DefaultRoot))
        start = Text(context_.DefaultRoot);
    const QString chosen = QFileDialog::getExistingDirectory(this, folderLabel_->text(), start);
    if (chosen.isEmpty()) return;
    names_->FolderTyped();
    folder_->setText(QDir(chosen).absolutePath() + QLatin1Char('/'));
}

void TSiteWizardForm::BrowseURLFile() {
    QString start = urlFile_->text();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Read URLs from a file"), start,
        QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!chosen.isEmpty()) urlFile_->setText(chosen);
}

TSiteWizardValues TSiteWizardForm::Values() const {
    TSiteWizardValues values;
    values.SiteType = site_.SiteType();
    values.Address = Text(address_->text());
    values.Name = Text(name_->text());
    values.Folder = Text(folder_->text());
    values.ReadURLsFromFile = urlSource_->checkedId() == kFromFile;
    values.URLFile = Text(urlFile_->text());
    for (const QString& line : urlList_->toPlainText().split(QLatin1Char('\n')))
        values.URLList.push_back(Text(line));
    values.Filters = &site_.Filters();
    values.OneOffTimeChanged = oneOffTimeChanged_;
    values.OnThisDay = schWhen_->checkedId() == 2;
    values.UpdateTimeChanged = updateTimeChanged_;
    values.UpdateOnDays = updateKind_->checkedId() == kOwnTimes && repeat_->DateChosen();
    return values;
}

bool TSiteWizardForm::PassChecks(TSiteWizardPage page) {
    const std::optional<TSiteWizardProblem> problem = CheckPage(page, Values());
    if (!problem) return true;
    if (problem->Kind == TSiteWizardProblem::Question) {
        // Asked once: the time counts as seen whatever the answer.
        (page == wpSchedule ? oneOffTimeChanged_ : updateTimeChanged_) = false;
        if (prompt_(this, Text(problem->Message), pkQuestion)) return true;
    } else {
        prompt_(this, Text(problem->Message), pkError);
    }
    return false;
}

void TSiteWizardForm::FocusProblem(TSiteWizardPage page) {
    if (page == wpAddress) {
        for (QLineEdit* box : {address_, name_, folder_})
            if (box->isEnabled() && box->text().isEmpty()) {
                box->setFocus();
                return;
            }
        folder_->setFocus();
    } else if (page == wpFilters) {
        ruleList_->setFocus();
    } else if (page == wpListOfURLs) {
        (urlSource_->checkedId() == kFromFile ? static_cast<QWidget*>(urlFile_) : urlList_)
            ->setFocus();
    }
}

void TSiteWizardForm::PageChanged(int index) {
    if (switchingBack_) return;
    const int left = currentIndex_;
    currentIndex_ = index;
    if (left < 0 || PassChecks(PageAt(left))) return;
    switchingBack_ = true;
    pages_->setCurrentIndex(left);
    currentIndex_ = left;
    switchingBack_ = false;
    FocusProblem(PageAt(left));
}

void TSiteWizardForm::accept() {
    const TSiteWizardPage page = PageAt(pages_->currentIndex());
    if (!PassChecks(page)) {
        FocusProblem(page);
        return;
    }
    StorePages();
    QDialog::accept();
}

void TSiteWizardForm::reject() {
    if (!prompt_(this, Text(CloseQuestion(mode_)), pkQuestion)) return;
    if (mode_ == wmEdit) snapshot_->Restore(site_);
    if (mode_ == wmNew) StorePages();
    QDialog::reject();
}

void TSiteWizardForm::TestLogin() {
    TAuthData details;
    const QString address = address_->text().trimmed();
    const QString loginPage = loginUrl_->text().trimmed();
    if (loginAt_->checkedId() == 1 && !loginPage.isEmpty()) {
        details.Address = Text(loginPage);
        details.Target = Text(address);
    } else {
        details.Address = Text(address);
    }
    details.UserName = Text(userName_->text());
    details.Password = Text(password_->text());
    const TAuthData result = context_.TestLogin(details);
    if (!result.Success) return;
    userName_->setText(Text(result.UserName));
    password_->setText(Text(result.Password));
    if (result.LoginKind == 1) httpLogin_->setChecked(true);
}

void TSiteWizardForm::FillForm() {
    TAuthData details;
    details.Address = Text(address_->text().trimmed());
    details.Target = details.Address;
    details.UserName = Text(userName_->text());
    details.Password = Text(password_->text());
    TWAFormFiller* existing = StartFormFiller(site_);
    auto fresh = existing != nullptr ? nullptr : std::make_unique<TWAFormFiller>();
    TWAFormFiller& action = existing != nullptr ? *existing : *fresh;
    if (!context_.FillForm(details, action) || fresh == nullptr) return;
    AttachFormFiller(site_, std::move(fresh), details.Address);
}

}  // namespace quillon
