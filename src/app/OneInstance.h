#pragma once

// TOneInstance: one desktop program per user. The first start listens on a
// local socket named after "Brackwater Marlowe"; a later start hands its
// arguments over that socket and ends, and the first one reports them through
// OnInstanceStarted. The command-line program hands work over the same way.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;

namespace quillon {

using TInstanceArguments = std::vector<std::string>;

// At most this many arguments are handed over, each cut to kHandOverLength
// bytes.
inline constexpr size_t kHandOverCount = 10;
inline constexpr size_t kHandOverLength = 300;
inline constexpr std::chrono::milliseconds kInstanceWait{10000};

// "Brackwater Marlowe" in $XDG_RUNTIME_DIR, or in the data folder when there
// is none (StartProgramData must have run then).
std::string OneInstanceSocketPath();

enum class THandOver {
    Handed,      // the running instance took the arguments
    NotRunning,  // nobody listens (no socket, or a socket left by a process that ended)
    NoAnswer,    // something holds the socket but did not answer in time
};

// Gives the arguments (cut to the limits above) to the instance listening on
// socketPath. Blocks for at most two waits: one for the instance to answer,
// one for it to take the arguments.
THandOver HandOverArguments(const std::string& socketPath, const TInstanceArguments& arguments,
                            std::chrono::milliseconds wait = kInstanceWait);

// True when an instance listens on socketPath and answers within wait.
bool InstanceAnswers(const std::string& socketPath, std::chrono::milliseconds wait = kInstanceWait);

class TOneInstance {
public:
    enum class TStart { First, HandedOver };

    explicit TOneInstance(std::string socketPath = OneInstanceSocketPath(),
                          std::chrono::milliseconds wait = kInstanceWait);
    ~TOneInstance();
    TOneInstance(const TOneInstance&) = delete;
    TOneInstance& operator=(const TOneInstance&) = delete;

    // Run before any window. HandedOver: a running instance has the arguments
    // and this program should end. First: this is the only instance; it
    // listens (a socket left by an ended process is replaced) unless another
    // process holds the socket without answering, in which case it runs
    // without taking hand-overs.
    TStart Start(const TInstanceArguments& arguments);

    bool Listening() const;

    // A later start's arguments, on the thread that called Start, once its
    // event loop runs.
    std::function<void(const TInstanceArguments&)> OnInstanceStarted;

private:
    bool Listen();

    std::string socketPath_;
    std::chrono::milliseconds wait_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace quillon
