/*
 * The owner's timer polls progress and takes copies on the owner's thread, while the writer thread
 * saves them. The two threads hand over through waiting_ under mutex_, and Stop ends both.
 */
#include "engine/FileListCheckpoint.h"

#include <cstdlib>
#include <exception>
#include <utility>

namespace quillon {

TFileListCheckpoint::TFileListCheckpoint(TDiskFileList& list, std::string fileName,
                                         TProgress progress, TFailed onFailed, TTiming timing)
    : list_(list),
      fileName_(std::move(fileName)),
      progress_(std::move(progress)),
      onFailed_(std::move(onFailed)),
      timing_(timing),
      writer_([this] { Execute(); }) {
    // Interval counts from construction, so a first copy can come as soon as progress moves and
    // Interval has passed.
    sinceTaken_.start();
    timer_.setInterval(timing_.Check);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { Check(); });
    timer_.start();
}

TFileListCheckpoint::~TFileListCheckpoint() {
    Stop();
}

void TFileListCheckpoint::Take() {
    // Once stopped, the writer thread has ended, so nothing would write a new copy.
    if (stopped_) return;
    takenAt_ = progress_();
    sinceTaken_.restart();
    TFileListSnapshot snapshot = list_.Snapshot();
    if (Adjust) Adjust(snapshot);
    {
        std::lock_guard lock(mutex_);
        // A copy still waiting here is overwritten, so only the newest one reaches the disk.
        waiting_ = std::move(snapshot);
    }
    wake_.notify_one();
}

void TFileListCheckpoint::Stop() {
    if (stopped_) return;
    stopped_ = true;
    timer_.stop();
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        waiting_.reset();
    }
    wake_.notify_one();
    writer_.join();
}

void TFileListCheckpoint::Check() {
    const int progress = progress_();
    // With no change since the last copy, nothing is taken, however much time has passed.
    if (progress == takenAt_) return;
    // With the default timing, a copy is taken after 250 changed entries, or after 5000 ms with at
    // least one change.
    if (std::abs(progress - takenAt_) >= timing_.Entries ||
        sinceTaken_.elapsed() >= timing_.Interval.count())
        Take();
}

void TFileListCheckpoint::Execute() {
    for (;;) {
        std::optional<TFileListSnapshot> snapshot;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || waiting_.has_value(); });
            // Ending takes precedence over a waiting copy, which Stop has already dropped.
            if (ending_) return;
            snapshot = std::exchange(waiting_, std::nullopt);
        }
        try {
            TDiskFileList::SaveSnapshot(*snapshot, fileName_);
        } catch (const std::exception& error) {
            // The report is posted to context_ so that onFailed runs on the owner's thread, and
            // the loop then waits for the next copy.
            QMetaObject::invokeMethod(
                &context_,
                [onFailed = onFailed_, message = std::string(error.what())] {
                    if (onFailed) onFailed(message);
                },
                Qt::QueuedConnection);
        }
    }
}

}  // namespace quillon
