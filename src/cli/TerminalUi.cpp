/*
 * Carries the controller's messages and questions to the terminal, and every text passes through
 * CleanForTerminal first. Errors and warnings are counted in errors_ and prefixed with the current
 * subject. Questions and the login reach AskOnTerminal only when the session is attended and has a
 * terminal, and the progress block is cleared first.
 */
#include "cli/TerminalUi.h"

#include "cli/Console.h"
#include "cli/PasswordInput.h"
#include "cli/TerminalText.h"
#include "foundation/SysUtil2.h"

namespace quillon {

namespace {

// Leading spaces and trailing spaces or CR are dropped, so " y " and "yes\r" both match.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool IsYes(const std::string& answer) {
    const std::string_view text = Trimmed(answer);
    return SameText(text, "y") || SameText(text, "yes");
}

bool IsNo(const std::string& answer) {
    const std::string_view text = Trimmed(answer);
    return SameText(text, "n") || SameText(text, "no");
}

TTerminalUi::TTerminalUi(TConsole& console) : console_(console) {}

bool TTerminalUi::Ask(const std::string& question) {
    // Nobody to ask counts as No.
    if (unattended_ || !HasTerminal()) return false;
    console_.ClearBlock();
    const auto answer = AskOnTerminal(CleanForTerminal(question) + " [y/N] ", true);
    // No answer at all counts as No.
    return answer && IsYes(*answer);
}

TUserInterface::TAnswer TTerminalUi::AskYesNoCancel(const std::string& question) {
    if (unattended_ || !HasTerminal()) return TAnswer::Cancel;
    console_.ClearBlock();
    const auto answer = AskOnTerminal(CleanForTerminal(question) + " [y/n/C] ", true);
    if (!answer) return TAnswer::Cancel;
    if (IsYes(*answer)) return TAnswer::Yes;
    // Anything else, the empty answer included, cancels.
    return IsNo(*answer) ? TAnswer::No : TAnswer::Cancel;
}

void TTerminalUi::ShowError(const std::string& text) {
    Error(text);
}

void TTerminalUi::ShowWarning(const std::string& text) {
    // Warnings take the error path, so they are counted and go to standard error.
    Error(text);
}

void TTerminalUi::ShowInformation(const std::string& text) {
    console_.Line(CleanForTerminal(text));
}

void TTerminalUi::StatusMessage(const std::string& text) {
    console_.Line(CleanForTerminal(text));
}

void TTerminalUi::ErrorListMessage(const std::string& text) {
    // Counted like errors but not prefixed with the subject.
    ++errors_;
    console_.ErrorLine("quillon: " + CleanForTerminal(text));
}

void TTerminalUi::DownloadingChanged(bool) {}

bool TTerminalUi::AskLogin(const std::string& siteName, std::string& user, std::string& password) {
    if (unattended_ || !HasTerminal()) return false;
    console_.ClearBlock();
    const auto name =
        AskOnTerminal("Login to website: " + CleanForTerminal(siteName) + "\nUser name: ", true);
    if (!name) return false;
    const auto secret = AskOnTerminal("Password: ", false);
    if (!secret) return false;
    // user and password are written only when both answers arrived.
    user = *name;
    password = *secret;
    return true;
}

void TTerminalUi::Error(const std::string& text) {
    ++errors_;
    const std::string line = subject_.empty() ? text : subject_ + ": " + text;
    // Cleaning happens after joining, so the subject is cleaned too.
    console_.ErrorLine("quillon: " + CleanForTerminal(line));
}

}  // namespace quillon
