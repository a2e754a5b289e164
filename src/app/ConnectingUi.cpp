#include "app/ConnectingUi.h"

namespace quillon {

TConnectingPrompts::TAnswer TConnectingUi::Ask(const std::string& question) {
    switch (ui_.AskYesNoCancel(question)) {
        case TUserInterface::TAnswer::Yes:
            return TAnswer::Yes;
        case TUserInterface::TAnswer::No:
            return TAnswer::No;
        case TUserInterface::TAnswer::Cancel:
            break;
    }
    return TAnswer::Cancel;
}

void TConnectingUi::ShowMessage(const std::string& text) {
    ui_.ShowError(text);
}

void TConnectingUi::ShowProgress(const std::string& line) {
    ui_.StatusMessage(line);
}

}  // namespace quillon
