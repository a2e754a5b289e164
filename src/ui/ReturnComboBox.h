#pragma once

// The location box of a browser: an editable combo box that reports Enter and
// a choice from its list, and nothing else.

#include <QComboBox>
#include <functional>

namespace quillon {

class TReturnComboBox : public QComboBox {
public:
    explicit TReturnComboBox(QWidget* parent = nullptr);

    // Enter or Return in the box (the typed text is currentText()).
    std::function<void()> OnReturn;
    // An entry chosen from the list (it is currentText() by then).
    std::function<void()> OnItemSelected;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quillon
