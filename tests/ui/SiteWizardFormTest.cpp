#include "ui/SiteWizardForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataStreamer.h"
#include "app/FilterRuleList.h"
#include "foundation/Exceptions.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "sitemodel/SiteTree.h"
#include "ui/CategoryBox.h"
#include "sitemodel/WebActions.h"
#include "ui/EditSchedulesForm.h"
#include "ui/FilterEditorForm.h"
#include "ui/FilterTestForm.h"
#include "ui/URLGeneratorForm.h"

namespace quillon {
namespace {

// A null control records a failure naming it and aborts, because every caller hands the reference
// on unchecked.
template <class Control>
Control& Found(Control* control, const QString& name) {
    if (control == nullptr) {
        ADD_FAILURE() << "no control " << name.toStdString();
        std::abort();
    }
    return *control;
}

// The nth control on page with caption (buttons) or labelled so (boxes).
template <class Button>
Button& Captioned(QWidget& page, const char* caption, int nth = 0) {
    // nth counts down only on matching captions, so nth = 1 skips the first match; the range page
    // has two buttons captioned Up to a depth of.
    for (Button* button : page.findChildren<Button*>())
        if (button->text() == QString::fromUtf8(caption) && nth-- == 0) return *button;
    return Found<Button>(nullptr, QString::fromUtf8(caption));
}
template <class Control>
Control& Labelled(QWidget& page, const char* caption) {
    // Only the first label with the caption is tried: if its buddy is missing or of another type,
    // Found fails rather than looking further.
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8(caption))
            return Found(qobject_cast<Control*>(label->buddy()), QString::fromUtf8(caption));
    return Found<Control>(nullptr, QString::fromUtf8(caption));
}
template <class Control>
Control& Named(QWidget& page, const char* name) {
    // For controls that have neither a caption nor a label of their own.
    return Found(page.findChild<Control*>(QString::fromUtf8(name)), QString::fromUtf8(name));
}

// Clearing first leaves exactly text in the box; key clicks are real key events, so the wizard's
// text handlers run as for typing, such as filling the name and folder from the address.
void Type(QLineEdit& box, const char* text) {
    box.clear();
    QTest::keyClicks(&box, QString::fromUtf8(text));
}

// A wizard whose messages are recorded and whose questions are answered by
// Answer.
class SiteWizardFormTest : public ::testing::Test {
protected:
    // groups_ is built on streamer_, which is declared before it and so is ready first.
    SiteWizardFormTest() : streamer_(""), groups_(streamer_) {
        TFilterList::SetTraceFile("");
        // weekly is added before Daily so the update page's case-blind sort can be seen to move
        // Daily first; list reference 1 is Daily, as a later test uses.
        TSchedule& weekly = groups_.Add();
        weekly.Name = "weekly";
        TSchedule& daily = groups_.Add();
        daily.Name = "Daily";
        site_.SetScheduleList(&groups_);
    }

    // Replaces any earlier wizard. Sites and Category are read here, so a test must set them
    // before calling.
    TSiteWizardForm& Open(TSiteWizardMode mode, TNewSiteKind kind = nkCustom) {
        TSiteWizardForm::TContext context;
        // The trailing slash makes the suggested folder root/name/, as the address page test
        // expects root/Shop/.
        context.DefaultRoot = root_.path().toStdString() + "/";
        context.UpdateGroups = &groups_;
        context.Sites = Sites;
        context.Category = Category;
        context.RecomputeSchedule = [this] { ++Recomputed; };
        // Records what the page sent and answers with fixed credentials, Success from
        // LoginSucceeds and LoginKind 1, so a test can see which fields the page takes back.
        context.TestLogin = [this](const TAuthData& details) {
            LoginAsked.push_back(details);
            TAuthData result = details;
            result.UserName = "tested";
            result.Password = "tested-secret";
            result.Success = LoginSucceeds;
            result.LoginKind = 1;
            return result;
        };
        context.FillForm = [this](const TAuthData& details, TWAFormFiller& action) {
            LoginAsked.push_back(details);
            action.SetFromRequest(details.Address + "search?q=" + std::to_string(++Fills), "");
            return LoginSucceeds;
        };
        wizard_ = std::make_unique<TSiteWizardForm>(site_, mode, kind, std::move(context));
        // Every question gets Answer, which tests flip to take either branch.
        wizard_->SetPrompt([this](QWidget*, const QString& message,
                                  TPromptKind kind) {
            (kind == pkError ? Errors : Questions).push_back(message.toStdString());
            return Answer;
        });
        return *wizard_;
    }

