#include "dialup/Dialup.h"

#include <QEventLoop>
#include <QTimer>

#include "dialup/DialupStatus.h"

namespace quillon {

TDialup::TDialup(TDialupService& service) : service_(service) {
    service_.OnStateChanged = [this](const TStateChange& change) { StateChanged(change); };
}

const std::vector<TActiveConnection>& TDialup::RefreshActive() {
    active_ = service_.ActiveConnections();
    return active_;
}

void TDialup::SetState(int state, const std::string& text) {
    state_ = state;
    statusText_ = text;
}

int TDialup::Dial(const std::string& entry) {
    std::string handle;
    std::string error;
    if (!service_.Activate(entry, handle, error)) {
        SetState(kErrorRequestRefused, error);
        return kErrorRequestRefused;
    }
    entry_ = entry;
    handle_ = handle;
    SetState(kStateConnecting, quillon::StatusText(kStateConnecting, service_.DeviceType(entry)));
    return 0;
}

int TDialup::HangUp() {
    if (handle_.empty()) return 0;
    std::string error;
    if (!service_.Deactivate(handle_, error)) {
        // Gone already: nothing is left to close.
        bool stillOpen = false;
        for (const TActiveConnection& connection : RefreshActive())
            stillOpen = stillOpen || connection.Handle == handle_;
        if (stillOpen) {
            SetState(kErrorRequestRefused, error);
            return kErrorRequestRefused;
        }
        Forget();
        SetState(kStateDisconnected, quillon::StatusText(kStateDisconnected));
        return 0;
    }
    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    const std::string closing = handle_;
    // The state handler clears handle_ when the connection reports it has gone.
    auto previous = OnDisconnected;
    OnDisconnected = [&](const std::string&) { wait.quit(); };
    limit.start(HangUpWait);
    if (handle_ == closing) wait.exec();
    OnDisconnected = previous;
    if (handle_ == closing) {
        Forget();
        SetState(kStateDisconnected, quillon::StatusText(kStateDisconnected));
    }
    return 0;
}

bool TDialup::UseActive(std::size_t index) {
    if (index >= active_.size()) return false;
    const TActiveConnection& connection = active_[index];
    if (connection.State != kStateConnected) {
        SetState(connection.State, quillon::StatusText(connection.State));
        return false;
    }
    entry_ = connection.Name;
    handle_ = connection.Handle;
    SetState(kStateConnected, quillon::StatusText(kStateConnected));
    return true;
}

void TDialup::Forget() {
    handle_.clear();
    entry_.clear();
}

void TDialup::StateChanged(const TStateChange& change) {
    if (change.Handle != handle_ || handle_.empty()) return;
    SetState(change.State, change.StatusText);
    if (OnStateChanged) OnStateChanged(change.State);
    if (change.State == kStateConnecting) {
        if (OnDialling) OnDialling();
    } else if (change.State == kStateConnected) {
        if (OnConnected) OnConnected();
    } else if (change.State == kStateDisconnected || change.State > 600) {
        Forget();
        if (OnDisconnected) OnDisconnected(change.StatusText);
    }
}

}  // namespace quillon
