#pragma once

// The update-group editor: the groups' names and repeating times, edited on
// a copy of the list that "Apply" and "OK" copy back.

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/DataStreamer.h"
#include "sitemodel/Schedules.h"
#include "ui/DialogControls.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;

namespace quillon {

class TRepeatControls;

// The groups sorted by name without regard to case, as the lists show them.
std::vector<const TSchedule*> GroupsByName(const TScheduleList& groups);

class TEditSchedules : public QDialog {
public:
    // groups is borrowed and must outlive the dialog. recompute runs after
    // OK has copied the groups back (the sites' next download times follow).
    TEditSchedules(TScheduleList& groups, std::function<void()> recompute,
                   QWidget* parent = nullptr);
    ~TEditSchedules() override;

    void SetPrompt(TDialogPrompt prompt) { prompt_ = std::move(prompt); }
    // Shows the group refNo (none: a new group's empty fields).
    void SelectGroup(int refNo);
    // The reference number of the group edited last; -1 for none.
    int LastEdited() const { return editing_; }

    void accept() override;

private:
    // Stores the fields into the group being edited (a new one is added
    // when it has a name); false, with the message shown, for a name
    // another group has.
    bool StoreGroup();
    void ShowGroup(const TSchedule* group);
    void ShowList();
    void RowChosen();
    void NewGroup();
    void DeleteGroup();
    bool Apply();
    void ApplyEnabling();

    TScheduleList& groups_;
    std::function<void()> recompute_;
    TDialogPrompt prompt_;
    TDataStreamer copyStreamer_;  // the copy is never saved itself
    TScheduleList copy_;
    int editing_ = -1;
    bool showing_ = false;

    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QButtonGroup* manual_ = nullptr;
    TRepeatControls* repeat_ = nullptr;
};

}  // namespace quillon