    // Pages are found by kind through IndexOf, not by a fixed position.
    QWidget& Page(TSiteWizardPage page) {
        return *wizard_->Pages().widget(wizard_->IndexOf(page));
    }
    // A refused move leaves the old tab current, which Shown then reports.
    void Show(TSiteWizardPage page) { wizard_->Pages().setCurrentIndex(wizard_->IndexOf(page)); }
    TSiteWizardPage Shown() { return wizard_->PageAt(wizard_->Pages().currentIndex()); }

    // Null when there is no start address or its action is not a form filler.
    TWAFormFiller* StartFormFillerOf() {
        if (site_.StartURLs().Count() == 0) return nullptr;
        return dynamic_cast<TWAFormFiller*>(site_.StartURLs().Item(0).WebAction());
    }

    // One string holding every stored field, for before-and-after comparisons.
    std::string Entry() const {
        std::string entry;
        site_.WriteEntry(entry);
        return entry;
    }

    // Rules a, b and c are numbered 1 to 3 and the expression uses each number once, so moving or
    // deleting a rule shows up in the renumbered text.
    void AddRules() {
        for (const char* value : {"a", "b", "c"}) {
            TFilterItem rule;
            rule.Value = value;
            site_.Filters().Items().push_back(rule);
        }
        site_.SetAdvancedFiltering(true);
        site_.SetAdvancedExpression("1 and 2 or 3");
    }

    std::vector<std::string> Errors;
    std::vector<std::string> Questions;
    bool Answer = true;
    int Recomputed = 0;
    // The login test and form filling stand-ins: what they were asked, and
    // whether they end with OK.
    std::vector<TAuthData> LoginAsked;
    bool LoginSucceeds = true;
    int Fills = 0;
    // Null unless a test sets it before Open.
    TSiteList* Sites = nullptr;
    std::string Category;
    TDataStreamer streamer_;
    TScheduleList groups_;
    // Each test gets a fresh temporary folder as default root, removed when the fixture ends.
    QTemporaryDir root_;
    TSite site_;
    // Declared last, so destroyed before the site, groups and folder it was built from.
    std::unique_ptr<TSiteWizardForm> wizard_;
};

TEST_F(SiteWizardFormTest, NewSiteFilledOnEveryPageIsStoredOnOK) {
    TSiteWizardForm& wizard = Open(wmNew);
    EXPECT_EQ(wizard.windowTitle(), "New Site");
    EXPECT_EQ(Shown(), wpAddress);
    // A custom new site keeps these tabs in the widget but hidden.
    EXPECT_FALSE(wizard.Pages().isTabVisible(wizard.IndexOf(wpImport)));
    EXPECT_FALSE(wizard.Pages().isTabVisible(wizard.IndexOf(wpListOfURLs)));

    QWidget& address = Page(wpAddress);
    // Typing the address fills in a name and a folder under the default root by itself.
    Type(Labelled<QLineEdit>(address, "&Address of the site:"), "http://127.0.0.1:8080/shop/");
    const QString autoName = Labelled<QLineEdit>(address, "&Name of the site:").text();
    EXPECT_FALSE(autoName.isEmpty());
    EXPECT_TRUE(Labelled<QLineEdit>(address, "&Folder to download the site into:")
                    .text()
                    .startsWith(root_.path()));
    // Renaming rewrites the folder to follow the name, here root/Shop/.
    Type(Labelled<QLineEdit>(address, "&Name of the site:"), "Shop");
    EXPECT_EQ(Labelled<QLineEdit>(address, "&Folder to download the site into:").text(),
              root_.path() + "/Shop/");

    Show(wpAuthentication);
    QWidget& auth = Page(wpAuthentication);
    Captioned<QCheckBox>(auth, "Site requires logging in").click();
    Captioned<QRadioButton>(auth, "Log me in automatically").click();
    Type(Labelled<QLineEdit>(auth, "Username:"), "ann");
    Type(Labelled<QLineEdit>(auth, "Password:"), "secret");
    Captioned<QRadioButton>(auth, "Log me in at this page:").click();
    Type(Named<QLineEdit>(auth, "LoginUrl"), "http://127.0.0.1:8080/login");

    Show(wpRange);
    QWidget& range = Page(wpRange);
    // The first button of this caption goes with PrimaryDepth, the second with ServerDepth.
    Captioned<QRadioButton>(range, "Up to a depth of", 0).click();
    Named<QSpinBox>(range, "PrimaryDepth").setValue(4);
    Captioned<QCheckBox>(range, "Sub-pages &only").setChecked(false);
    Captioned<QRadioButton>(range, "Up to a depth of", 1).click();
    Named<QSpinBox>(range, "ServerDepth").setValue(2);
    // All pages turns the other-server limit off, yet 7 is kept and stored as OtherDepth -7;
    // likewise the unchecked smaller-than box below stores MinFileSize -3 while the checked one
    // stores 500.
    Captioned<QRadioButton>(range, "All pages").click();
    Named<QSpinBox>(range, "OtherDepth").setValue(7);

    Show(wpFileTypes);
    QWidget& types = Page(wpFileTypes);
    // Only the multimedia bit is cleared from the all-types mask.
    Captioned<QCheckBox>(types, "&Multimedia").setChecked(false);
    Captioned<QCheckBox>(types, "Don't download files &larger than").setChecked(true);
    Named<QSpinBox>(types, "MaxFileSize").setValue(500);
    Captioned<QCheckBox>(types, "Don't download files &smaller than").setChecked(false);
    Named<QSpinBox>(types, "MinFileSize").setValue(3);

    Show(wpSchedule);
    QWidget& schedule = Page(wpSchedule);
    // Expected back as SchWhen 2 with SchDay 4 and SchTime 615.
    Captioned<QRadioButton>(schedule, "On this &day:").click();
    Named<QComboBox>(schedule, "SchDay").setCurrentIndex(4);
    Named<QSpinBox>(schedule, "SchTime").setValue(615);

    Show(wpUpdate);
    QWidget& update = Page(wpUpdate);
    QComboBox& groupList = Named<QComboBox>(update, "UpdateGroup");
    ASSERT_EQ(groupList.count(), 2);
    EXPECT_EQ(groupList.itemText(0), "Daily");  // sorted without regard to case
    // Picking dates is stored as UpdWhen 3; date index 14 is stored as UpdDate 15, one above the
    // index, with no group kept, so ScheduleRefNo is -1 and UpdTime stays negative.
    Captioned<QRadioButton>(update, "Update at the following date(s)/time(s):").click();
    Captioned<QRadioButton>(update, "&On the").click();
    Named<QComboBox>(update, "Date").setCurrentIndex(14);
    Captioned<QRadioButton>(update, "Every").click();
    Named<QSpinBox>(update, "EveryTime").setValue(45);
    Named<QSpinBox>(update, "EveryStart").setValue(480);
    Named<QSpinBox>(update, "EveryFinish").setValue(1440);

    Show(wpAdvanced);
    QWidget& advanced = Page(wpAdvanced);
    Captioned<QCheckBox>(advanced, "Copy site (Don't ReParse )").setChecked(true);
    Captioned<QCheckBox>(advanced, "Ignore query string when comparing filenames").setChecked(true);
    Captioned<QCheckBox>(advanced, "Rewrite HTTPS links as HTTP").setChecked(true);
    Captioned<QCheckBox>(advanced, "When updating delete files no longer on server")
        .setChecked(true);

    // Accept runs each page's leave check and stores every field.
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Questions.empty());  // the update time has its day choice

