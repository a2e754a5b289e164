/*
 * Adapts the connecting prompts to the controller's user interface: each call is forwarded to one
 * matching user-interface method, and messages are shown as error boxes.
 */
#include "app/ConnectingUi.h"

#include <utility>

namespace quillon {

TConnectingPrompts::TAnswer TConnectingUi::Ask(const std::string& question) {
    switch (ui_.AskYesNoCancel(question)) {
        case TUserInterface::TAnswer::Yes:
            return TAnswer::Yes;
        case TUserInterface::TAnswer::No:
            return TAnswer::No;
        case TUserInterface::TAnswer::Cancel:
            // A Cancel answer, and any answer the switch does not list, falls through to Cancel.
            break;
    }
    return TAnswer::Cancel;
}

void TConnectingUi::ShowMessage(const std::string& text) {
    ui_.ShowError(text);
}

void TConnectingUi::OpenWindow(std::function<void()> cancel) {
    ui_.OpenConnecting(std::move(cancel));
}

void TConnectingUi::ShowProgress(TLine line, const std::string& text) {
    ui_.ConnectingLine(line, text);
}

void TConnectingUi::CloseWindow() {
    ui_.CloseConnecting();
}

}  // namespace quillon
