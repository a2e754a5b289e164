/*
 * Copies a site's settings into the wizard's page controls and writes them back. LoadPages fills
 * the controls from site_ while loading_ is set, so handlers that track user edits stay quiet,
 * then refreshes enabling. StorePages reads the controls back into site_. Many numeric settings
 * keep an on/off choice in their sign: a positive value means on, and a negated value keeps the
 * number that is shown while the option is off. The two methods must mirror each other's sign
 * rules and radio ids.
 */
#include "ui/SiteWizardForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <algorithm>

#include "app/SiteWizardNames.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/Site.h"
#include "ui/DialogControls.h"
#include "ui/MinutesBox.h"
#include "ui/RepeatControls.h"
#include "ui/SiteWizardControls.h"

namespace quillon {

using namespace site_wizard;

// Writes into the page widgets, so it must run after the pages are built; ApplyEnabling at the end
// depends on the values set here.
void TSiteWizardForm::LoadPages() {
    // Held for the whole load so the time-change handlers on the schedule and update pages do not
    // flag these values as user edits.
    loading_ = true;
    name_->setText(Text(site_.Name()));
    folder_->setText(Text(site_.Folder()));
    if (site_.SiteType() == stMultiPages) {
        // An empty multi-page file name is what selects the list source.
        CheckRadio(*urlSource_, site_.MultiPagesFile().empty() ? kFromList : kFromFile);
        urlFile_->setText(Text(site_.MultiPagesFile()));
        QStringList lines;
        // Blank start URLs are left out, so the box shows one address per line with no empty
        // lines.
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

    // Each of the four boxes stands for the bit of its group in kFileTypeGroups and is checked
    // when that bit is set.
    for (int i = 0; i < 4; ++i)
        fileTypes_[i]->setChecked((site_.FileTypes() & FileTypeBit(kFileTypeGroups[i])) != 0);
    // The sign is the check state and the magnitude is the value shown, e.g. -500 loads as
    // unchecked with 500 in the box.
    maxSizeOn_->setChecked(site_.MaxFileSize() >= 0);
    maxSize_->setValue(std::abs(site_.MaxFileSize()));
    minSizeOn_->setChecked(site_.MinFileSize() >= 0);
    minSize_->setValue(std::abs(site_.MinFileSize()));

    const int primary = site_.PrimaryDepth();
    // Above 1 selects a chosen depth, exactly 1 the single page, and anything else the whole site;
    // e.g. -3 selects the whole site and the depth box still shows 3.
    CheckRadio(*primaryRange_, primary > 1 ? kDepth : primary == 1 ? kSinglePage : kWholeSite);
    primaryDepth_->setValue(std::abs(primary));
    primaryOnlySubs_->setChecked(site_.PrimaryOnlySubs());
    graphicServers_->setChecked(site_.GraphicServers());
    CheckRadio(*serverRange_, site_.ServerDepth() > 0 ? kServerDepth : kNoServers);
    serverDepth_->setValue(std::abs(site_.ServerDepth()));
    CheckRadio(*otherRange_, site_.OtherDepth() > 0 ? kOtherDepth : kAllPages);
    otherDepth_->setValue(std::abs(site_.OtherDepth()));

    // Clamped so an out-of-range stored value still selects a button and a day.
    CheckRadio(*schWhen_, std::clamp(site_.SchWhen(), 0, 2));
    schDay_->setCurrentIndex(std::clamp(site_.SchDay(), 0, 8));
    schTime_->setValue(site_.SchTime());

    // The group list must be filled before the site's group is looked up in it.
    ShowGroups();
    const int groupIndex = group_->findData(site_.ScheduleRefNo());
    group_->setCurrentIndex(groupIndex >= 0 ? groupIndex : 0);
    // Any update time or group reference means the site updates; it uses the group only when that
    // group is still listed, so a reference to a deleted group falls back to the site's own times.
    if (site_.UpdWhen() != 0 || site_.ScheduleRefNo() >= 0)
        CheckRadio(*updateKind_, groupIndex >= 0 ? kUseGroup : kOwnTimes);
    else
        CheckRadio(*updateKind_, kManual);
    // UpdWhen 2 means selected days; StorePages writes 3 for the other repeat mode and 0 for
    // manual.
    repeat_->SetOnSelectedDays(site_.UpdWhen() == 2);
    repeat_->SetDays(site_.UpdDays());
    repeat_->SetDate(site_.UpdDate());
    // The repeat mode lives in the sign of UpdEveryTime, and UpdTime carries the opposite sign, so
    // only the magnitudes go into the controls.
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
        // The file name is kept only when the file source is chosen; an empty name reads back as
        // the list source.
        site_.SetMultiPagesFile(fromFile ? Text(urlFile_->text()) : std::string());
        // The start URLs are rebuilt from the box, one per non-blank trimmed line, so both edits
        // and deletions carry over.
        site_.StartURLs().Clear();
        for (const QString& line : urlList_->toPlainText().split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) site_.StartURLs().Add().SetUrl(Text(line.trimmed()));
    } else {
        site_.SetFirstStartAddress(Text(address_->text()));
    }
    site_.SetFolder(Text(folder_->text()));
    site_.SetLogin(login_->isChecked());
    // Any id other than 1, including -1 when no button is checked, is stored as prompting.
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
    // The whole-site case stores the depth box's value negated. The single-page case stores
    // exactly 1, which LoadPages maps back to that button.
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
    // Ids 0 and 1 are kept; anything else, including no checked button, becomes 2.
    site_.SetSchWhen(when == 0 || when == 1 ? when : 2);
    site_.SetSchDay(schDay_->currentIndex());
    site_.SetSchTime(schTime_->value());

    const int kind = updateKind_->checkedId();
    // -1 means no group. A group reference is stored only when its radio is chosen and the list
    // has a current entry, whose data is the group's reference number.
    site_.SetScheduleRefNo(
        kind == kUseGroup && group_->currentIndex() >= 0 ? group_->currentData().toInt() : -1);
    site_.SetUpdWhen(kind == kManual ? 0 : repeat_->OnSelectedDays() ? 2 : 3);
    site_.SetUpdDays(repeat_->Days());
    site_.SetUpdDate(repeat_->Date());
    const bool every = repeat_->Every();
    // Repeat-every stores UpdTime negative and UpdEveryTime positive, e.g. at-time 600 with every
    // on gives -600; with every off the signs swap.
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

}  // namespace quillon