    EXPECT_EQ(site_.FirstStartAddress(), "http://127.0.0.1:8080/shop/");
    EXPECT_EQ(site_.Name(), "Shop");
    EXPECT_EQ(site_.Folder(), root_.path().toStdString() + "/Shop/");
    EXPECT_TRUE(site_.Login());
    EXPECT_FALSE(site_.AuthPrompt());
    EXPECT_EQ(site_.UserName(), "ann");
    EXPECT_EQ(site_.Password(), "secret");
    EXPECT_TRUE(site_.UseLoginUrl());
    EXPECT_EQ(site_.LoginUrl(), "http://127.0.0.1:8080/login");
    EXPECT_EQ(site_.PrimaryDepth(), 4);
    EXPECT_FALSE(site_.PrimaryOnlySubs());
    EXPECT_EQ(site_.ServerDepth(), 2);
    EXPECT_EQ(site_.OtherDepth(), -7);
    EXPECT_EQ(site_.FileTypes(), kAllFileTypes & ~FileTypeBit(fgMultimedia));
    EXPECT_EQ(site_.MaxFileSize(), 500);
    EXPECT_EQ(site_.MinFileSize(), -3);
    EXPECT_EQ(site_.SchWhen(), 2);
    EXPECT_EQ(site_.SchDay(), 4);
    EXPECT_EQ(site_.SchTime(), 615);
    EXPECT_EQ(site_.ScheduleRefNo(), -1);
    EXPECT_EQ(site_.UpdWhen(), 3);
    EXPECT_EQ(site_.UpdDate(), 15);
    EXPECT_LT(site_.UpdTime(), 0);
    EXPECT_EQ(site_.UpdEveryTime(), 45);
    EXPECT_EQ(site_.UpdEveryStart(), 480);
    EXPECT_EQ(site_.UpdEveryFinish(), 1440);
    EXPECT_TRUE(site_.NoReParse());
    EXPECT_TRUE(site_.IgnoreQuery());
    EXPECT_TRUE(site_.RewriteHttps());
    EXPECT_TRUE(site_.DeleteOnUpdate());
    // Never touched on the advanced page, yet expected on.
    EXPECT_TRUE(site_.ChangeExtensions());
}

