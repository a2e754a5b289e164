#pragma once

// TConnectingUi: the connecting window's questions, message boxes and
// progress lines through the controller's user interface (progress goes to
// the status messages).

#include "app/UserInterface.h"
#include "dialup/Connecting.h"

namespace quillon {

class TConnectingUi final : public TConnectingPrompts {
public:
    explicit TConnectingUi(TUserInterface& ui) : ui_(ui) {}

    TAnswer Ask(const std::string& question) override;
    void ShowMessage(const std::string& text) override;
    void ShowProgress(const std::string& line) override;

private:
    TUserInterface& ui_;
};

}  // namespace quillon
