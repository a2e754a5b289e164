/*
 * Builds the wizard's one-off schedule and repeating update pages and keeps the update-group list
 * in step with the groups in context_. Time edits set oneOffTimeChanged_ or updateTimeChanged_
 * only while loading_ is clear, so values placed by LoadPages do not count as user edits. The
 * group editor opens without blocking and refills the list when it finishes.
 */
#include "ui/SiteWizardForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "sitemodel/Schedules.h"
#include "ui/DialogControls.h"
#include "ui/EditSchedulesForm.h"
#include "ui/MinutesBox.h"
#include "ui/RepeatControls.h"
#include "ui/SiteWizardControls.h"

namespace quillon {

using namespace site_wizard;

QWidget* TSiteWizardForm::NewSchedulePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* when = new QVBoxLayout;
    // Ids 0, 1 and 2 are the values LoadPages clamps to and StorePages writes as SchWhen.
    schWhen_ = new QButtonGroup(this);
    when->addWidget(AddRadio(schWhen_, "&Now", 0));
    when->addWidget(AddRadio(schWhen_, "Only when  I press the &Go button", 1));
    schDay_ = new QComboBox;
    // Index 0 is today and 1 is tomorrow, with the day names after them; the index is stored as
    // SchDay.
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
    // OpenGroupEditor dereferences the groups collection, so the button stays disabled when there
    // is none.
    editGroups->setEnabled(context_.UpdateGroups != nullptr);
    connect(editGroups, &QPushButton::clicked, this, &TSiteWizardForm::OpenGroupEditor);
    box->addLayout(
        Row({AddRadio(updateKind_, "Use this Update Group:", kUseGroup), group_, editGroups}));
    box->addWidget(AddRadio(updateKind_, "Update at the following date(s)/time(s):", kOwnTimes));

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

void TSiteWizardForm::ShowGroups() {
    group_->clear();
    // With no groups collection the list stays empty, and LoadPages then finds no group.
    if (context_.UpdateGroups == nullptr) return;
    for (const TSchedule* group : GroupsByName(*context_.UpdateGroups))
        group_->addItem(Text(group->Name), group->RefNo);
}

void TSiteWizardForm::OpenGroupEditor() {
    auto* editor = new TEditSchedules(*context_.UpdateGroups, context_.RecomputeSchedule, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // -1 when the list has no current entry.
    const int shown = group_->currentData().isValid() ? group_->currentData().toInt() : -1;
    editor->SelectGroup(shown);
    // The list is rebuilt on finish, because groups may have been added, renamed or deleted, and
    // the last edited group is reselected if it is still listed.
    connect(editor, &QDialog::finished, this, [this, editor] {
        const int edited = editor->LastEdited();
        ShowGroups();
        const int index = group_->findData(edited);
        if (index >= 0) group_->setCurrentIndex(index);
    });
    editor->open();
}

}  // namespace quillon