TEST_F(SiteWizardFormTest, ListOfURLsSiteStoresOneAddressPerLineOrItsFile) {
    TSiteWizardForm& wizard = Open(wmNew, nkListOfURLs);
    EXPECT_TRUE(wizard.Pages().isTabVisible(wizard.IndexOf(wpListOfURLs)));
    Type(Labelled<QLineEdit>(Page(wpAddress), "&Name of the site:"), "Pages");
    Show(wpListOfURLs);
    QWidget& list = Page(wpListOfURLs);
    // An empty typed list is refused on accept and the wizard jumps to the list page.
    Captioned<QRadioButton>(list, "Specify a list of URLs").click();
    wizard.accept();
    EXPECT_EQ(Errors, std::vector<std::string>{"You must enter at least one URL in the list box."});
    EXPECT_EQ(Shown(), wpListOfURLs);

    // The blank line is skipped, so two start addresses result; a typed list leaves the file name
    // empty, and the kind sets stMultiPages with depth 1.
    Named<QPlainTextEdit>(list, "StartURLs").setPlainText("http://a.test/1\n\nhttp://a.test/2\n");
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(site_.SiteType(), stMultiPages);
    EXPECT_EQ(site_.PrimaryDepth(), 1);
    ASSERT_EQ(site_.StartURLs().Count(), 2);
    EXPECT_EQ(site_.StartURLs().Item(1).Url(), "http://a.test/2");
    EXPECT_EQ(site_.MultiPagesFile(), "");
}

TEST_F(SiteWizardFormTest, ErrorKeepsThePageAndQuestionIsAskedOnce) {
    TSiteWizardForm& wizard = Open(wmNew);
    // Leaving the address page with no address is refused: the error shows and the tab stays put.
    Show(wpRange);
    EXPECT_EQ(Shown(), wpAddress);
    EXPECT_EQ(Errors, std::vector<std::string>{"You must enter a web address for the site"});
    // Accept hits the same gap, reports it a second time and the result stays Rejected.
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(Errors.size(), 2u);

    Type(Labelled<QLineEdit>(Page(wpAddress), "&Address of the site:"), "http://a.test/");
    // A doubled slash is refused as an illegal folder name.
    Type(Labelled<QLineEdit>(Page(wpAddress), "&Folder to download the site into:"), "a//b");
    Show(wpRange);
    EXPECT_EQ(Errors.back(), "The folder name contains illegal characters");
    Type(Labelled<QLineEdit>(Page(wpAddress), "&Folder to download the site into:"), "/tmp/a/");
    Show(wpSchedule);
    ASSERT_EQ(Shown(), wpSchedule);

    // A time without a day raises a question; answering No keeps the schedule page.
    Named<QSpinBox>(Page(wpSchedule), "SchTime").setValue(600);
    Answer = false;
    Show(wpAdvanced);
    EXPECT_EQ(Shown(), wpSchedule);
    EXPECT_EQ(Questions, std::vector<std::string>{
                             "You have set a time but not a day.  Click Yes to proceed, No to go back"});
    // The question is not repeated: with Answer still false the move now goes through.
    Show(wpAdvanced);
    EXPECT_EQ(Shown(), wpAdvanced);
    EXPECT_EQ(Questions.size(), 1u);
}

TEST_F(SiteWizardFormTest, CancelInEditPutsBackEveryFieldAfterChangesOnEveryPage) {
    site_.SetName("Shop");
    site_.SetFolder("/tmp/Shop/");
    site_.SetFirstStartAddress("http://a.test/");
    AddRules();
    // Taken before the wizard opens, so it includes the rules and expression.
    const std::string before = Entry();
    TSiteWizardForm& wizard = Open(wmEdit);
    EXPECT_EQ(wizard.windowTitle(), "Edit Site Properties");
    EXPECT_FALSE(Labelled<QLineEdit>(Page(wpAddress), "&Folder to download the site into:")
                     .isEnabled());

    // One change on each page, each reaching site_ at once, as the differing entry confirms.
    Type(Labelled<QLineEdit>(Page(wpAddress), "&Address of the site:"), "http://b.test/");
    Captioned<QCheckBox>(Page(wpAuthentication), "Site requires logging in").click();
    Captioned<QRadioButton>(Page(wpRange), "&Single page").click();
    Captioned<QCheckBox>(Page(wpFileTypes), "&Graphics").click();
    QWidget& filters = Page(wpFilters);
    Labelled<QListWidget>(filters, "Rules:").setCurrentRow(0);
    Captioned<QPushButton>(filters, "&Delete").click();
    Type(Labelled<QLineEdit>(filters, "Expression:"), "1 or 2");
    Captioned<QRadioButton>(Page(wpSchedule), "&Now").click();
    Captioned<QRadioButton>(Page(wpUpdate), "Use this Update Group:").click();
    Captioned<QCheckBox>(Page(wpAdvanced), "Store cookies (recommended)").click();
    ASSERT_NE(Entry(), before);

    // Cancel asks first; No keeps the dialog open with every change in place.
    Answer = false;
    wizard.reject();
    EXPECT_EQ(Questions, std::vector<std::string>{"Exit without changing details?"});
    EXPECT_NE(Entry(), before);  // still open, nothing undone

    // Yes puts back every field as it was on opening, filter rules and expression included.
    Answer = true;
    wizard.reject();
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_EQ(Entry(), before);
}

