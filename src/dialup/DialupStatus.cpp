/*
 * Turns connection-state codes and NetworkManager active-connection states into the program's
 * status texts. StateCodeOf maps a NetworkManager state and reason to a code: the connecting code,
 * the online or offline code, or kErrorReasonBase plus the reason for a failure. StatusText sends
 * codes above 600, apart from the online and offline codes, to ErrorText. ErrorText takes the base
 * off again to find the reason's text. Both text tables are built once, on first use, and then
 * shared.
 */
#include "dialup/DialupStatus.h"

#include <map>

namespace quillon {

namespace {

// NetworkManager's NMActiveConnectionState.
enum : unsigned {
    kNMUnknown = 0,
    kNMActivating = 1,
    kNMActivated = 2,
    kNMDeactivating = 3,
    kNMDeactivated = 4,
};

// NetworkManager's NMActiveConnectionStateReason values that are not failures.
constexpr unsigned kReasonNone = 1;
constexpr unsigned kReasonUserDisconnected = 2;

// Built on the first call and kept for the program's life. Codes 7 and 9 are not in it, so
// StatusText(7) gives "Unknown State - 7".
const std::map<int, std::string>& StateTexts() {
    static const std::map<int, std::string> texts{
        {0, "Opening Serial Port"},
        {1, "Serial Port Opened"},
        {2, "Connecting/Dialling"},
        {3, "Connected/Answered"},
        {4, "Connected/Negotiation"},
        {5, "Validating User and Password"},
        {6, "Authentication Notification"},
        {8, "Authentication Call Back"},
        {10, "Projection Started"},
        {11, "Calculating Link speed"},
        {12, "Authentication acknowledged"},
        {13, "Reauthenticating"},
        {14, "Login Authenticated"},
        {15, "Preparing for Callback"},
        {16, "Waiting for Modem Reset"},
        {17, "Waiting for Callback"},
        {18, "Projection Completion"},
        {19, "Start Authentication"},
        {20, "Callback Complete"},
        {21, "Logon to Network"},
        {kStateConnected, "Connected/Online"},
        {kStateDisconnected, "Disconnected/Offline"},
    };
    return texts;
}

// NetworkManager's failure reasons in the user's words.
const std::map<int, std::string>& ReasonTexts() {
    static const std::map<int, std::string> texts{
        {0, "The connection failed for an unknown reason"},
        {3, "The device was disconnected"},
        {4, "The connection's service stopped"},
        {5, "The network configuration was invalid"},
        {6, "The connection attempt timed out"},
        {7, "The connection's service did not start in time"},
        {8, "The connection's service failed to start"},
        {9, "No password or secret was provided"},
        {10, "The login was refused"},
        {11, "The connection was removed"},
        {12, "A connection this one depends on failed"},
        {13, "The device could not be set up"},
        {14, "The device was removed"},
    };
    return texts;
}

}  // namespace

std::string StatusText(int code, const std::string& deviceType) {
    // The online and offline codes are above 600 but are states, so they must be excluded before
    // the error path. For example, 8192 reaches the table and gives "Connected/Online", while 706
    // goes to ErrorText.
    if (code > 600 && code != kStateConnected && code != kStateDisconnected) return ErrorText(code);
    auto found = StateTexts().find(code);
    // Any code without an entry gets this text, including negative ones: -1 gives "Unknown State -
    // -1".
    if (found == StateTexts().end()) return "Unknown State - " + std::to_string(code);
    std::string text = found->second;
    // The device type is added only for dialling (2) and answered (3). For example, code 3 with
    // "ethernet" gives "Connected/Answered (ethernet)".
    if ((code == 2 || code == 3) && !deviceType.empty()) text += " (" + deviceType + ")";
    return text;
}

std::string ErrorText(int code) {
    // Checked before the lookup. 650 minus the base is -50, which has no reason text and would
    // otherwise fall through to the generic message.
    if (code == kErrorRequestRefused) return "The connection manager refused the request";
    // Subtracting the base gives back the NetworkManager reason: 706 becomes 6, "The connection
    // attempt timed out". Codes from 601 to 699, other than 650, give negative keys and end as
    // "Connection error N".
    auto found = ReasonTexts().find(code - kErrorReasonBase);
    if (found != ReasonTexts().end()) return found->second;
    return "Connection error " + std::to_string(code);
}

int StateCodeOf(unsigned nmState, unsigned nmReason) {
    switch (nmState) {
        case kNMActivating:
            return kStateConnecting;
        case kNMActivated:
            return kStateConnected;
        case kNMDeactivated:
            // Reasons 1 and 2 are a normal end, so they report offline rather than an error.
            if (nmReason == kReasonNone || nmReason == kReasonUserDisconnected)
                return kStateDisconnected;
            // For example, reason 10 gives 710, whose text is "The login was refused". Reason 0
            // gives 700, the unknown-failure text.
            return kErrorReasonBase + static_cast<int>(nmReason);
        default:
            // Unknown (0), deactivating (3) and any value outside the enum all give -1.
            // ActiveStateChanged drops such codes.
            return -1;
    }
}

}  // namespace quillon
