#pragma once

// What the site controller tells and asks, on the terminal: messages and
// outcomes as lines (errors on standard error), questions answered on the
// controlling terminal ("[y/N]"), and the site login's user name and
// password. Without a terminal, or while an unattended run is going on,
// nothing is asked: questions are answered No and a login cannot be given.
//
// Main thread only.

#include <string>
#include <utility>

#include "app/UserInterface.h"
#include "engine/SiteLogin.h"

namespace quillon {

class TConsole;

class TTerminalUi final : public TUserInterface, public TLoginPrompt {
public:
    explicit TTerminalUi(TConsole& console);

    // Nobody is asked anything from now on.
    void SetUnattended(bool unattended) { unattended_ = unattended; }
    // The site the next error boxes are about; they name it. Empty: none.
    void SetSubject(std::string siteName) { subject_ = std::move(siteName); }
    // Errors shown so far (error boxes, warnings and error-list lines).
    int ErrorCount() const { return errors_; }

    bool Ask(const std::string& question) override;
    // Cancel when nobody can be asked.
    TAnswer AskYesNoCancel(const std::string& question) override;
    void ShowError(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    void StatusMessage(const std::string& text) override;
    void ErrorListMessage(const std::string& text) override;
    void DownloadingChanged(bool running) override;

    bool AskLogin(const std::string& siteName, std::string& user, std::string& password) override;

private:
    void Error(const std::string& text);

    TConsole& console_;
    bool unattended_ = false;
    std::string subject_;
    int errors_ = 0;
};

// Whether an answer typed to a [y/N] question means Yes.
bool IsYes(const std::string& answer);
// Whether an answer typed to a [y/n/C] question means No.
bool IsNo(const std::string& answer);

}  // namespace quillon
