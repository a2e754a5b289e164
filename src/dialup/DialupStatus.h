#pragma once

// Connection state codes and their status texts. Codes up to 600 are states;
// codes above are error numbers. The connection manager's states and failure
// reasons are mapped onto them here.

#include <string>

namespace quillon {

inline constexpr int kStateConnecting = 2;
inline constexpr int kStateConnected = 8192;
inline constexpr int kStateDisconnected = 8193;
// Error numbers: a failure reason of the connection manager is
// kErrorReasonBase + reason; a request it refused is kErrorRequestRefused.
inline constexpr int kErrorRequestRefused = 650;
inline constexpr int kErrorReasonBase = 700;

// The status text of a state code; deviceType (lower case) is added to the
// dialling and answered states when not empty.
std::string StatusText(int code, const std::string& deviceType = {});

// The text of an error number (above 600).
std::string ErrorText(int code);

// The state code of a NetworkManager active-connection state with its reason:
// activating is dialling, activated is online, deactivated is offline, and a
// deactivation for any reason but the user's request is the error for that
// reason. -1 for a state on the way that says nothing (unknown, deactivating).
int StateCodeOf(unsigned nmState, unsigned nmReason);

}  // namespace quillon
