/*
 * Implements the controller's user interface with modal Qt message boxes shown over a settable
 * parent, writes status and error lines to the event log, and keeps one connecting dialog that
 * later dials reuse. Download state changes are ignored at this level.
 */
#include "ui/MessageBoxUi.h"

#include <QMessageBox>
#include <utility>

#include "foundation/Logging.h"

namespace quillon {
namespace {

const QString kTitle = QStringLiteral("Marlowe Pro");

}  // namespace

TMessageBoxUi::TMessageBoxUi() = default;
// connecting_ is a QPointer, so if the dialog already went with its parent the pointer reads null
// and the delete does nothing.
TMessageBoxUi::~TMessageBoxUi() {
    delete connecting_;
}

bool TMessageBoxUi::Ask(const std::string& question) {
    return QMessageBox::question(parent_, kTitle, QString::fromStdString(question)) ==
           QMessageBox::Yes;
}

TUserInterface::TAnswer TMessageBoxUi::AskYesNoCancel(const std::string& question) {
    switch (QMessageBox::question(parent_, kTitle, QString::fromStdString(question),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return TAnswer::Yes;
        case QMessageBox::No:
            return TAnswer::No;
        // Any result other than Yes or No counts as Cancel, which is also the box's default
        // button.
        default:
            return TAnswer::Cancel;
    }
}

void TMessageBoxUi::ShowError(const std::string& text) {
    QMessageBox::critical(parent_, kTitle, QString::fromStdString(text));
}

void TMessageBoxUi::ShowWarning(const std::string& text) {
    QMessageBox::warning(parent_, kTitle, QString::fromStdString(text));
}

void TMessageBoxUi::ShowInformation(const std::string& text) {
    QMessageBox::information(parent_, kTitle, QString::fromStdString(text));
}

void TMessageBoxUi::StatusMessage(const std::string& text) {
    TLog::EventLog().Write(text);
}

void TMessageBoxUi::ErrorListMessage(const std::string& text) {
    TLog::EventLog().Write(text);
}

void TMessageBoxUi::DownloadingChanged(bool) {}

void TMessageBoxUi::OpenConnecting(std::function<void()> cancel) {
    // A dialog made over an earlier parent is dropped, so the new one sits over the current
    // parent.
    if (connecting_ && connecting_->parentWidget() != parent_) delete connecting_;
    if (!connecting_) connecting_ = new TConnectingDialog(parent_);
    connecting_->SetCancel(std::move(cancel));
    connecting_->show();
}

void TMessageBoxUi::ConnectingLine(TConnectingLine line, const std::string& text) {
    TLog::EventLog().Write(text);
    if (connecting_) connecting_->ShowLine(line, QString::fromStdString(text));
}

void TMessageBoxUi::CloseConnecting() {
    if (!connecting_) return;
    // Clearing the cancel callback drops whatever it captured; the dialog is only hidden, to be
    // reused by the next OpenConnecting.
    connecting_->SetCancel({});
    connecting_->hide();
}

}  // namespace quillon
