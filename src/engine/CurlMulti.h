#pragma once

// One libcurl multi handle driven by the Qt event loop: curl's sockets are
// watched by QSocketNotifier pairs and its timer by one single-shot QTimer.
// Every transfer added here shares the multi handle's connection cache, so
// kept-alive connections and HTTP/2 streams are reused across transfers.
//
// Main thread only (the thread that owns the object and runs its loop).

#include <curl/curl.h>

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

class QSocketNotifier;

namespace quillon {

// Which of a socket's two notifiers curl's poll request wants enabled.
struct TNotifierState {
    bool Read = false;
    bool Write = false;
    bool operator==(const TNotifierState&) const = default;
};

// CURL_POLL_IN / OUT / INOUT / REMOVE (and NONE) to the notifier pair's state;
// REMOVE and NONE disable both.
TNotifierState NotifierStateForPoll(int what);

class CurlMulti : public QObject {
    Q_OBJECT
public:
    // Called once the transfer of an easy handle has ended, with curl's result.
    // The handle is already out of the multi handle, so the callback may add it
    // again at once.
    using DoneCallback = std::function<void(CURLcode)>;

    CurlMulti();
    ~CurlMulti() override;
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // Starts the transfer of a configured easy handle (borrowed; it must stay
    // alive until done is called or Remove returns). Raises Exception when
    // curl refuses the handle.
    void Add(CURL* easy, DoneCallback done);
    // Stops a running transfer without calling its callback. Harmless for a
    // handle that is not in the multi handle. Not to be called from inside a
    // curl callback of the same multi handle.
    void Remove(CURL* easy);

    // The number of sockets curl currently asks to watch.
    std::size_t WatchedSockets() const;

private:
    struct Notifiers {
        QSocketNotifier* Read = nullptr;
        QSocketNotifier* Write = nullptr;
        bool Watched = false;  // curl asks for this socket now
    };

    static int SocketCallback(CURL* easy, curl_socket_t socket, int what, void* self,
                              void* socketData);
    static int TimerCallback(CURLM* multi, long timeoutMs, void* self);

    void UpdateSocket(curl_socket_t socket, int what);
    void DropSocket(curl_socket_t socket);
    void SocketAction(curl_socket_t socket, int eventMask);
    void DrainFinished();

    CURLM* multi_;
    QTimer timer_;
    // One pair for each socket number curl has used, kept when it stops
    // watching the socket.
    std::map<curl_socket_t, Notifiers> notifiers_;
    std::map<CURL*, DoneCallback> transfers_;
};

}  // namespace quillon
