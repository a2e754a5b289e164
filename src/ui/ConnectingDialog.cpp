/*
 * Builds the connecting window as three stacked labels above a Cancel button. ShowLine and Line
 * reach each label through LabelFor, and Cancel only runs the callback given to SetCancel.
 */
#include "ui/ConnectingDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

namespace quillon {

TConnectingDialog::TConnectingDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connecting"));
    // Application-modal, so the program's other windows take no input while the dial runs.
    setWindowModality(Qt::ApplicationModal);
    caption_ = new QLabel;
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    status_ = new QLabel;
    attempt_ = new QLabel;
    // Room for the longer status texts, so that the window keeps its size.
    status_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &TConnectingDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addWidget(status_);
    layout->addWidget(attempt_);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLabel* TConnectingDialog::LabelFor(TConnectingLine line) const {
    switch (line) {
        case TConnectingLine::Caption:
            return caption_;
        case TConnectingLine::Status:
            return status_;
        case TConnectingLine::Attempt:
            // Attempt falls out of the switch, and so does any value outside the three, so
            // LabelFor never returns null.
            break;
    }
    return attempt_;
}

void TConnectingDialog::ShowLine(TConnectingLine line, const QString& text) {
    LabelFor(line)->setText(text);
}

QString TConnectingDialog::Line(TConnectingLine line) const {
    return LabelFor(line)->text();
}

// QDialog::reject is not called, so the window stays open; with no callback set, Cancel does
// nothing.
void TConnectingDialog::reject() {
    if (cancel_) cancel_();
}

}  // namespace quillon
