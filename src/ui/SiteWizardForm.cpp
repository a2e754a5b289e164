/*
 * Assembles the site wizard dialog and drives its page checks. The constructor fills in default
 * login and form-filling callbacks, applies a new site's kind defaults and snapshots the site. It
 * then creates the helpers for names, rules and filter testing, builds all eleven tabs, hides the
 * unused ones and loads the pages. Tab index and TSiteWizardPage convert by a plain cast, so the
 * tabs are added in enum order. Leaving a tab runs that tab's checks and switches back when they
 * fail. OK checks the current tab, then stores the pages; Cancel asks first.
 */
#include "ui/SiteWizardForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/FilterRuleList.h"
#include "app/SiteWizardNames.h"
#include "app/SiteWizardSnapshot.h"
#include "foundation/Exceptions.h"
#include "sitemodel/Site.h"
#include "sitemodel/WebActions.h"
#include "ui/BrowserWizardForm.h"
#include "ui/CategoryBox.h"
#include "ui/DialogControls.h"
#include "ui/FilterTestForm.h"
#include "ui/MinutesBox.h"
#include "ui/RepeatControls.h"
#include "ui/SiteWizardControls.h"

namespace quillon {

using namespace site_wizard;

namespace {

// wmNew, and any value the switch does not name, gets the title New Site.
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
    : QDialog(parent),
      site_(site),
      mode_(mode),
      context_(std::move(context)),
      prompt_(ShowDialogPrompt) {
    // Empty callbacks are replaced with the browser wizard's login test and form filler, parented
    // to this dialog.
    if (!context_.TestLogin)
        context_.TestLogin = [this](const TAuthData& details) {
            return TBrowserWizardForm::TestLogin(details, this);
        };
    if (!context_.FillForm)
        context_.FillForm = [this](const TAuthData& details, TWAFormFiller& action) {
            return TBrowserWizardForm::FormFilling(details, action, this);
        };
    // Site types ordered after stFormFilling have no pages, so edit mode throws before any widget
    // is built.
    if (mode_ == wmEdit && site_.SiteType() > stFormFilling) throw Exception("Unknown Site Type");
    // Kind defaults apply to new sites only, before the snapshot and before the pages load, so the
    // pages show them.
    if (mode_ == wmNew) ApplyKindDefaults(site_, kind);
    setWindowTitle(Caption(mode_));
    // The snapshot records the site before any page changes it; reject uses it to undo an edit.
    snapshot_ = std::make_unique<TSiteWizardSnapshot>(site_);
    names_ = std::make_unique<TSiteWizardNames>(mode_, context_.DefaultRoot, context_.Sites);
    rules_ = std::make_unique<TFilterRuleList>(site_);
    // The test form is parented to the wizard, so Qt deletes it with the dialog. It must exist
    // before NewFiltersPage, whose handlers call Evaluate on it.
    filterTest_ = new TFilterTestForm(site_, this);

    // The tabs must be added in TSiteWizardPage order, because PageAt and IndexOf simply cast
    // between a tab index and the enum value.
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
    // Hiding a tab keeps its index, so the cast mapping still holds. Import shows only when
    // importing, List of URLs only for stMultiPages sites and Form Filling only for stFormFilling
    // sites.
    pages_->setTabVisible(IndexOf(wpImport), mode_ == wmImport);
    pages_->setTabVisible(IndexOf(wpListOfURLs), site_.SiteType() == stMultiPages);
    pages_->setTabVisible(IndexOf(wpFormFilling), site_.SiteType() == stFormFilling);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    // Help is shown but disabled.
    help->setEnabled(false);
    help->setToolTip(QStringLiteral("The help file is not installed"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TSiteWizardForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSiteWizardForm::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);

    // Names by the fields they show, for finding the boxes that have no label.
    const std::pair<QWidget*, const char*> named[] = {
        {primaryDepth_, "PrimaryDepth"}, {serverDepth_, "ServerDepth"},
        {otherDepth_, "OtherDepth"},     {maxSize_, "MaxFileSize"},
        {minSize_, "MinFileSize"},       {schDay_, "SchDay"},
        {schTime_, "SchTime"},           {group_, "UpdateGroup"},
        {urlFile_, "MultiPagesFile"},    {urlList_, "StartURLs"},
        {loginUrl_, "LoginUrl"}};
    for (const auto& [widget, name] : named) widget->setObjectName(QString::fromUtf8(name));

    // The pages load after every widget exists and before currentChanged is connected, so
    // selecting the first tab below runs no page checks.
    LoadPages();
    // Import mode opens on Import, every other mode on Address. currentIndex_ marks that tab as
    // the one left on the first switch.
    currentIndex_ = IndexOf(mode_ == wmImport ? wpImport : wpAddress);
    pages_->setCurrentIndex(currentIndex_);
    connect(pages_, &QTabWidget::currentChanged, this, &TSiteWizardForm::PageChanged);
    // The loaded name is selected, so typing replaces it.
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
    // True when Sub-pages only was toggled, or when rules_ reports a change to the filters.
    return fileSettingsChanged_ || rules_->FileSettingsChanged();
}

void TSiteWizardForm::ApplyEnabling() {
    if (loading_) return;
    loginDetails_->setVisible(login_->isChecked());
    // authPrompt_ id 1 enables the user name and password. loginAt_ id 1 likewise enables the
    // login URL.
    const bool automatic = authPrompt_->checkedId() == 1;
    userName_->setEnabled(automatic);
    password_->setEnabled(automatic);
    loginUrl_->setEnabled(loginAt_->checkedId() == 1);

    urlFile_->setEnabled(urlSource_->checkedId() == kFromFile);
    urlList_->setEnabled(urlSource_->checkedId() == kFromList);

    // Each depth box follows its radio group; each size box follows its checkbox.
    primaryDepth_->setEnabled(primaryRange_->checkedId() != kSinglePage);
    serverDepth_->setEnabled(serverRange_->checkedId() == kServerDepth);
    otherDepth_->setEnabled(otherRange_->checkedId() == kOtherDepth);
    maxSize_->setEnabled(maxSizeOn_->isChecked());
    minSize_->setEnabled(minSizeOn_->isChecked());

    // rules_ decides from the row, which is -1 when none is selected, which rule buttons apply.
    const TFilterRuleList::TButtons buttons = rules_->Buttons(ruleList_->currentRow());
    editRule_->setEnabled(buttons.Edit);
    deleteRule_->setEnabled(buttons.Delete);
    moveUp_->setEnabled(buttons.MoveUp);
    moveDown_->setEnabled(buttons.MoveDown);
    expression_->setEnabled(advancedFiltering_->isChecked());
    expressionLabel_->setEnabled(advancedFiltering_->isChecked());

    // The group box is enabled only for kUseGroup; repeat_ is enabled only for kOwnTimes.
    const int kind = updateKind_->checkedId();
    group_->setEnabled(kind == kUseGroup);
    repeat_->ApplyEnabling(kind == kOwnTimes);
}

// Gathers what CheckPage needs from the current widgets. Filters points into site_, so the values
// are only valid while the site lives.
TSiteWizardValues TSiteWizardForm::Values() const {
    TSiteWizardValues values;
    values.SiteType = site_.SiteType();
    values.Address = Text(address_->text());
    values.Name = Text(name_->text());
    values.Folder = Text(folder_->text());
    values.ReadURLsFromFile = urlSource_->checkedId() == kFromFile;
    values.URLFile = Text(urlFile_->text());
    // QString::split keeps empty parts, so an empty box yields one empty entry and a trailing
    // newline adds an empty last entry.
    for (const QString& line : urlList_->toPlainText().split(QLatin1Char('\n')))
        values.URLList.push_back(Text(line));
    values.Filters = &site_.Filters();
    values.OneOffTimeChanged = oneOffTimeChanged_;
    values.OnThisDay = schWhen_->checkedId() == 2;
    values.UpdateTimeChanged = updateTimeChanged_;
    // Update days count only when kOwnTimes is chosen and repeat_ has a date chosen.
    values.UpdateOnDays = updateKind_->checkedId() == kOwnTimes && repeat_->DateChosen();
    return values;
}

bool TSiteWizardForm::PassChecks(TSiteWizardPage page) {
    // CheckPage gives the first problem of the page, if any. An error always keeps the user on the
    // page; a question lets them leave only when the prompt answers yes.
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
    // Address focuses the first enabled empty box among address, name and folder, else the folder.
    // Filters focuses the rule list, and List of URLs the active source. Other pages leave the
    // focus where it is.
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
    // The tab has already switched when this runs. The switch back below re-emits currentChanged,
    // and switchingBack_ makes that nested call do nothing.
    if (switchingBack_) return;
    const int left = currentIndex_;
    currentIndex_ = index;
    // The new tab is recorded first, then the tab being left is checked. A left below zero means
    // no tab was set yet, so there is nothing to check.
    if (left < 0 || PassChecks(PageAt(left))) return;
    switchingBack_ = true;
    pages_->setCurrentIndex(left);
    // currentIndex_ is restored, so the next switch checks this tab again.
    currentIndex_ = left;
    switchingBack_ = false;
    FocusProblem(PageAt(left));
}

void TSiteWizardForm::accept() {
    const TSiteWizardPage page = PageAt(pages_->currentIndex());
    // Only the current tab is checked here; tabs already left were checked as they were left.
    if (!PassChecks(page)) {
        FocusProblem(page);
        return;
    }
    // The pages are stored only after the checks pass.
    StorePages();
    QDialog::accept();
}

void TSiteWizardForm::reject() {
    // Answering no to the mode's close question keeps the dialog open.
    if (!prompt_(this, Text(CloseQuestion(mode_)), pkQuestion)) return;
    // On yes, an edit is undone from the snapshot and a new site's pages are still stored; import
    // mode just closes.
    if (mode_ == wmEdit) snapshot_->Restore(site_);
    if (mode_ == wmNew) StorePages();
    QDialog::reject();
}

}  // namespace quillon
