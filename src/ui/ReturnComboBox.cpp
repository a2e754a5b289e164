#include "ui/ReturnComboBox.h"

#include <QKeyEvent>

namespace quillon {

TReturnComboBox::TReturnComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The owner keeps the list (newest first); typing adds nothing by itself.
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (OnItemSelected) OnItemSelected();
    });
}

void TReturnComboBox::keyPressEvent(QKeyEvent* event) {
    // Taken here, before the combo box turns Enter into an activation of its
    // own, so that Enter and a list choice stay two different events.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (OnReturn) OnReturn();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace quillon
