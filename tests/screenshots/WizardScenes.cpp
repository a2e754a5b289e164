/*
 * Supplies the site wizard and dialog scenes. TSampleSite builds one filled-in site with
 * categories, two update groups, a login, and three filter rules joined by an advanced expression.
 * Every render builds a fresh sample, so nothing carries over between scenes or between light and
 * dark. WizardPage makes a scene that opens the wizard on one page, with a site type matching that
 * page. DialogScene makes a scene from a factory that builds a dialog from the sample. Both set
 * the palette before building anything, then hand the dialog to RenderDialog.
 */
#include "WizardScenes.h"

#include <QApplication>
#include <QTabWidget>
#include <memory>
#include <string>

#include "foundation/DataStreamer.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"
#include "ui/DeleteConfirmForm.h"
#include "ui/EditSchedulesForm.h"
#include "ui/FilterEditorForm.h"
#include "ui/FilterTestForm.h"
#include "ui/SiteWizardForm.h"
#include "ui/URLGeneratorForm.h"

namespace quillon::screenshots {
namespace {

// A site with a login, a few rules and an update group, as a user who set
// it up some time ago has it.
struct TSampleSite {
    TDataStreamer Streamer{""};
    // Groups is built from Streamer, so Streamer must stay declared above it.
    TScheduleList Groups{Streamer};
    TSiteList Sites;  // the categories of the site tree
    TSite Site;

    explicit TSampleSite(TSiteType type) {
        TFilterList::SetTraceFile("");
        Groups.Add().Name = "Weekdays";
        Groups.Add().Name = "Nightly";
        // Site keeps a pointer to Groups, so the sample has to outlive any form built on Site.
        Site.SetScheduleList(&Groups);
        Sites.FindOrCreateCategoryPath("\\Sites\\Hobbies\\Nature\\", true);
        Sites.FindOrCreateCategoryPath("\\Sites\\Work\\", true);
        Site.SetSiteType(type);
        Site.SetName("Field Guide to Birds");
        Site.SetFolder("/home/user/Quillon/Field Guide to Birds/");
        Site.SetFirstStartAddress("https://birds.example.org/guide/");
        if (type == stMultiPages) {
            Site.StartURLs().Add().SetUrl("https://birds.example.org/guide/owls.html");
            Site.StartURLs().Add().SetUrl("https://birds.example.org/guide/gulls.html");
        }
        Site.SetLogin(true);
        Site.SetUserName("ann");
        Site.SetPassword("secret");
        Site.SetPrimaryDepth(3);
        Site.SetMaxFileSize(2048);
        Site.SetScheduleRefNo(1);
        Site.SetUpdWhen(2);
        const struct {
            TFilterKind Kind;
            TFilterField Field;
            TFilterMatch Match;
            const char* Value;
        } rules[] = {{fkExclude, fldExtension, fmEqual, "zip"},
                     {fkInclude, fldPath, fmContains, "/guide/"},
                     {fkExclude, fldSize, fmLarger, "5000"}};
        // The rules are appended in table order. The filter-editor scene opens the third rule
        // through at(2), so changing the table changes that picture.
        for (const auto& r : rules) {
            TFilterItem rule;
            rule.Kind = r.Kind;
            rule.Field = r.Field;
            rule.Match = r.Match;
            rule.Value = r.Value;
            Site.Filters().Items().push_back(rule);
        }
        Site.SetAdvancedFiltering(true);
        Site.SetAdvancedExpression("(1 or 3) and not 2");
    }
};

// The category is one of the paths TSampleSite creates, so the wizard finds it in the tree.
TSiteWizardForm::TContext ContextOf(TSampleSite& sample) {
    TSiteWizardForm::TContext context;
    context.DefaultRoot = "/home/user/Quillon/";
    context.Sites = &sample.Sites;
    context.UpdateGroups = &sample.Groups;
    context.Category = "\\Sites\\Hobbies\\Nature\\";
    return context;
}

auto WizardPage(TSiteWizardPage page) {
    return [page](const TSceneContext&, const QString& file, bool dark) {
        QApplication::setPalette(PaletteFor(dark));
        // wpListOfURLs gives stMultiPages, which also adds two start URLs in TSampleSite;
        // wpFormFilling gives stFormFilling; every other page gives stStandard. Only wpImport
        // opens the wizard in import mode.
        const TSiteType type = page == wpListOfURLs    ? stMultiPages
                               : page == wpFormFilling ? stFormFilling
                                                       : stStandard;
        // Declared before the wizard, so it is destroyed after it.
        TSampleSite sample(type);
        TSiteWizardForm wizard(sample.Site, page == wpImport ? wmImport : wmEdit, nkCustom,
                               ContextOf(sample));
        // The tab index comes from IndexOf rather than from the page value itself.
        wizard.Pages().setCurrentIndex(wizard.IndexOf(page));
        RenderDialog(wizard, file);
    };
}

// make takes the sample and returns a QDialog. The dialog, declared after the sample, is destroyed
// before it when the lambda returns.
template <class Make>
auto DialogScene(Make make) {
    return [make](const TSceneContext&, const QString& file, bool dark) {
        QApplication::setPalette(PaletteFor(dark));
        TSampleSite sample(stStandard);
        const std::unique_ptr<QDialog> dialog = make(sample);
        RenderDialog(*dialog, file);
    };
}

}  // namespace

// Names become the picture file names, and the list order is the order in which these scenes are
// rendered.
std::vector<TScene> WizardScenes() {
    return {
        {"wizard-import", WizardPage(wpImport)},
        {"wizard-address", WizardPage(wpAddress)},
        {"wizard-list-of-urls", WizardPage(wpListOfURLs)},
        {"wizard-authentication", WizardPage(wpAuthentication)},
        {"wizard-form-filling", WizardPage(wpFormFilling)},
        {"wizard-range", WizardPage(wpRange)},
        {"wizard-file-types", WizardPage(wpFileTypes)},
        {"wizard-filters", WizardPage(wpFilters)},
        {"wizard-schedule", WizardPage(wpSchedule)},
        {"wizard-update", WizardPage(wpUpdate)},
        {"wizard-advanced", WizardPage(wpAdvanced)},
        {"filter-editor", DialogScene([](TSampleSite& sample) -> std::unique_ptr<QDialog> {
             // at(2) is the third rule, the size rule; at throws if the sample ever has fewer than
             // three rules.
             return std::make_unique<TFilterEditorForm>(sample.Site.Filters().Items().at(2));
         })},
        {"filter-test", DialogScene([](TSampleSite& sample) -> std::unique_ptr<QDialog> {
             return std::make_unique<TFilterTestForm>(sample.Site);
         })},
        {"url-generator", DialogScene([](TSampleSite&) -> std::unique_ptr<QDialog> {
             return std::make_unique<TURLGeneratorForm>();
         })},
        {"update-groups", DialogScene([](TSampleSite& sample) -> std::unique_ptr<QDialog> {
             return std::make_unique<TEditSchedules>(sample.Groups, nullptr);
         })},
        {"delete-site", DialogScene([](TSampleSite&) -> std::unique_ptr<QDialog> {
             return std::make_unique<TDeleteConfirm>();
         })},
    };
}

}  // namespace quillon::screenshots
