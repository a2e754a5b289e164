/*
 * Edits the update groups on copy_, a copy of the list that only Apply, and so OK, writes back
 * into groups_ with Assign. The list widget shows the groups sorted by name, and each row holds
 * its group's RefNo under Qt::UserRole. editing_ names the group whose fields the right side
 * shows, or -1 for a new group not yet added. Each change of row first stores the shown fields
 * with StoreGroup, then rebuilds the list and reselects by RefNo. showing_ keeps RowChosen quiet
 * while the code itself moves the current row.
 */
#include "ui/EditSchedulesForm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ui/DialogControls.h"
#include "ui/RepeatControls.h"

namespace quillon {
namespace {

// Ids of the two radio buttons in manual_, in the order AddRadioButtons made them.
enum { kManual = 0, kTimes = 1 };

// The fields of a group the user starts with "New".
TSchedule NewGroupFields() {
    TSchedule group;
    // DateWhen 2 is the "on selected days" choice that ShowGroup and StoreGroup test for; TimeWhen
    // 0 means a single time rather than "every".
    group.DateWhen = 2;
    for (int day = dnMonday; day <= dnSunday; ++day) group.Days |= DayBit(day);
    group.Date = 1;
    group.TimeWhen = 0;
    group.AtTime = 540;
    group.EveryTime = 60;
    group.EveryStart = 540;
    group.EveryFinish = 1020;
    return group;
}

}  // namespace

// The pointers point into groups and are sorted by a case-insensitive QString comparison;
// std::sort gives names that differ only in case no fixed order.
std::vector<const TSchedule*> GroupsByName(const TScheduleList& groups) {
    std::vector<const TSchedule*> sorted;
    for (int i = 0; i < groups.Count(); ++i) sorted.push_back(&groups.Item(i));
    std::sort(sorted.begin(), sorted.end(), [](const TSchedule* a, const TSchedule* b) {
        return Text(a->Name).compare(Text(b->Name), Qt::CaseInsensitive) < 0;
    });
    return sorted;
}

TEditSchedules::TEditSchedules(TScheduleList& groups, std::function<void()> recompute,
                               QWidget* parent)
    : QDialog(parent), groups_(groups), recompute_(std::move(recompute)),
      prompt_(ShowDialogPrompt), copyStreamer_(""), copy_(copyStreamer_) {
    setWindowTitle(QStringLiteral("Edit Update Groups"));
    // The copy is taken once; Cancel leaves groups_ as it was, because only Apply assigns back.
    copy_.Assign(groups_);

    auto* left = new QVBoxLayout;
    list_ = new QListWidget;
    auto* listLabel = new QLabel(QStringLiteral("Groups:"));
    listLabel->setBuddy(list_);
    left->addWidget(listLabel);
    left->addWidget(list_, 1);
    auto* newButton = new QPushButton(QStringLiteral("New"));
    auto* deleteButton = new QPushButton(QStringLiteral("Delete"));
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(newButton);
    listButtons->addWidget(deleteButton);
    left->addLayout(listButtons);

    auto* right = new QVBoxLayout;
    auto* nameForm = new QFormLayout;
    name_ = new QLineEdit;
    nameForm->addRow(QStringLiteral("Name:"), name_);
    right->addLayout(nameForm);
    manual_ = AddRadioButtons(this, *right, {"Update manually", "Update at the following times"});
    repeat_ = new TRepeatControls(" &Day ", " &Time ", "minutes");
    right->addWidget(repeat_);
    right->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Apply);
    connect(buttons, &QDialogButtonBox::accepted, this, &TEditSchedules::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TEditSchedules::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &TEditSchedules::Apply);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    connect(newButton, &QPushButton::clicked, this, &TEditSchedules::NewGroup);
    connect(deleteButton, &QPushButton::clicked, this, &TEditSchedules::DeleteGroup);
    connect(list_, &QListWidget::currentRowChanged, this, &TEditSchedules::RowChosen);
    connect(manual_, &QButtonGroup::idToggled, this, &TEditSchedules::ApplyEnabling);

    ShowList();
    // The first sorted group is selected by its RefNo; with no groups, a new group's fields show.
    SelectGroup(copy_.Count() > 0 ? list_->item(0)->data(Qt::UserRole).toInt() : -1);
}

TEditSchedules::~TEditSchedules() = default;

void TEditSchedules::ShowList() {
    // Stops RowChosen from storing fields while the rows are rebuilt.
    showing_ = true;
    list_->clear();
    for (const TSchedule* group : GroupsByName(copy_)) {
        auto* item = new QListWidgetItem(Text(group->Name), list_);
        item->setData(Qt::UserRole, group->RefNo);
    }
    // No row is current after a rebuild; SelectGroup sets one.
    list_->setCurrentRow(-1);
    showing_ = false;
}

