#pragma once

// The date and time boxes of a repeating download, as the site wizard's
// Update page and the update-group editor both show them: on selected days
// or on a day of the month; at a time or every n minutes between two times.

#include <QWidget>
#include <functional>

#include "sitemodel/Site.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QSpinBox;

namespace quillon {

class TMinutesBox;

class TRepeatControls : public QWidget {
public:
    // dateTitle and timeTitle caption the two boxes, minutesCaption follows
    // the minutes box.
    TRepeatControls(const char* dateTitle, const char* timeTitle, const char* minutesCaption,
                    QWidget* parent = nullptr);

    // Called when the user changes a time.
    std::function<void()> OnTimeChanged;

    bool OnSelectedDays() const;  // else on a day of the month
    // Neither choice: the date controls show no choice.
    void SetOnSelectedDays(bool onDays);
    bool DateChosen() const;
    TDaySet Days() const;
    void SetDays(TDaySet days);
    int Date() const;  // 1 to 31
    void SetDate(int date);
    bool Every() const;  // else at a time
    void SetEvery(bool every);
    int AtTime() const;
    void SetAtTime(int minutes);
    int EveryTime() const;
    void SetEveryTime(int minutes);
    int EveryStart() const;
    void SetEveryStart(int minutes);
    int EveryFinish() const;
    void SetEveryFinish(int minutes);

    // Every control usable (when on), each box only with its choice.
    void ApplyEnabling(bool on);

private:
    bool on_ = true;
    QButtonGroup* dateKind_ = nullptr;
    QCheckBox* days_[7] = {};
    QComboBox* date_ = nullptr;
    QButtonGroup* timeKind_ = nullptr;
    TMinutesBox* atTime_ = nullptr;
    QSpinBox* everyTime_ = nullptr;
    TMinutesBox* everyStart_ = nullptr;
    TMinutesBox* everyFinish_ = nullptr;
};

}  // namespace quillon
