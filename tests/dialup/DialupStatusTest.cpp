#include <gtest/gtest.h>

#include "dialup/DialupStatus.h"

namespace quillon {
namespace {

TEST(DialupStatusTest, EveryStateHasItsText) {
    const std::pair<int, const char*> cases[] = {
        {0, "Opening Serial Port"},
        {1, "Serial Port Opened"},
        {2, "Connecting/Dialling"},
        {3, "Connected/Answered"},
        {4, "Connected/Negotiation"},
        {5, "Validating User and Password"},
        {6, "Authentication Notification"},
        {7, "Unknown State - 7"},
        {8, "Authentication Call Back"},
        {9, "Unknown State - 9"},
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
        {22, "Unknown State - 22"},
        {600, "Unknown State - 600"},
        {8192, "Connected/Online"},
        {8193, "Disconnected/Offline"},
        {kErrorRequestRefused, "The connection manager refused the request"},
        {kErrorReasonBase + 6, "The connection attempt timed out"},
        {kErrorReasonBase + 10, "The login was refused"},
        {kErrorReasonBase + 99, "Connection error 799"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(StatusText(code), text) << code;
}

TEST(DialupStatusTest, DeviceTypeFollowsDiallingAndAnsweredOnly) {
    EXPECT_EQ(StatusText(2, "gsm"), "Connecting/Dialling (gsm)");
    EXPECT_EQ(StatusText(3, "pppoe"), "Connected/Answered (pppoe)");
    EXPECT_EQ(StatusText(4, "gsm"), "Connected/Negotiation");
    EXPECT_EQ(StatusText(8192, "gsm"), "Connected/Online");
}

TEST(DialupStatusTest, NetworkManagerStatesMapOntoStateCodes) {
    struct Case {
        unsigned state, reason;
        int code;
    };
    const Case cases[] = {
        {0, 0, -1},                    // unknown says nothing
        {1, 1, kStateConnecting},      // activating
        {2, 1, kStateConnected},       // activated
        {3, 2, -1},                    // deactivating: on the way
        {4, 2, kStateDisconnected},    // deactivated at the user's request
        {4, 1, kStateDisconnected},    // deactivated without a reason
        {4, 6, kErrorReasonBase + 6},  // timed out
        {4, 3, kErrorReasonBase + 3},  // device disconnected
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateCodeOf(c.state, c.reason), c.code) << c.state << "/" << c.reason;
}

}  // namespace
}  // namespace quillon
