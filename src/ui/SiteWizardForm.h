#pragma once

// The site properties wizard: one tabbed dialog in which a site is created,
// edited or imported, its pages mapped onto the site's fields. The rules it
// follows (page checks, automatic name and folder, the rule list, undo on
// Cancel) live in src/app; the dialog only shows and asks.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/LoginWizard.h"
#include "app/NewSiteKind.h"
#include "app/SiteWizardChecks.h"
#include "app/SiteWizardMode.h"
#include "ui/DialogControls.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace quillon {

class TCategoryBox;
class TFilterRuleList;
class TFilterTestForm;
class TMinutesBox;
class TRepeatControls;
class TScheduleList;
class TSite;
class TSiteList;
class TSiteWizardNames;
class TSiteWizardSnapshot;
class TWAFormFiller;

class TSiteWizardForm : public QDialog {
public:
    using TPrompt = TDialogPrompt;

    // Where the wizard looks things up: DefaultRoot, the site list in which
    // a new name must be free (may be null) and the update groups (may be
    // null). Both lists are borrowed.
    struct TContext {
        std::string DefaultRoot;
        TSiteList* Sites = nullptr;
        TScheduleList* UpdateGroups = nullptr;
        // Run when the update-group editor changed the groups.
        std::function<void()> RecomputeSchedule;
        // The category the drop-down opens on (a tree path).
        std::string Category = {};
        // The login test and the form-filling wizard; empty: their windows.
        std::function<TAuthData(const TAuthData&)> TestLogin = {};
        std::function<bool(const TAuthData&, TWAFormFiller&)> FillForm = {};
    };

    // A wizard over site (borrowed; it must outlive the dialog). kind counts
    // in new mode only; in edit mode a site type the wizard has no page for
    // raises Exception("Unknown Site Type").
    TSiteWizardForm(TSite& site, TSiteWizardMode mode, TNewSiteKind kind, TContext context,
                    QWidget* parent = nullptr);
    ~TSiteWizardForm() override;

    void SetPrompt(TPrompt prompt) { prompt_ = std::move(prompt); }

    QTabWidget& Pages() { return *pages_; }
    // The page shown at tab index, and the tab index of page.
    TSiteWizardPage PageAt(int index) const;
    int IndexOf(TSiteWizardPage page) const;

    // The tree path of the category chosen on the Address page, where the
    // site is to be filed.
    std::string CategoryPath() const;

    // Set by every change of the rules and by "Sub-pages &only".
    bool FileSettingsChanged() const;
    // The filter test window, which lives as long as the wizard.
    TFilterTestForm& FilterTest() { return *filterTest_; }

    // OK: runs the checks of the active page, then stores every page.
    void accept() override;
    // Every other close: asks the mode's question; on Yes an edit is undone
    // and a new site is stored (its caller removes it).
    void reject() override;

private:
    QWidget* NewImportPage();
    QWidget* NewAddressPage();
    QWidget* NewListOfURLsPage();
    QWidget* NewAuthenticationPage();
    QWidget* NewFormFillingPage();
    QWidget* NewRangePage();
    QWidget* NewFileTypesPage();
    QWidget* NewFiltersPage();
    QWidget* NewSchedulePage();
    QWidget* NewUpdatePage();
    QWidget* NewAdvancedPage();

    void LoadPages();
    void StorePages();
    void ShowRules(int select);
    void ShowGroups();
    void OpenGroupEditor();
    // Opened without blocking; the result is taken when it is accepted.
    void OpenFilterEditor(int row);  // -1: a new rule
    void OpenURLGenerator();
    void ApplyEnabling();
    void AddressChanged();
    void NameChanged();
    void SelectFolder();
    void BrowseURLFile();
    void TestLogin();
    void FillForm();
    void PageChanged(int index);

    TSiteWizardValues Values() const;
    // The first problem of pages shown to the user: false when the user
    // must stay (an error, or No to a question).
    bool PassChecks(TSiteWizardPage page);
    void FocusProblem(TSiteWizardPage page);

    TSite& site_;
    TSiteWizardMode mode_;
    TContext context_;
    TPrompt prompt_;
    std::unique_ptr<TSiteWizardSnapshot> snapshot_;
    std::unique_ptr<TSiteWizardNames> names_;
    std::unique_ptr<TFilterRuleList> rules_;
    TFilterTestForm* filterTest_ = nullptr;
    bool loading_ = false;
    bool fileSettingsChanged_ = false;
    bool oneOffTimeChanged_ = false;
    bool updateTimeChanged_ = false;
    int currentIndex_ = -1;
    bool switchingBack_ = false;

    QTabWidget* pages_ = nullptr;
    // Address
    QLabel* addressLabel_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* name_ = nullptr;
    TCategoryBox* category_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* selectFolder_ = nullptr;
    // List of URLs
    QButtonGroup* urlSource_ = nullptr;
    QLineEdit* urlFile_ = nullptr;
    QPlainTextEdit* urlList_ = nullptr;
    // Authentication
    QCheckBox* login_ = nullptr;
    QWidget* loginDetails_ = nullptr;
    QButtonGroup* authPrompt_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QButtonGroup* loginAt_ = nullptr;
    QLineEdit* loginUrl_ = nullptr;
    QCheckBox* httpLogin_ = nullptr;
    // Range
    QButtonGroup* primaryRange_ = nullptr;
    QSpinBox* primaryDepth_ = nullptr;
    QCheckBox* primaryOnlySubs_ = nullptr;
    QCheckBox* graphicServers_ = nullptr;
    QButtonGroup* serverRange_ = nullptr;
    QSpinBox* serverDepth_ = nullptr;
    QButtonGroup* otherRange_ = nullptr;
    QSpinBox* otherDepth_ = nullptr;
    // File Types
    QCheckBox* fileTypes_[4] = {};
    QCheckBox* maxSizeOn_ = nullptr;
    QSpinBox* maxSize_ = nullptr;
    QCheckBox* minSizeOn_ = nullptr;
    QSpinBox* minSize_ = nullptr;
    // Filters
    QListWidget* ruleList_ = nullptr;
    QPushButton* editRule_ = nullptr;
    QPushButton* deleteRule_ = nullptr;
    QPushButton* moveUp_ = nullptr;
    QPushButton* moveDown_ = nullptr;
    QCheckBox* advancedFiltering_ = nullptr;
    QLabel* expressionLabel_ = nullptr;
    QLineEdit* expression_ = nullptr;
    // Schedule
    QButtonGroup* schWhen_ = nullptr;
    QComboBox* schDay_ = nullptr;
    TMinutesBox* schTime_ = nullptr;
    // Update
    QButtonGroup* updateKind_ = nullptr;
    QComboBox* group_ = nullptr;
    TRepeatControls* repeat_ = nullptr;
    // Advanced
    QCheckBox* changeExtensions_ = nullptr;
    QCheckBox* ignoreQuery_ = nullptr;
    QCheckBox* storeCookies_ = nullptr;
    QCheckBox* noReParse_ = nullptr;
    QCheckBox* rewriteHttps_ = nullptr;
    QCheckBox* quickUpdate_ = nullptr;
    QCheckBox* deleteOnUpdate_ = nullptr;
};

}  // namespace quillon
