#pragma once

// What the controller asks and tells, as message boxes over a window.

#include <QPointer>
#include <QWidget>

#include "app/UserInterface.h"
#include "ui/ConnectingDialog.h"

namespace quillon {

// The status window does not exist yet: its lines go to the event log.
class TMessageBoxUi : public TUserInterface {
public:
    TMessageBoxUi();
    ~TMessageBoxUi() override;

    // The boxes are shown over parent (may be null, or set later).
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool Ask(const std::string& question) override;
    TAnswer AskYesNoCancel(const std::string& question) override;
    void ShowError(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    void StatusMessage(const std::string& text) override;
    void ErrorListMessage(const std::string& text) override;
    void DownloadingChanged(bool running) override;
    // The connecting window (TConnectingDialog), over the parent.
    void OpenConnecting(std::function<void()> cancel) override;
    void ConnectingLine(TConnectingLine line, const std::string& text) override;
    void CloseConnecting() override;

private:
    QPointer<QWidget> parent_;
    // Made at the first dial; deleted with the parent it was made over.
    QPointer<TConnectingDialog> connecting_;
};

}  // namespace quillon
