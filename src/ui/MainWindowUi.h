#pragma once

// The controller's questions and messages for the main window: boxes over
// the window, and the status lines in the status window. An exception that
// reaches the window goes to the status window's error list while an
// unattended run is on, and to an error box otherwise.

#include <exception>
#include <functional>

#include "ui/MessageBoxUi.h"

namespace quillon {

class TV2Status;

class TMainWindowUi : public TMessageBoxUi {
public:
    // The status window (borrowed; null: the status lines go to the event log).
    void SetStatusWindow(TV2Status* status) { status_ = status; }
    // Whether an unattended run is on now.
    std::function<bool()> Unattended = [] { return false; };
    // Set while the program ends: exceptions are dropped then.
    bool Ending = false;

    void StatusMessage(const std::string& text) override;
    void ErrorListMessage(const std::string& text) override;
    void DownloadingChanged(bool running) override;

    void ReportException(const std::exception& error);

private:
    TV2Status* status_ = nullptr;
};

}  // namespace quillon
