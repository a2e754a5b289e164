#pragma once

// The connecting window: which connection is being opened, the status of the
// dial as it changes and the attempt, with a Cancel button. It is shown while
// a dial runs and does not block the caller, which waits for the dial's
// outcome itself.

#include <QDialog>
#include <functional>
#include <utility>

#include "dialup/ConnectingLine.h"

class QLabel;

namespace quillon {

class TConnectingDialog : public QDialog {
public:
    explicit TConnectingDialog(QWidget* parent = nullptr);

    // What Cancel (the button, Escape or closing the window) does.
    void SetCancel(std::function<void()> cancel) { cancel_ = std::move(cancel); }
    void ShowLine(TConnectingLine line, const QString& text);
    QString Line(TConnectingLine line) const;

    // Cancel asks the dial to stop; the window closes when it has.
    void reject() override;

private:
    QLabel* LabelFor(TConnectingLine line) const;

    QLabel* caption_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* attempt_ = nullptr;
    std::function<void()> cancel_;
};

}  // namespace quillon
