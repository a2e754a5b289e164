/*
 * Helpers that build the settings dialogs' common widgets and message boxes. Widgets are made
 * without a parent and get one when they are added to a layout; button groups are owned by the
 * given owner widget.
 */
#include "ui/DialogControls.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <limits>

#include "foundation/SettingRanges.h"

namespace quillon {
namespace {

// Clamps a 64-bit setting limit into the int range a QSpinBox takes; for example, a maximum above
// 2147483647 becomes 2147483647.
int ToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

}  // namespace

QGroupBox* NewGroup(const char* title, QLayout* layout) {
    auto* group = new QGroupBox(QString::fromUtf8(title));
    group->setLayout(layout);
    return group;
}

QSpinBox* NewSettingSpinBox(std::string_view key, bool magnitudeOnly) {
    auto* box = new QSpinBox;
    const TSettingRange range = SettingRangeOf(key).value();
    // magnitudeOnly raises the floor to 0; for example, a range of -1..100 shows as 0..100.
    box->setRange(magnitudeOnly ? 0 : ToInt(range.Min), ToInt(range.Max));
    // The object name is the setting key, so the box can be looked up by key.
    box->setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    return box;
}

QLineEdit* NewPasswordEdit() {
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QButtonGroup* AddRadioButtons(QWidget* owner, QBoxLayout& layout,
                              std::initializer_list<const char*> captions) {
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const char* caption : captions) {
        auto* button = new QRadioButton(QString::fromUtf8(caption));
        // Ids follow the order of captions, starting at 0.
        group->addButton(button, id++);
        layout.addWidget(button);
    }
    return group;
}

void CheckRadio(QButtonGroup& group, int id) {
    if (QAbstractButton* button = group.button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none is shown for a value
    // that has no button, so that OK keeps that value.
    group.setExclusive(false);
    for (QAbstractButton* button : group.buttons()) button->setChecked(false);
    // Exclusivity is restored so that a later click behaves as a radio choice again.
    group.setExclusive(true);
}

QLabel* NewNote(const QString& text) {
    auto* note = new QLabel(text);
    note->setWordWrap(true);
    // PlaceholderText gives the dimmer colour of the palette.
    note->setForegroundRole(QPalette::PlaceholderText);
    return note;
}

void ShowDialogError(QWidget* parent, const QString& message) {
    // The box is titled with the parent's title, and has an empty title without a parent.
    QMessageBox::critical(parent, parent ? parent->windowTitle() : QString(), message);
}

bool ShowDialogPrompt(QWidget* parent, const QString& message, TPromptKind kind) {
    // An error is only shown, and counts as No.
    if (kind == pkError) {
        ShowDialogError(parent, message);
        return false;
    }
    return QMessageBox::question(parent, parent ? parent->windowTitle() : QString(), message,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) row->addWidget(widget);
    // The trailing stretch keeps the widgets packed to the left.
    row->addStretch();
    return row;
}

QRadioButton* AddRadio(QButtonGroup* group, const char* caption, int id) {
    auto* button = new QRadioButton(QString::fromUtf8(caption));
    // The button is not put in any layout; the caller places it.
    group->addButton(button, id);
    return button;
}

}  // namespace quillon