void TEditSchedules::SelectGroup(int refNo) {
    showing_ = true;
    list_->setCurrentRow(-1);
    // If no row holds refNo, no row is current.
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->data(Qt::UserRole).toInt() == refNo) list_->setCurrentRow(row);
    showing_ = false;
    TSchedule* group = copy_.ByRefNo(refNo);
    // editing_ becomes -1 when refNo is not in copy_, so the next StoreGroup adds a new group.
    editing_ = group != nullptr ? refNo : -1;
    ShowGroup(group);
}

void TEditSchedules::ShowGroup(const TSchedule* group) {
    // A null group shows the fields of NewGroupFields.
    const TSchedule fields = group != nullptr ? *group : NewGroupFields();
    name_->setText(Text(fields.Name));
    CheckRadio(*manual_, fields.Manual ? kManual : kTimes);
    repeat_->SetOnSelectedDays(fields.DateWhen == 2);
    repeat_->SetDays(fields.Days);
    repeat_->SetDate(fields.Date);
    repeat_->SetEvery(fields.TimeWhen != 0);
    repeat_->SetAtTime(fields.AtTime);
    repeat_->SetEveryTime(fields.EveryTime);
    repeat_->SetEveryStart(fields.EveryStart);
    repeat_->SetEveryFinish(fields.EveryFinish);
    ApplyEnabling();
}

bool TEditSchedules::StoreGroup() {
    const QString name = name_->text();
    TSchedule* group = copy_.ByRefNo(editing_);
    // A new group with an empty name is dropped without a message.
    if (group == nullptr && name.isEmpty()) return true;
    for (int i = 0; i < copy_.Count(); ++i) {
        const TSchedule& other = copy_.Item(i);
        // The check ignores case and skips the group itself, so renaming "Daily" to "daily"
        // passes, but a new "daily" beside "Daily" is refused.
        if (&other != group && Text(other.Name).compare(name, Qt::CaseInsensitive) == 0) {
            prompt_(this,
                    QStringLiteral("A group with the name \"") + name +
                        QStringLiteral("\" already exists. Please choose another name."),
                    pkError);
            name_->setFocus();
            return false;
        }
    }
    if (group == nullptr) {
        // Adding comes only after the check, so a refused name leaves copy_ unchanged. editing_
        // takes the new RefNo so that later stores update this group instead of adding another.
        group = &copy_.Add();
        editing_ = group->RefNo;
    }
    group->Name = name.toStdString();
    group->Manual = manual_->checkedId() == kManual;
    group->DateWhen = repeat_->OnSelectedDays() ? 2 : 3;
    group->Days = repeat_->Days();
    group->Date = repeat_->Date();
    group->TimeWhen = repeat_->Every() ? 1 : 0;
    group->AtTime = repeat_->AtTime();
    group->EveryTime = repeat_->EveryTime();
    group->EveryStart = repeat_->EveryStart();
    group->EveryFinish = repeat_->EveryFinish();
    return true;
}

void TEditSchedules::RowChosen() {
    if (showing_) return;
    // The chosen RefNo is read before StoreGroup and ShowList rebuild the items.
    const int chosen =
        list_->currentRow() >= 0 ? list_->currentItem()->data(Qt::UserRole).toInt() : -1;
    const int before = editing_;
    if (!StoreGroup()) {
        // Puts the current row back on the group being edited and reloads that group's stored
        // fields, or a new group's fields when before is -1.
        SelectGroup(before);
        return;
    }
    // Rebuilt so that a renamed or added group moves to its sorted place.
    ShowList();
    SelectGroup(chosen);
}

void TEditSchedules::NewGroup() {
    if (!StoreGroup()) return;
    ShowList();
    // A group just stored stays in copy_; the fields now start a fresh one.
    SelectGroup(-1);
    name_->setFocus();
}

void TEditSchedules::DeleteGroup() {
    TSchedule* group = copy_.ByRefNo(editing_);
    if (group == nullptr) {
        // Nothing has been stored for a new group yet, so Delete only resets the fields.
        ShowGroup(nullptr);
        return;
    }
    const QString question = QStringLiteral("Delete group \"") + Text(group->Name) +
                             QStringLiteral("\"? (any profiles which use this group will no "
                                            "longer be AutoUpdated)");
    if (!prompt_(this, question, pkQuestion)) return;
    // Removed from copy_ only; groups_ changes at the next Apply.
    copy_.Remove(group);
    ShowList();
    SelectGroup(-1);
}

bool TEditSchedules::Apply() {
    if (!StoreGroup()) return false;
    groups_.Assign(copy_);
    // The rebuilt list reselects the edited group, so a group just added appears as a selected
    // row.
    const int edited = editing_;
    ShowList();
    SelectGroup(edited);
    return true;
}

void TEditSchedules::accept() {
    if (!Apply()) return;
    // recompute runs only on OK, not on Apply.
    if (recompute_) recompute_();
    QDialog::accept();
}

void TEditSchedules::ApplyEnabling() {
    repeat_->ApplyEnabling(manual_->checkedId() == kTimes);
}

}  // namespace quillon
