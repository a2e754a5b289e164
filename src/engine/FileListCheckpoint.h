#pragma once

// TFileListCheckpoint: keeps the "FileList.dat" of a running site download
// close to the list in memory, so that a run that ends without its final save
// (the process killed, the machine stopped) can be continued from what had
// arrived.
//
// The owner's thread looks at the run's progress (entries added plus entries
// finished) every Check; once Entries of them changed, or Interval passed
// with any change, it copies the list under the list's lock
// (TDiskFileList::Snapshot) and hands the copy to a thread of its own, which
// writes it through the durable replace. The download never waits for the
// disk; a write that fails leaves the previous file and is reported to the
// owner's thread. One write at a time: a copy taken while another is being
// written waits, and a newer copy replaces one that is still waiting.
//
// Created, used and destroyed on the thread that owns the list, whose Qt
// event loop runs the checks and the reports. The list must outlive it. The
// list's final save writes the same file: stop the checkpoint first.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "sitemodel/FileLists.h"

namespace quillon {

class TFileListCheckpoint {
public:
    // How far the run has got; any change of the value counts as progress.
    using TProgress = std::function<int()>;
    // A write that failed, with the system's reason.
    using TFailed = std::function<void(const std::string& message)>;
    // Changes a copy before it is written (owner's thread).
    using TAdjust = std::function<void(TFileListSnapshot& copy)>;

    struct TTiming {
        std::chrono::milliseconds Check{500};
        // A crash loses at most this much of the run's work...
        std::chrono::milliseconds Interval{5000};
        // ... or this many entries, whichever comes first; a list of
        // thousands of entries is then written a few times a minute.
        int Entries = 250;
    };

    // fileName is the list's name as Save takes it.
    TFileListCheckpoint(TDiskFileList& list, std::string fileName, TProgress progress,
                        TFailed onFailed, TTiming timing);
    TFileListCheckpoint(TDiskFileList& list, std::string fileName, TProgress progress,
                        TFailed onFailed)
        : TFileListCheckpoint(list, std::move(fileName), std::move(progress), std::move(onFailed),
                              TTiming{}) {}
    // Stops.
    ~TFileListCheckpoint();
    TFileListCheckpoint(const TFileListCheckpoint&) = delete;
    TFileListCheckpoint& operator=(const TFileListCheckpoint&) = delete;

    // Set by the owner before the first Take; none: copies are written as taken.
    TAdjust Adjust;

    // Copies the list now and queues the copy for writing.
    void Take();
    // Drops a copy that is still waiting, waits for the write under way and
    // takes no further copies.
    void Stop();

private:
    void Check();
    void Execute();

    TDiskFileList& list_;
    const std::string fileName_;
    const TProgress progress_;
    const TFailed onFailed_;
    const TTiming timing_;

    // Owner thread only.
    bool stopped_ = false;
    int takenAt_ = 0;  // progress when the last copy was taken
    QElapsedTimer sinceTaken_;
    QObject context_;  // receives the checks and the reports
    QTimer timer_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<TFileListSnapshot> waiting_;
    bool ending_ = false;
    std::thread writer_;  // last, so that it starts once everything above exists
};

}  // namespace quillon
