#pragma once

// TDialupService: what the program needs of the system's connection manager.
// Entries are the connections the system knows, named by their id; active
// connections are the ones now open. State changes arrive through
// OnStateChanged as the program's connection state codes (DialupStatus.h).
//
// Main thread only; notifications arrive from the Qt event loop.

#include <functional>
#include <string>
#include <vector>

namespace quillon {

// Why dial-up is off when the program was given no service at all.
inline constexpr const char* kNoDialupService = "No dial-up service";

struct TActiveConnection {
    std::string Name;    // the entry's name
    std::string Handle;  // identifies the open connection to Deactivate
    int State = 0;       // a connection state code
};

struct TStateChange {
    std::string Handle;
    int State = 0;           // a connection state code
    std::string StatusText;  // the text for State (error text for failures)
};

class TDialupService {
public:
    virtual ~TDialupService() = default;

    // False when there is no connection manager to talk to; Reason() then
    // says why, in words a settings window can show.
    virtual bool Available() const = 0;
    virtual std::string Reason() const = 0;

    virtual std::vector<std::string> Entries() = 0;
    virtual std::vector<TActiveConnection> ActiveConnections() = 0;
    // The kind of device an entry uses, in lower case ("gsm", "pppoe", "vpn"
    // ...); empty when unknown.
    virtual std::string DeviceType(const std::string& entry) = 0;

    // Starts opening entry. True with handle set when it started; false with
    // error set otherwise.
    virtual bool Activate(const std::string& entry, std::string& handle, std::string& error) = 0;
    // Asks for an open connection to be closed; false with error set when
    // the request was refused.
    virtual bool Deactivate(const std::string& handle, std::string& error) = 0;

    std::function<void(const TStateChange& change)> OnStateChanged;
};

}  // namespace quillon
