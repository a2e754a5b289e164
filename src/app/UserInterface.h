#pragma once

// What the site controller asks of the person in front of the program and
// what it tells them. A window shows boxes and a status window; the command
// line answers on the terminal. The controller never asks during an
// unattended run: its outcomes then go to the status messages only.

#include <functional>
#include <string>

#include "dialup/ConnectingLine.h"

namespace quillon {

class TUserInterface {
public:
    virtual ~TUserInterface() = default;
    enum class TAnswer { Yes, No, Cancel };
    // A question with Yes and No (or Cancel): true for Yes.
    virtual bool Ask(const std::string& question) = 0;
    // A question with Yes, No and Cancel.
    virtual TAnswer AskYesNoCancel(const std::string& question) = 0;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowWarning(const std::string& text) = 0;
    virtual void ShowInformation(const std::string& text) = 0;
    // The status window's message line.
    virtual void StatusMessage(const std::string& text) = 0;
    // The status window's error list: a site's name and what went wrong.
    virtual void ErrorListMessage(const std::string& text) = 0;
    // The status window is told whether any site download is running.
    virtual void DownloadingChanged(bool running) = 0;

    // The connecting window, open while a dial-up connection is being made,
    // with its lines as they change; its Cancel button calls cancel. Without
    // a window the lines are status messages.
    virtual void OpenConnecting(std::function<void()> cancel) { (void)cancel; }
    virtual void ConnectingLine(TConnectingLine line, const std::string& text) {
        (void)line;
        StatusMessage(text);
    }
    virtual void CloseConnecting() {}
};

}  // namespace quillon
