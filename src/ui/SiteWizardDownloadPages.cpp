/*
 * Builds the Range, File Types and Advanced pages of the site wizard. Each range group pairs a
 * QButtonGroup using the radio ids of SiteWizardControls.h with a depth spin box. The size limits
 * pair a checkbox with a spin box. Toggling any of them re-runs ApplyEnabling, which greys a
 * number box whenever its radio or checkbox makes it unused. These builders only create and wire
 * controls; the values are read and written elsewhere in the form.
 */
#include "ui/SiteWizardForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/DialogControls.h"
#include "ui/SiteWizardControls.h"

namespace quillon {

using namespace site_wizard;

QWidget* TSiteWizardForm::NewRangePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* primary = new QVBoxLayout;
    primaryRange_ = new QButtonGroup(this);
    // ApplyEnabling enables primaryDepth_ for every id except kSinglePage, so choosing Whole site
    // also leaves the depth box enabled.
    primary->addWidget(AddRadio(primaryRange_, "&Single page", kSinglePage));
    primary->addWidget(AddRadio(primaryRange_, "&Whole site", kWholeSite));
    // Depths run from 1 to 1000.
    primaryDepth_ = NewNumberBox(1, 1000);
    primary->addLayout(Row({AddRadio(primaryRange_, "Up to a depth of", kDepth), primaryDepth_,
                            new QLabel(QStringLiteral("pages"))}));
    // Toggling this box sets fileSettingsChanged_ directly, which FileSettingsChanged reports. A
    // toggle made while loading_ is set does not count.
    primaryOnlySubs_ = new QCheckBox(QStringLiteral("Sub-pages &only"));
    primary->addWidget(primaryOnlySubs_);
    layout->addWidget(NewGroup("This server", primary));

    auto* servers = new QVBoxLayout;
    graphicServers_ = new QCheckBox(QStringLiteral("Fetch graphics from other servers"));
    servers->addWidget(graphicServers_);
    // serverDepth_ is enabled only while the kServerDepth radio is checked.
    serverRange_ = new QButtonGroup(this);
    servers->addWidget(AddRadio(serverRange_, "Don't visit other servers", kNoServers));
    serverDepth_ = NewNumberBox(1, 1000);
    servers->addLayout(Row({AddRadio(serverRange_, "Up to a depth of", kServerDepth), serverDepth_,
                            new QLabel(QStringLiteral("servers"))}));
    layout->addWidget(NewGroup("Other servers", servers));

    auto* other = new QVBoxLayout;
    // otherDepth_ is enabled only while kOtherDepth is checked; All pages greys it.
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
    // A change in any of the three range groups re-runs ApplyEnabling.
    for (QButtonGroup* group : {primaryRange_, serverRange_, otherRange_})
        connect(group, &QButtonGroup::idToggled, this, &TSiteWizardForm::ApplyEnabling);
    return page;
}

QWidget* TSiteWizardForm::NewFileTypesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The captions are in the same order as kFileTypeGroups: text, graphics, multimedia, others.
    const char* captions[] = {"Te&xt (Note: HTML files are always downloaded)", "&Graphics",
                              "&Multimedia", "&Others"};
    for (int i = 0; i < 4; ++i) {
        fileTypes_[i] = new QCheckBox(QString::fromUtf8(captions[i]));
        layout->addWidget(fileTypes_[i]);
    }
    // The Text box is shown but disabled, and ApplyEnabling never re-enables it; its caption says
    // HTML is always downloaded.
    fileTypes_[0]->setEnabled(false);
    auto* sizes = new QGridLayout;
    maxSizeOn_ = new QCheckBox(QStringLiteral("Don't download files &larger than"));
    // Sizes are in Kb, from 1 to 1000000. Each box is enabled only while its checkbox is ticked.
    maxSize_ = NewNumberBox(1, 1000000);
    minSizeOn_ = new QCheckBox(QStringLiteral("Don't download files &smaller than"));
    minSize_ = NewNumberBox(1, 1000000);
    sizes->addWidget(maxSizeOn_, 0, 0);
    sizes->addWidget(maxSize_, 0, 1);
    sizes->addWidget(new QLabel(QStringLiteral("Kb")), 0, 2);
    sizes->addWidget(minSizeOn_, 1, 0);
    sizes->addWidget(minSize_, 1, 1);
    sizes->addWidget(new QLabel(QStringLiteral("Kb")), 1, 2);
    // The empty column 3 takes all spare width, keeping the checkboxes, boxes and Kb labels packed
    // at the left.
    sizes->setColumnStretch(3, 1);
    layout->addSpacing(8);
    layout->addLayout(sizes);
    layout->addStretch();
    connect(maxSizeOn_, &QCheckBox::toggled, this, &TSiteWizardForm::ApplyEnabling);
    connect(minSizeOn_, &QCheckBox::toggled, this, &TSiteWizardForm::ApplyEnabling);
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
    // The two options that apply only when updating are framed in their own group.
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

}  // namespace quillon
