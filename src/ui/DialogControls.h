#pragma once

// Controls the settings dialogs build alike.

#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

class QBoxLayout;
class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QRadioButton;
class QLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace quillon {

// Text between the settings (bytes, UTF-8) and the controls.
inline QString Text(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string Text(const QString& text) {
    return text.toStdString();
}

// A titled group holding layout.
QGroupBox* NewGroup(const char* title, QLayout* layout);

// A number box with the range the settings allow for key (SettingRanges.h),
// so that the dialogs and the command line's "set" agree. magnitudeOnly: a
// limit that can be off shows its magnitude, from 0.
QSpinBox* NewSettingSpinBox(std::string_view key, bool magnitudeOnly = false);

// A line edit whose text is not shown.
QLineEdit* NewPasswordEdit();

// One radio button per caption, stacked in layout, with the ids 0, 1, ...
// in the group.
QButtonGroup* AddRadioButtons(QWidget* owner, QBoxLayout& layout,
                              std::initializer_list<const char*> captions);
// One radio button with caption and id in group.
QRadioButton* AddRadio(QButtonGroup* group, const char* caption, int id);
// Checks the button of id, or none when there is no such button.
void CheckRadio(QButtonGroup& group, int id);

// The widgets side by side from the left.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets);

// A short explanation under a group of controls, wrapped and in the
// palette's secondary text colour.
QLabel* NewNote(const QString& text);

// The dialogs' error box.
void ShowDialogError(QWidget* parent, const QString& message);

// How a dialog shows an error or asks a question (Yes / No, true for Yes);
// tests put their own in place of the message boxes.
enum TPromptKind { pkError, pkQuestion };
using TDialogPrompt = std::function<bool(QWidget* parent, const QString& message, TPromptKind kind)>;
// The message boxes.
bool ShowDialogPrompt(QWidget* parent, const QString& message, TPromptKind kind);

}  // namespace quillon
