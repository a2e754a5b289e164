#pragma once

// TConnectingUi: the connecting window, its questions and message boxes
// through the controller's user interface.

#include "app/UserInterface.h"
#include "dialup/Connecting.h"

namespace quillon {

class TConnectingUi final : public TConnectingPrompts {
public:
    explicit TConnectingUi(TUserInterface& ui) : ui_(ui) {}

    TAnswer Ask(const std::string& question) override;
    void ShowMessage(const std::string& text) override;
    void OpenWindow(std::function<void()> cancel) override;
    void ShowProgress(TLine line, const std::string& text) override;
    void CloseWindow() override;

private:
    TUserInterface& ui_;
};

}  // namespace quillon
