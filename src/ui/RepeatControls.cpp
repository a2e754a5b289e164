/*
 * Builds a two-box panel for a repeat schedule: a date box that picks either selected weekdays or
 * one day of the month, and a time box that picks either one time or an interval between two
 * times. The radio buttons sit in two button groups, and the getters and setters read the choices
 * through the group ids. Every toggle in either group reruns ApplyEnabling with the last on state,
 * so only the controls of the chosen options stay usable. The getters and setters read and write
 * the widgets directly, and a change in any of the four minute boxes is reported through
 * OnTimeChanged.
 */
#include "ui/RepeatControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/DialogControls.h"
#include "ui/MinutesBox.h"

namespace quillon {
namespace {

constexpr const char* kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};
constexpr TDayNumber kDays[] = {dnMonday, dnTuesday,  dnWednesday, dnThursday,
                                dnFriday, dnSaturday, dnSunday};
enum { kOnDays = 0, kOnDate = 1 };
enum { kAtTime = 0, kEvery = 1 };

// Picks the suffix from the last digit, but 11, 12 and 13 keep "th". For example, 1 gives "1st",
// 11 gives "11th", 22 gives "22nd" and 23 gives "23rd". At most one of the three tests can match,
// because each needs a different last digit.
QString Ordinal(int day) {
    const char* suffix = "th";
    if (day % 10 == 1 && day != 11) suffix = "st";
    if (day % 10 == 2 && day != 12) suffix = "nd";
    if (day % 10 == 3 && day != 13) suffix = "rd";
    return QString::number(day) + QString::fromUtf8(suffix);
}

}  // namespace

TRepeatControls::TRepeatControls(const char* dateTitle, const char* timeTitle,
                                 const char* minutesCaption, QWidget* parent)
    : QWidget(parent) {
    auto* dateBox = new QVBoxLayout;
    dateKind_ = new QButtonGroup(this);
    // The id given to each radio is the one that checkedId() and button() use in the getters and
    // setters below.
    dateBox->addWidget(AddRadio(dateKind_, "On &selected days", kOnDays));
    auto* dayGrid = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        days_[i] = new QCheckBox(QString::fromUtf8(kDayNames[i]));
        // Four columns: Monday to Thursday fill the first row (i / 4 is 0), and Friday to Sunday
        // fill the second.
        dayGrid->addWidget(days_[i], i / 4, i % 4);
    }
    dateBox->addLayout(dayGrid);
    date_ = new QComboBox;
    date_->setObjectName(QStringLiteral("Date"));
    // Each item's index is its day minus one, which Date() and SetDate() rely on.
    for (int day = 1; day <= 31; ++day) date_->addItem(Ordinal(day));
    dateBox->addLayout(Row({AddRadio(dateKind_, "&On the", kOnDate), date_,
                            new QLabel(QStringLiteral("of every month"))}));
    dateBox->addStretch();

    auto* timeBox = new QVBoxLayout;
    timeKind_ = new QButtonGroup(this);
    atTime_ = new TMinutesBox;
    atTime_->setObjectName(QStringLiteral("AtTime"));
    timeBox->addLayout(Row({AddRadio(timeKind_, "At this time:", kAtTime), atTime_}));
    everyTime_ = new QSpinBox;
    everyTime_->setObjectName(QStringLiteral("EveryTime"));
    // The spin box clamps values outside 0 to 400 that SetEveryTime passes in, and its arrows move
    // in steps of 15.
    everyTime_->setRange(0, 400);
    everyTime_->setSingleStep(15);
    everyStart_ = new TMinutesBox;
    everyStart_->setObjectName(QStringLiteral("EveryStart"));
    everyFinish_ = new TMinutesBox;
    everyFinish_->setObjectName(QStringLiteral("EveryFinish"));
    timeBox->addLayout(Row({AddRadio(timeKind_, "Every", kEvery), everyTime_,
                            new QLabel(QString::fromUtf8(minutesCaption))}));
    timeBox->addLayout(Row({new QLabel(QStringLiteral("between")), everyStart_,
                            new QLabel(QStringLiteral("and")), everyFinish_}));
    timeBox->addStretch();

    auto* dateGroup = new QGroupBox(QString::fromUtf8(dateTitle));
    dateGroup->setLayout(dateBox);
    auto* timeGroup = new QGroupBox(QString::fromUtf8(timeTitle));
    timeGroup->setLayout(timeBox);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dateGroup);
    layout->addWidget(timeGroup);

    for (QButtonGroup* group : {dateKind_, timeKind_})
        connect(group, &QButtonGroup::idToggled, this, [this] { ApplyEnabling(on_); });
    // The minute boxes are spin boxes too, so one valueChanged connection serves all four. It also
    // fires when a setter changes a value, not only on user input.
    for (QSpinBox* box : {static_cast<QSpinBox*>(atTime_), everyTime_,
                          static_cast<QSpinBox*>(everyStart_), static_cast<QSpinBox*>(everyFinish_)})
        connect(box, &QSpinBox::valueChanged, this, [this] {
            if (OnTimeChanged) OnTimeChanged();
        });
}