TEST_F(SiteWizardFormTest, RuleButtonsRenumberTheExpression) {
    AddRules();
    TSiteWizardForm& wizard = Open(wmEdit);
    QWidget& filters = Page(wpFilters);
    QListWidget& rules = Labelled<QListWidget>(filters, "Rules:");
    QLineEdit& expression = Labelled<QLineEdit>(filters, "Expression:");
    ASSERT_EQ(rules.count(), 3);
    // In advanced mode each rule is shown with its number.
    EXPECT_EQ(rules.item(1)->text(), "2) When file name equals \"b\"");
    // Disabled until a row is selected.
    EXPECT_FALSE(Captioned<QPushButton>(filters, "&Delete").isEnabled());

    rules.setCurrentRow(1);
    // Moving rule 2 above rule 1 swaps 1 and 2 in the expression, the selection follows to row 0
    // and Move Up turns off there.
    Captioned<QPushButton>(filters, "Move &Up").click();
    EXPECT_EQ(expression.text(), "2 and 1 or 3");
    EXPECT_EQ(rules.currentRow(), 0);
    EXPECT_FALSE(Captioned<QPushButton>(filters, "Move &Up").isEnabled());
    Captioned<QPushButton>(filters, "Move &Down").click();
    EXPECT_EQ(expression.text(), "1 and 2 or 3");

    rules.setCurrentRow(1);
    // Deleting rule 2 writes [deleted] where it was used and renumbers rule 3 to 2.
    Captioned<QPushButton>(filters, "&Delete").click();
    EXPECT_EQ(expression.text(), "1 and [deleted] or 2");
    EXPECT_EQ(rules.count(), 2);

    // AddRules turned advanced mode on, so this click turns it off: rules lose their numbers for
    // Include or Exclude text and the expression box is disabled.
    Captioned<QCheckBox>(filters, "Use advanced &filter expression").click();
    EXPECT_EQ(rules.item(0)->text(), "Include when file name equals \"a\"");
    EXPECT_FALSE(expression.isEnabled());
    EXPECT_TRUE(wizard.FileSettingsChanged());
}

TEST_F(SiteWizardFormTest, ImportOpensOnItsNotePageAndEditRefusesAnUnknownType) {
    TSiteWizardForm& wizard = Open(wmImport);
    EXPECT_EQ(wizard.windowTitle(), "Import Site");
    EXPECT_EQ(Shown(), wpImport);
    // Import mode relabels the folder box; Labelled fails the test if that caption is absent.
    Labelled<QLineEdit>(Page(wpAddress), "Folder containing downloaded site:");
    // The import wizard is destroyed before the site's type changes.
    wizard_.reset();

    // Edit mode does not accept this site type and Open throws.
    site_.SetSiteType(static_cast<TSiteType>(3));
    EXPECT_THROW(Open(wmEdit), Exception);
}

// The one dialog of type Dialog the wizard has open.
template <class Dialog>
Dialog& OpenDialog(QWidget& wizard) {
    // Only a visible child counts, so dialogs already closed are passed over.
    const QList<Dialog*> found = wizard.findChildren<Dialog*>();
    for (Dialog* dialog : found)
        if (dialog->isVisible()) return *dialog;
    return Found<Dialog>(nullptr, QStringLiteral("open dialog"));
}

