#include "engine/CurlMulti.h"

#include <QSocketNotifier>
#include <algorithm>

#include "foundation/Exceptions.h"

namespace quillon {

TNotifierState NotifierStateForPoll(int what) {
    switch (what) {
        case CURL_POLL_IN:
            return {true, false};
        case CURL_POLL_OUT:
            return {false, true};
        case CURL_POLL_INOUT:
            return {true, true};
        default:
            return {false, false};
    }
}

CurlMulti::CurlMulti() : multi_(curl_multi_init()) {
    if (multi_ == nullptr) throw Exception("curl_multi_init failed");
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::SocketCallback);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::TimerCallback);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { SocketAction(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti() {
    for (auto& [easy, done] : transfers_) curl_multi_remove_handle(multi_, easy);
    curl_multi_cleanup(multi_);
    // The notifiers are children of this object and go with it.
}

void CurlMulti::Add(CURL* easy, DoneCallback done) {
    transfers_[easy] = std::move(done);
    CURLMcode code = curl_multi_add_handle(multi_, easy);
    if (code != CURLM_OK) {
        transfers_.erase(easy);
        throw Exception(curl_multi_strerror(code));
    }
}

std::size_t CurlMulti::WatchedSockets() const {
    return static_cast<std::size_t>(
        std::count_if(notifiers_.begin(), notifiers_.end(),
                      [](const auto& pair) { return pair.second.Watched; }));
}

void CurlMulti::Remove(CURL* easy) {
    if (transfers_.erase(easy) == 0) return;
    curl_multi_remove_handle(multi_, easy);
}

int CurlMulti::SocketCallback(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<CurlMulti*>(self)->UpdateSocket(socket, what);
    return 0;
}

int CurlMulti::TimerCallback(CURLM*, long timeoutMs, void* self) {
    auto* multi = static_cast<CurlMulti*>(self);
    // Never act from inside this callback: a zero time-out runs on the next
    // pass of the loop.
    if (timeoutMs < 0)
        multi->timer_.stop();
    else
        multi->timer_.start(static_cast<int>(timeoutMs));
    return 0;
}

void CurlMulti::UpdateSocket(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        DropSocket(socket);
        return;
    }
    Notifiers& pair = notifiers_[socket];
    if (pair.Read == nullptr) {
        pair.Read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        pair.Write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(pair.Read, &QSocketNotifier::activated, this,
                [this, socket] { SocketAction(socket, CURL_CSELECT_IN); });
        connect(pair.Write, &QSocketNotifier::activated, this,
                [this, socket] { SocketAction(socket, CURL_CSELECT_OUT); });
    }
    pair.Watched = true;
    TNotifierState state = NotifierStateForPoll(what);
    pair.Read->setEnabled(state.Read);
    pair.Write->setEnabled(state.Write);
}

void CurlMulti::DropSocket(curl_socket_t socket) {
    auto it = notifiers_.find(socket);
    if (it == notifiers_.end()) return;
    // Disabled at once, as curl may close the descriptor next. The pair stays
    // for the next socket with this number: a kept-alive connection is taken
    // off the watch list after every transfer and put back on for the next,
    // and making and deleting two notifiers each time woke the loop several
    // times a request (each one made or deleted changes glib's poll list).
    it->second.Read->setEnabled(false);
    it->second.Write->setEnabled(false);
    it->second.Watched = false;
}

void CurlMulti::SocketAction(curl_socket_t socket, int eventMask) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, eventMask, &running);
    DrainFinished();
}

void CurlMulti::DrainFinished() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        auto it = transfers_.find(easy);
        if (it == transfers_.end()) continue;
        DoneCallback done = std::move(it->second);
        transfers_.erase(it);
        curl_multi_remove_handle(multi_, easy);
        done(result);
    }
}

}  // namespace quillon
