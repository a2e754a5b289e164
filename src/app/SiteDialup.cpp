// The controller's dial-up steps: the settings check at start-up, the dial
// before a start, the wait after a failed dial, a connection lost during a
// download, and hanging up when downloading is over.

#include "app/SiteController.h"
#include "app/UserInterface.h"
#include "dialup/ConnectionSetting.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"

namespace quillon {

namespace {

constexpr TDateTime kDialFailureWait = 20.0 / 1440;

}  // namespace

bool TSiteController::DialupOn() const {
    return dialup_ && Settings().UseDialup;
}

void TSiteController::CheckDialupSettings() {
    TSettings& settings = Settings();
    if (!dialup_ || !dialup_->Available()) {
        dialupOffReason_ = dialup_ ? dialup_->Reason() : kNoDialupService;
        if (settings.UseDialup) {
            settings.UseDialup = false;
            dialupOffForRun_ = true;
            TLog::EventLog().Write("Dial up turned off: " + dialupOffReason_);
        }
        return;
    }
    dialupOffReason_.clear();
    if (!settings.UseDialup) return;
    const std::string message =
        CheckConnectionSetting(dialup_->RefreshEntries(), settings.Connection);
    if (!message.empty()) ui_.ShowWarning(message);
}

bool TSiteController::ConnectionActive() {
    return !dialup_->RefreshActive().empty();
}

bool TSiteController::WaitingAfterDialFailure() {
    return DialupOn() && LastDialFailure != 0 && Now() < LastDialFailure + kDialFailureWait &&
           !ConnectionActive();
}

bool TSiteController::DialBeforeStart(bool unattended) {
    if (!DialupOn() || ConnectionActive()) return true;
    const TSettings& settings = Settings();
    bool connected = false;
    if (settings.SilentConnect || unattended) {
        if (unattended && settings.SchManStart == 1 &&
            !ui_.Ask("One or more queued sites is due for download. Connect?")) {
            LastDialFailure = Now();
            ui_.StatusMessage("User cancelled connection request");
            return false;
        }
        if (unattended) {
            RunFileBase = engine_->TotalFilesDone();
            ui_.StatusMessage("Opening dial up connection");
            DialledForRun = true;
        }
        connecting_->SilentExisting = true;
        connecting_->NoMessageBoxes = true;
        connected = connecting_->Dial(settings.Connection, true) == TConnectResult::Connected;
        if (!connected && unattended) {
            ui_.StatusMessage("Unable to open dial up connection: " + connecting_->ErrorText());
            EndOfRun();
            DialledForRun = false;
        }
        OnlineSince = Now();
    } else {
        // The user is asked about a connection to another entry and told
        // why a dial failed; the login details stay with the system.
        connecting_->SilentExisting = false;
        connecting_->NoMessageBoxes = false;
        connected = connecting_->Dial(settings.Connection, true) == TConnectResult::Connected;
        OnlineSince = 0;
    }
    if (!connected) {
        LastDialFailure = Now();
        // Waits the twenty minutes before it dials again.
        StartScheduledSites(unattended);
        return false;
    }
    LastDialFailure = 0;
    return true;
}

TConnectionCheck TSiteController::CheckConnection() {
    if (!DialupOn() || ConnectionActive()) return ccConnected;
    if (reconnecting_) return ccReconnecting;
    // The downloads wait (no transfer starts) until the redial has ended.
    reconnecting_ = true;
    Post([this] { Reconnect(); });
    return ccReconnecting;
}

void TSiteController::Reconnect() {
    const auto redial = [this] {
        connecting_->SilentExisting = true;
        connecting_->NoMessageBoxes = true;
        return connecting_->Dial(Settings().Connection, true) == TConnectResult::Connected;
    };
    bool connected = false;
    try {
        if (AutomaticMode && Settings().SchManStart == 0) {
            ui_.StatusMessage("Dial up connection lost - reopening");
            connected = redial();
            ui_.StatusMessage(connected ? "Reconnected succesfully"
                                        : "Unable to reopen dial up connection: " +
                                              connecting_->ErrorText());
        } else if (ui_.Ask("The dial up connection has been lost. Would you like to reconnect?")) {
            if (AutomaticMode) ui_.StatusMessage("Reconnecting after user confirmation");
            connected = redial();
            if (!connected) ui_.ShowError("Unable to re-open dial up connection");
            if (AutomaticMode)
                ui_.StatusMessage(connected ? "Reconnection successful" : "Reconnection failed");
        } else {
            ui_.StatusMessage("Disconnected.  User cancelled reconnection request.");
        }
    } catch (...) {
        reconnecting_ = false;
        engine_->ReconnectResult(true);
        throw;
    }
    reconnecting_ = false;
    engine_->ReconnectResult(!connected);
}

int TSiteController::HangUpOnce() {
    // A hang-up waits in an event loop, where a second one queued meanwhile
    // would start: that one finds nothing left to do.
    if (hangingUp_) return 0;
    hangingUp_ = true;
    const int result = dialup_->HangUp();
    hangingUp_ = false;
    return result;
}

void TSiteController::HangUp() {
    if (!DialupOn() || !dialup_->HasConnection() || hangingUp_) return;
    if (HangUpOnce() != 0)
        ui_.StatusMessage("Error disconnecting: " + dialup_->StatusText());
    else
        DialledForRun = false;
}

void TSiteController::Disconnect() {
    if (!DialupOn()) return;
    const TSettings& settings = Settings();
    // Only the connection the program opened (or took over) is closed.
    if (!(DialledForRun || AutomaticMode) || !settings.SchDisconnect || hangingUp_ ||
        !ConnectionActive() || !dialup_->HasConnection())
        return;
    ui_.StatusMessage("Disconnecting dial up connection");
    if (HangUpOnce() != 0) {
        ui_.StatusMessage("Error disconnecting: " + dialup_->StatusText());
        return;
    }
    DialledForRun = false;
    DisconnectWhenDone = false;
}

void TSiteController::HangUpLater() {
    if (DialupOn()) Post([this] { HangUp(); });
}

void TSiteController::DisconnectLater() {
    if (DialupOn()) Post([this] { Disconnect(); });
}

}  // namespace quillon