TEST_F(SiteWizardFormTest, FilterEditorAddsAndEditsRulesAndTheTestWindowFollows) {
    AddRules();
    TSiteWizardForm& wizard = Open(wmEdit);
    wizard.show();
    QWidget& filters = Page(wpFilters);
    QListWidget& rules = Labelled<QListWidget>(filters, "Rules:");

    // New opens the filter editor as a child of the wizard, starting on the whole-path field.
    Captioned<QPushButton>(filters, "Ne&w").click();
    TFilterEditorForm& added = OpenDialog<TFilterEditorForm>(wizard);
    EXPECT_EQ(added.windowTitle(), "Filter Editor");
    EXPECT_EQ(added.Rule().Field, fldEntirePath);
    Captioned<QRadioButton>(added, "Exclude").click();
    QComboBox& match = Labelled<QComboBox>(added, "(Match type)");
    // Changing the field keeps the match combo at index 3, which for size reads Is less than.
    match.setCurrentIndex(3);
    Labelled<QComboBox>(added, "(Field)").setCurrentText("Size");
    EXPECT_EQ(match.currentText(), "Is less than");  // the position is kept
    Type(Labelled<QLineEdit>(added, "(Value in Kb)"), "100");
    // The new rule is appended as rule 4 and the advanced expression is left as it was.
    added.accept();
    ASSERT_EQ(rules.count(), 4);
    TFilterItem expected;
    expected.Kind = fkExclude;
    expected.Field = fldSize;
    expected.Match = fmSmaller;
    expected.Value = "100";
    EXPECT_EQ(rules.item(3)->text().toStdString(), FilterRuleText(expected, true, 4));
    EXPECT_EQ(site_.AdvancedExpression(), "1 and 2 or 3");

    rules.setCurrentRow(0);
    Captioned<QPushButton>(filters, "&Edit").click();
    TFilterEditorForm& edited = OpenDialog<TFilterEditorForm>(wizard);
    std::vector<std::string> editorErrors;
    edited.SetErrorShower([&](QWidget*, const QString& message) {
        editorErrors.push_back(message.toStdString());
    });
    QLineEdit& value = Labelled<QLineEdit>(edited, "(Value)");
    EXPECT_EQ(value.text(), "a");
    // Even Cancel checks the value: a quote is reported through the error shower and the editor
    // stays open.
    Type(value, "x'y");
    edited.reject();
    EXPECT_TRUE(edited.isVisible());
    EXPECT_EQ(editorErrors, std::vector<std::string>{"Value cannot contain a \" or '."});
    Type(value, "zip");
    Labelled<QComboBox>(edited, "(Field)").setCurrentText("Extension");
    // The first rule is edited in place, so the count stays 4.
    edited.accept();
    EXPECT_EQ(rules.count(), 4);
    EXPECT_EQ(site_.Filters().Items().at(0).Value, "zip");

    // Rows 3, 2 and 1 are deleted bottom up so the rows still ahead keep their numbers, leaving
    // only the edited zip rule.
    Captioned<QCheckBox>(filters, "Use advanced &filter expression").click();
    for (int row = 3; row > 0; --row) {
        rules.setCurrentRow(row);
        Captioned<QPushButton>(filters, "&Delete").click();
    }
    // The test window re-evaluates its verdict as the address changes and as rules are deleted.
    Captioned<QPushButton>(filters, "&Test").click();
    TFilterTestForm& test = wizard.FilterTest();
    EXPECT_TRUE(test.isVisible());
    QLineEdit& address = Labelled<QLineEdit>(test, "&Address:");
    // An extension rule acts only on files whose type is known.
    Type(Labelled<QLineEdit>(test, "&MIME type:"), "image/gif");
    // With only the extension zip rule left, the zip address passes and the gif one is refused.
    Type(address, "http://a.test/b.zip");
    EXPECT_EQ(test.Verdict().toStdString(), "File would be downloaded");
    Type(address, "http://a.test/b.gif");
    EXPECT_EQ(test.Verdict().toStdString(), "File would NOT be downloaded");
    rules.setCurrentRow(0);
    Captioned<QPushButton>(filters, "&Delete").click();  // no rule left: all are wanted
    EXPECT_EQ(test.Verdict().toStdString(), "File would be downloaded");
}

TEST_F(SiteWizardFormTest, URLGeneratorFillsTheListOfURLs) {
    TSiteWizardForm& wizard = Open(wmNew, nkListOfURLs);
    wizard.show();
    QWidget& list = Page(wpListOfURLs);
    // Generate switches the page back to a typed list before opening the generator.
    Captioned<QRadioButton>(list, "Read URLs from a file").click();
    Captioned<QPushButton>(list, "Generate").click();
    EXPECT_TRUE(Captioned<QRadioButton>(list, "Specify a list of URLs").isChecked());
    TURLGeneratorForm& generator = OpenDialog<TURLGeneratorForm>(wizard);
    // Accepting the generator's initial settings gives six addresses from 001 to 101 in steps of
    // 20, joined by newlines with none after the last.
    generator.accept();
    EXPECT_EQ(Named<QPlainTextEdit>(list, "StartURLs").toPlainText(),
              "http://www.example.com/page001.html\nhttp://www.example.com/page021.html\n"
              "http://www.example.com/page041.html\nhttp://www.example.com/page061.html\n"
              "http://www.example.com/page081.html\nhttp://www.example.com/page101.html");
}

