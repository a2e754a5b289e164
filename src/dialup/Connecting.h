#pragma once

// TConnecting: dials an entry with progress and retries. It first looks for
// an open connection (adopting one to the same entry, asking about one to
// another entry), then dials up to kMaxAttempts times until the connection
// is online, the user cancels or every attempt failed.
//
// Main thread only: a dial waits for its outcome in a nested event loop, as
// a modal window would. The component and the prompts must outlive it.

#include <functional>
#include <string>

#include "dialup/ConnectingLine.h"
#include "dialup/Dialup.h"

class QEventLoop;

namespace quillon {

enum class TConnectResult { Connected = 0, Cancelled = 1, Failed = 2 };

// What the connecting window shows and asks.
class TConnectingPrompts {
public:
    enum class TAnswer { Yes, No, Cancel };
    using TLine = TConnectingLine;
    virtual ~TConnectingPrompts() = default;
    // A question with Yes, No and Cancel.
    virtual TAnswer Ask(const std::string& question) = 0;
    // A message box.
    virtual void ShowMessage(const std::string& text) = 0;
    // The window opens when dialling begins; its Cancel button calls cancel.
    virtual void OpenWindow(std::function<void()> cancel) = 0;
    virtual void ShowProgress(TLine line, const std::string& text) = 0;
    virtual void CloseWindow() = 0;
};

class TConnecting {
public:
    static constexpr int kMaxAttempts = 10;

    TConnecting(TDialup& dialup, TConnectingPrompts& prompts);

    TConnectResult Dial(const std::string& entry, bool checkExisting);
    // The user's Cancel while dialling: hangs up and ends the dial with
    // Cancelled.
    void Cancel();

    bool Busy() const { return busy_; }
    int Attempt() const { return attempt_; }
    const std::string& ErrorText() const { return errorText_; }

    // Use an open connection without asking; show no message boxes.
    bool SilentExisting = false;
    bool NoMessageBoxes = false;

private:
    enum class TEnd { None, Ok, Cancel };
    // Adopts or hangs up an open connection; false when Dial goes on dialling.
    bool CheckExisting(const std::string& entry, TConnectResult& result);
    bool Adopt(std::size_t index, TConnectResult& result);
    // One dial: ends with Ok (online) or Cancel (failed, or the user).
    void DialOnce(const std::string& entry);
    void Message(const std::string& text);

    TDialup& dialup_;
    TConnectingPrompts& prompts_;
    bool busy_ = false;
    bool userCancelled_ = false;
    int attempt_ = 0;
    TConnectResult result_ = TConnectResult::Failed;
    TEnd end_ = TEnd::None;
    std::string errorText_;
    QEventLoop* showing_ = nullptr;  // while a dial waits for its outcome
};

}  // namespace quillon
