#pragma once

// TDialup: the program's one dial-up component. It knows the connection the
// program dialled or adopted (its own), follows that connection's state with
// a status text, and reports the steps of a dial and a connection that went
// away. Everything else about connections is asked of the service.
//
// Main thread only. The service must outlive the component.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "dialup/DialupService.h"

namespace quillon {

class TDialup {
public:
    explicit TDialup(TDialupService& service);
    TDialup(const TDialup&) = delete;
    TDialup& operator=(const TDialup&) = delete;

    bool Available() const { return service_.Available(); }
    std::string Reason() const { return service_.Reason(); }
    TDialupService& Service() { return service_; }

    std::vector<std::string> RefreshEntries() { return service_.Entries(); }
    // Reads the open connections again; Active() holds them afterwards.
    const std::vector<TActiveConnection>& RefreshActive();
    const std::vector<TActiveConnection>& Active() const { return active_; }

    // Starts dialling entry: 0 when it started, otherwise an error number
    // with StatusText() saying why.
    int Dial(const std::string& entry);
    // Closes the program's own connection and waits, running the event loop,
    // until it has gone (at most HangUpWait). 0, or an error number with
    // StatusText() saying why.
    int HangUp();
    // Adopts Active()[index] as the program's own connection.
    bool UseActive(std::size_t index);
    // Lets go of the program's own connection without closing it.
    void Forget();

    bool HasConnection() const { return !handle_.empty(); }
    const std::string& EntryName() const { return entry_; }
    int State() const { return state_; }
    const std::string& StatusText() const { return statusText_; }

    // The longest a hang-up waits for the connection to go.
    std::chrono::milliseconds HangUpWait{std::chrono::seconds(30)};

    // The steps of the program's own connection: dialling began, it is
    // online, it went away (with the status text; also when an open
    // connection drops), and every state change.
    std::function<void()> OnDialling;
    std::function<void()> OnConnected;
    std::function<void(const std::string& text)> OnDisconnected;
    std::function<void(int state)> OnStateChanged;

private:
    void StateChanged(const TStateChange& change);
    void SetState(int state, const std::string& text);

    TDialupService& service_;
    std::vector<TActiveConnection> active_;
    std::string entry_;
    std::string handle_;
    int state_ = 0;
    std::string statusText_;
};

}  // namespace quillon
