#pragma once

// Ctrl-C and termination requests turned into calls on the main thread. The
// signal handler only writes the signal's number to a pipe; a socket
// notifier on the pipe's other end reads it in the event loop, where the
// downloads can be paused or aborted safely.
//
// One object at a time; main thread only.

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace quillon {

class TInterrupts {
public:
    // Installs the handlers of SIGINT and SIGTERM; the destructor puts the
    // previous ones back. Raises EOSError when the pipe cannot be made.
    TInterrupts();
    ~TInterrupts();
    TInterrupts(const TInterrupts&) = delete;
    TInterrupts& operator=(const TInterrupts&) = delete;

    // Ctrl-C: the first press, then every further one.
    std::function<void()> OnFirstInterrupt;
    std::function<void()> OnFurtherInterrupt;
    // SIGTERM (a service manager stopping the program).
    std::function<void()> OnTerminate;

private:
    void Drain();

    int readFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    int presses_ = 0;
};

}  // namespace quillon