TEST_F(SiteWizardFormTest, GroupEditorAddsAGroupThatTheUpdatePageThenSelects) {
    site_.SetScheduleRefNo(1);  // "Daily"
    TSiteWizardForm& wizard = Open(wmEdit);
    wizard.show();
    QWidget& update = Page(wpUpdate);
    // The editor opens on the site's group, Daily.
    Captioned<QPushButton>(update, "Edit").click();
    TEditSchedules& editor = OpenDialog<TEditSchedules>(wizard);
    // The editor has its own prompt hook, so it is wired to the fixture's lists here.
    editor.SetPrompt([this](QWidget*, const QString& message, TPromptKind kind) {
        (kind == pkError ? Errors : Questions).push_back(message.toStdString());
        return Answer;
    });
    QLineEdit& name = Labelled<QLineEdit>(editor, "Name:");
    EXPECT_EQ(name.text(), "Daily");

    // New clears the name and starts with Sunday checked and AtTime 540.
    Captioned<QPushButton>(editor, "New").click();
    EXPECT_EQ(name.text(), "");
    EXPECT_TRUE(Captioned<QCheckBox>(editor, "Sunday").isChecked());
    EXPECT_EQ(Named<QSpinBox>(editor, "AtTime").value(), 540);
    // Names clash without regard to case, so WEEKLY matches weekly and the editor stays open.
    Type(name, "WEEKLY");
    editor.accept();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(Errors, std::vector<std::string>{
                          "A group with the name \"WEEKLY\" already exists. Please choose another "
                          "name."});

    Type(name, "Nightly");
    // Sunday is cleared while Saturday stays set, and Every is stored as TimeWhen 1 with EveryTime
    // 30.
    Captioned<QCheckBox>(editor, "Sunday").click();
    Captioned<QRadioButton>(editor, "Every").click();
    Named<QSpinBox>(editor, "EveryTime").setValue(30);
    // OK recomputes once, appends the group as item 2, and the update page's list gains and
    // selects it.
    editor.accept();
    EXPECT_EQ(Recomputed, 1);
    ASSERT_EQ(groups_.Count(), 3);
    const TSchedule& added = groups_.Item(2);
    EXPECT_EQ(added.Name, "Nightly");
    EXPECT_EQ(added.Days & DayBit(dnSunday), 0);
    EXPECT_NE(added.Days & DayBit(dnSaturday), 0);
    EXPECT_EQ(added.TimeWhen, 1);
    EXPECT_EQ(added.EveryTime, 30);
    QComboBox& groupList = Named<QComboBox>(update, "UpdateGroup");
    EXPECT_EQ(groupList.count(), 3);
    EXPECT_EQ(groupList.currentText(), "Nightly");
}

TEST_F(SiteWizardFormTest, GroupEditorDeletesOnYesAndCancelKeepsTheRealList) {
    // Built directly on the fixture's group list with the recompute counter.
    TEditSchedules editor(groups_, [this] { ++Recomputed; });
    editor.SetPrompt([this](QWidget*, const QString& message, TPromptKind) {
        Questions.push_back(message.toStdString());
        return Answer;
    });
    // Row 1 is weekly because the editor's list is sorted without regard to case.
    Labelled<QListWidget>(editor, "Groups:").setCurrentRow(1);  // "weekly"
    Answer = false;
    // No keeps the group; Yes then removes it from the editor's list.
    Captioned<QPushButton>(editor, "Delete").click();
    Answer = true;
    Captioned<QPushButton>(editor, "Delete").click();
    EXPECT_EQ(Questions.size(), 2u);
    EXPECT_EQ(Questions[0],
              "Delete group \"weekly\"? (any profiles which use this group will no longer be "
              "AutoUpdated)");
    EXPECT_EQ(Labelled<QListWidget>(editor, "Groups:").count(), 1);
    // Cancel leaves groups_ with both groups and runs no recompute.
    editor.reject();
    EXPECT_EQ(groups_.Count(), 2);
    EXPECT_EQ(Recomputed, 0);
}