bool TRepeatControls::OnSelectedDays() const {
    return dateKind_->checkedId() == kOnDays;
}
void TRepeatControls::SetOnSelectedDays(bool onDays) {
    // Checking one button of the exclusive group unchecks the other, so one date choice is left
    // checked.
    dateKind_->button(onDays ? kOnDays : kOnDate)->setChecked(true);
}
bool TRepeatControls::DateChosen() const {
    // A checkedId() of -1 means neither date radio is checked.
    return dateKind_->checkedId() >= 0;
}
TDaySet TRepeatControls::Days() const {
    // Bitwise OR of DayBit for each ticked box; with no boxes ticked the result is 0.
    TDaySet days = 0;
    for (int i = 0; i < 7; ++i)
        if (days_[i]->isChecked()) days |= DayBit(kDays[i]);
    return days;
}
void TRepeatControls::SetDays(TDaySet days) {
    for (int i = 0; i < 7; ++i) days_[i]->setChecked((days & DayBit(kDays[i])) != 0);
}
int TRepeatControls::Date() const {
    return date_->currentIndex() + 1;
}
void TRepeatControls::SetDate(int date) {
    // Out-of-range dates are clamped first: 0 selects the 1st, and 40 selects the 31st (index 30).
    date_->setCurrentIndex(std::clamp(date, 1, 31) - 1);
}
bool TRepeatControls::Every() const {
    return timeKind_->checkedId() == kEvery;
}
void TRepeatControls::SetEvery(bool every) {
    timeKind_->button(every ? kEvery : kAtTime)->setChecked(true);
}
int TRepeatControls::AtTime() const {
    return atTime_->value();
}
void TRepeatControls::SetAtTime(int minutes) {
    atTime_->setValue(minutes);
}
int TRepeatControls::EveryTime() const {
    return everyTime_->value();
}
void TRepeatControls::SetEveryTime(int minutes) {
    everyTime_->setValue(minutes);
}
int TRepeatControls::EveryStart() const {
    return everyStart_->value();
}
void TRepeatControls::SetEveryStart(int minutes) {
    everyStart_->setValue(minutes);
}
int TRepeatControls::EveryFinish() const {
    return everyFinish_->value();
}
void TRepeatControls::SetEveryFinish(int minutes) {
    everyFinish_->setValue(minutes);
}

// Stores on so that later toggles reapply it. With on false every control is disabled; with on
// true each box follows its choice.
void TRepeatControls::ApplyEnabling(bool on) {
    on_ = on;
    for (QAbstractButton* button : dateKind_->buttons()) button->setEnabled(on);
    for (QAbstractButton* button : timeKind_->buttons()) button->setEnabled(on);
    for (QCheckBox* day : days_) day->setEnabled(on && OnSelectedDays());
    // Tested against kOnDate rather than as !OnSelectedDays(), so with no date choice both the day
    // boxes and the date list stay disabled.
    date_->setEnabled(on && dateKind_->checkedId() == kOnDate);
    // !Every() is also true when no time radio is checked, so the at-time box is usable then.
    atTime_->setEnabled(on && !Every());
    for (QSpinBox* box : {everyTime_, static_cast<QSpinBox*>(everyStart_),
                          static_cast<QSpinBox*>(everyFinish_)})
        box->setEnabled(on && Every());
}

}  // namespace quillon
