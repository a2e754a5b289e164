/*
 * Sends status and error lines to the status window when one is set, else to the base class's
 * event log; an exception becomes an error box or an error-list line.
 */
#include "ui/MainWindowUi.h"

#include "foundation/Logging.h"
#include "ui/StatusWindow.h"

namespace quillon {

void TMainWindowUi::StatusMessage(const std::string& text) {
    if (status_)
        status_->AddLogLine(text);
    else
        TMessageBoxUi::StatusMessage(text);
}

void TMainWindowUi::ErrorListMessage(const std::string& text) {
    if (status_)
        status_->AddError(text);
    else
        TMessageBoxUi::ErrorListMessage(text);
}

void TMainWindowUi::DownloadingChanged(bool running) {
    if (status_) status_->SetIdle(!running);
}

void TMainWindowUi::ReportException(const std::exception& error) {
    // While ending, exceptions are dropped without any message.
    if (Ending) return;
    if (Unattended())
        ErrorListMessage(std::string("Exception: ") + error.what());
    else
        ShowError(error.what());
}

}  // namespace quillon
