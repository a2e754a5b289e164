#include "dialup/Connecting.h"

#include <QEventLoop>

#include "dialup/DialupStatus.h"

namespace quillon {

TConnecting::TConnecting(TDialup& dialup, TConnectingPrompts& prompts)
    : dialup_(dialup), prompts_(prompts) {}

void TConnecting::Message(const std::string& text) {
    if (!NoMessageBoxes) prompts_.ShowMessage(text);
}

bool TConnecting::Adopt(std::size_t index, TConnectResult& result) {
    if (dialup_.UseActive(index)) {
        result = TConnectResult::Connected;
    } else {
        Message(dialup_.StatusText());
        result = TConnectResult::Failed;
    }
    return true;
}

bool TConnecting::CheckExisting(const std::string& entry, TConnectResult& result) {
    const auto& active = dialup_.RefreshActive();
    if (active.empty()) return false;
    for (std::size_t i = 0; i < active.size(); ++i) {
        if (active[i].Name != entry) continue;
        if (dialup_.UseActive(i)) {
            result = TConnectResult::Connected;
        } else {
            if (!SilentExisting) prompts_.ShowMessage(dialup_.StatusText());
            result = TConnectResult::Failed;
        }
        return true;
    }
    if (SilentExisting) return Adopt(0, result);
    switch (
        prompts_.Ask("A connection is already open to another ISP.  Press Yes to use this "
                     "connection, No to hang up and dial '" +
                     entry + "'.")) {
        case TConnectingPrompts::TAnswer::Yes:
            return Adopt(0, result);
        case TConnectingPrompts::TAnswer::Cancel:
            result = TConnectResult::Cancelled;
            return true;
        case TConnectingPrompts::TAnswer::No:
            if (dialup_.UseActive(0)) dialup_.HangUp();
            return false;
    }
    return false;
}

TConnectResult TConnecting::Dial(const std::string& entry, bool checkExisting) {
    if (busy_) {
        // A second request while dialling waits for the first one's outcome.
        QEventLoop wait;
        while (busy_) wait.processEvents(QEventLoop::WaitForMoreEvents);
        return result_;
    }
    busy_ = true;
    attempt_ = 1;
    errorText_.clear();
    userCancelled_ = false;
    TConnectResult existing;
    if (checkExisting && CheckExisting(entry, existing)) {
        busy_ = false;
        return result_ = existing;
    }
    using TLine = TConnectingPrompts::TLine;
    prompts_.OpenWindow([this] { Cancel(); });
    prompts_.ShowProgress(TLine::Caption, "Connecting to " + entry);
    prompts_.ShowProgress(TLine::Status, "Openning connection");
    result_ = TConnectResult::Failed;
    end_ = TEnd::None;
    while (end_ != TEnd::Ok && !userCancelled_ && attempt_ <= kMaxAttempts) {
        prompts_.ShowProgress(TLine::Attempt, "Attempt " + std::to_string(attempt_) + " of " +
                                                  std::to_string(kMaxAttempts));
        DialOnce(entry);
        ++attempt_;
    }
    prompts_.CloseWindow();
    if (end_ != TEnd::Ok) {
        Message("Unable to connect: " + dialup_.StatusText());
        errorText_ = dialup_.StatusText();
        dialup_.HangUp();
    }
    busy_ = false;
    return result_;
}

void TConnecting::DialOnce(const std::string& entry) {
    end_ = TEnd::None;
    if (dialup_.Dial(entry) != 0) {
        Message("Unable to connect: " + dialup_.StatusText());
        result_ = TConnectResult::Failed;
        end_ = TEnd::Cancel;
        return;
    }
    QEventLoop showing;
    dialup_.OnDialling = [this] {
        prompts_.ShowProgress(TConnectingPrompts::TLine::Status, "Dialing");
    };
    dialup_.OnConnected = [this, &showing] {
        prompts_.ShowProgress(TConnectingPrompts::TLine::Status, "Connected");
        result_ = TConnectResult::Connected;
        end_ = TEnd::Ok;
        showing.quit();
    };
    dialup_.OnDisconnected = [this, &showing](const std::string& text) {
        errorText_ = text;
        prompts_.ShowProgress(TConnectingPrompts::TLine::Status, "Unable to connect");
        result_ = TConnectResult::Failed;
        end_ = TEnd::Cancel;
        showing.quit();
    };
    showing_ = &showing;
    showing.exec();
    showing_ = nullptr;
    dialup_.OnDialling = nullptr;
    dialup_.OnConnected = nullptr;
    dialup_.OnDisconnected = nullptr;
}

void TConnecting::Cancel() {
    if (!showing_) return;
    QEventLoop* showing = showing_;
    userCancelled_ = true;
    result_ = TConnectResult::Cancelled;
    end_ = TEnd::Cancel;
    showing->quit();
}

}  // namespace quillon
