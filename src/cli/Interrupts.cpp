/*
 * Carries SIGINT and SIGTERM into the Qt event loop through a pipe. The constructor makes the
 * pipe, watches its read end with a socket notifier and installs Handler, which only writes the
 * signal number. Drain then reads those bytes on the main thread and calls OnTerminate or the
 * press callbacks. The file-scope writeFd and the saved previous handlers are shared by
 * constructor and destructor, so only one object may exist at a time.
 */
#include "cli/Interrupts.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

// The write end, for the handler; -1 while no object is alive.
volatile sig_atomic_t writeFd = -1;
struct sigaction previousInt, previousTerm;

void Handler(int signal) {
    // write may change errno; putting it back leaves the interrupted code's errno as it was.
    const int saved = errno;
    // A signal number fits in one byte, which lets Drain tell SIGTERM from SIGINT.
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (writeFd >= 0) {
        // A full pipe loses the byte: enough presses are queued already.
        [[maybe_unused]] const ssize_t n = write(writeFd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

TInterrupts::TInterrupts() {
    int fds[2];
    // Non-blocking ends keep the handler from stalling on a full pipe and let Drain's read loop
    // end once the pipe is empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        throw EOSError(std::string("Cannot watch for Ctrl-C: ") + std::strerror(error), error);
    }
    readFd_ = fds[0];
    // The write end is set before sigaction below, so the handler never runs without a pipe.
    writeFd = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });

    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

TInterrupts::~TInterrupts() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    notifier_.reset();
    // The old handlers are back before writeFd is cleared and closed, so a late signal finds -1
    // and writes nothing.
    const int fd = writeFd;
    writeFd = -1;
    close(fd);
    close(readFd_);
}

void TInterrupts::Drain() {
    unsigned char received[16];
    ssize_t n = 0;
    while ((n = read(readFd_, received, sizeof received)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (received[i] == SIGTERM) {
                if (OnTerminate) OnTerminate();
                // SIGTERM is not counted as a Ctrl-C press.
                continue;
            }
            ++presses_;
            // presses_ is never reset, so every press after the first goes to OnFurtherInterrupt.
            const auto& handler = presses_ == 1 ? OnFirstInterrupt : OnFurtherInterrupt;
            if (handler) handler();
        }
    }
}

}  // namespace quillon