TEST_F(SiteWizardFormTest, TestLoginRunsOnTheLoginPageAndTakesBackWhatItUsed) {
    Open(wmNew);
    Type(Labelled<QLineEdit>(Page(wpAddress), "&Address of the site:"), "http://host/");
    QWidget& page = Page(wpAuthentication);
    Show(wpAuthentication);
    Captioned<QCheckBox>(page, "Site requires logging in").setChecked(true);
    Captioned<QRadioButton>(page, "Log me in automatically").setChecked(true);
    Captioned<QRadioButton>(page, "Log me in at this page:").setChecked(true);
    Type(Named<QLineEdit>(page, "LoginUrl"), "http://host/login");
    // The username and password boxes are taken as the page's first two line edits, in child
    // order.
    auto boxes = page.findChildren<QLineEdit*>();
    QLineEdit& user = *boxes.at(0);
    QLineEdit& password = *boxes.at(1);
    Type(user, "typed");
    Type(password, "typed-secret");

    // Cancelled: nothing changes.
    LoginSucceeds = false;
    Captioned<QPushButton>(page, "Test login").click();
    ASSERT_EQ(LoginAsked.size(), 1u);
    EXPECT_EQ(LoginAsked[0].Address, "http://host/login");
    EXPECT_EQ(LoginAsked[0].Target, "http://host/");
    EXPECT_EQ(LoginAsked[0].UserName, "typed");
    EXPECT_EQ(LoginAsked[0].Password, "typed-secret");
    EXPECT_EQ(user.text(), QStringLiteral("typed"));

    LoginSucceeds = true;
    // On success the page takes back the tested credentials, and LoginKind 1 checks the force HTTP
    // authentication box.
    Captioned<QPushButton>(page, "Test login").click();
    EXPECT_EQ(user.text(), QStringLiteral("tested"));
    EXPECT_EQ(password.text(), QStringLiteral("tested-secret"));
    EXPECT_TRUE(Captioned<QCheckBox>(page, "Force HTTP authentication (advanced)").isChecked());
}

TEST_F(SiteWizardFormTest, DetailsRecordsTheFormIntoTheStartAddressesAction) {
    TSiteWizardForm& wizard = Open(wmNew, nkFormFilling);
    // The form-filling kind gives the address box this caption instead.
    Type(Labelled<QLineEdit>(Page(wpAddress), "Address of page containing the form to fill in"),
         "http://host/");
    Show(wpFormFilling);
    QPushButton& details = Captioned<QPushButton>(Page(wpFormFilling), "Details");

    LoginSucceeds = false;  // a cancelled new action is dropped
    details.click();
    EXPECT_EQ(site_.WebActions().Count(), 0);

    LoginSucceeds = true;
    // Success adds one web action and hangs a form filler on the first start address; the counter
    // already stands at 2 because the cancelled call took 1.
    details.click();
    ASSERT_EQ(site_.WebActions().Count(), 1);
    ASSERT_NE(StartFormFillerOf(), nullptr);
    EXPECT_EQ(StartFormFillerOf()->Url, "http://host/search");
    EXPECT_EQ(StartFormFillerOf()->Values, std::vector<std::string>{"2"});
    // The existing action is filled again in place.
    details.click();
    ASSERT_EQ(site_.WebActions().Count(), 1);
    EXPECT_EQ(StartFormFillerOf()->Values, std::vector<std::string>{"3"});
    // OK writes the action's URL into the site's entry.
    wizard.accept();
    EXPECT_NE(Entry().find("actionurl=http://host/search"), std::string::npos);
}

TEST_F(SiteWizardFormTest, CategoryDropDownOpensOnTheGivenCategoryAndReturnsTheChosenOne) {
    // A separate site list with nested categories; Sites and Category must be set before Open
    // reads them.
    TSiteList sites;
    sites.FindOrCreateCategoryPath("\\Sites\\Business\\Banks\\", true);
    sites.FindOrCreateCategoryPath("\\Sites\\News\\", true);
    Sites = &sites;
    Category = "\\Sites\\Business\\Banks\\";
    TSiteWizardForm& wizard = Open(wmNew);
    auto& box = *Page(wpAddress).findChild<TCategoryBox*>();
    // The box shows only the last part of the path, while CategoryPath gives the whole path with
    // its backslashes.
    EXPECT_EQ(box.currentText(), QStringLiteral("Banks"));
    EXPECT_EQ(wizard.CategoryPath(), "\\Sites\\Business\\Banks\\");

    box.Select("\\Sites\\News\\");
    EXPECT_EQ(box.currentText(), QStringLiteral("News"));
    EXPECT_EQ(wizard.CategoryPath(), "\\Sites\\News\\");
    // An unknown category falls back to the top.
    box.Select("\\Sites\\Gone\\");
    EXPECT_EQ(box.currentText(), QStringLiteral("Sites"));
    EXPECT_EQ(wizard.CategoryPath(), "\\Sites\\");
}

}  // namespace
}  // namespace quillon
