#include "engine/FileWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/BeneathFiles.h"
#include "foundation/Exceptions.h"

namespace quillon {

namespace {

// Empty on success, else the system's text for the failure.
std::string WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::strerror(errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

constexpr std::size_t kNobodyWaits = static_cast<std::size_t>(-1);

}  // namespace

struct TQueuedFile::Queue {
    Queue(int fd, std::size_t maxBytes) : Fd(fd), MaxBytes(maxBytes) {}

    int Fd;
    std::size_t MaxBytes;
    std::deque<std::vector<char>> Chunks;
    std::size_t Bytes = 0;              // in Chunks plus the chunk being written
    bool Scheduled = false;             // in the writer's round or being written
    std::size_t WakeAt = kNobodyWaits;  // the owner waits for Bytes <= WakeAt
    std::string Error;                  // the first failed write
};

// The process's writer thread. Files with queued chunks take turns, one chunk
// each, so a large file does not hold the others back.
class TWriterThread {
public:
    using Queue = TQueuedFile::Queue;

    // The writer, started on the first call; null when no thread could be
    // started. Never destroyed (see FileWriter.h).
    static TWriterThread* Shared() {
        static TWriterThread* shared = Start();
        return shared;
    }

    // Queues data after waiting for room. Empty, or the text of an earlier
    // failed write of the file.
    std::string Add(Queue& queue, std::string_view data) {
        std::unique_lock lock(mutex_);
        std::size_t room = queue.MaxBytes >= data.size() ? queue.MaxBytes - data.size() : 0;
        if (queue.Bytes > room)
            // At least until half the queue is written, so that the owner
            // wakes once for several chunks rather than for each one.
            WaitUntil(lock, queue, std::min(room, queue.MaxBytes / 2));
        if (!queue.Error.empty()) return queue.Error;
        std::vector<char> chunk = TakeSpare();
        lock.unlock();
        chunk.assign(data.begin(), data.end());
        lock.lock();
        queue.Bytes += chunk.size();
        queue.Chunks.push_back(std::move(chunk));
        if (!queue.Scheduled) {
            queue.Scheduled = true;
            ready_.push_back(&queue);
            lock.unlock();
            work_.notify_one();
        }
        return {};
    }

    // Waits until nothing of the file is queued or being written. Empty, or
    // the text of a failed write.
    std::string Drain(Queue& queue) {
        std::unique_lock lock(mutex_);
        WaitUntil(lock, queue, 0);
        return queue.Error;
    }

private:
    // Spare chunks kept for reuse: a fresh buffer of this size would come
    // from (and go back to) the system at every chunk.
    static constexpr std::size_t kMaxSpares = 16;
    static constexpr std::size_t kMaxSpareCapacity = 1024 * 1024;

    static TWriterThread* Start() {
        auto writer = std::make_unique<TWriterThread>();
        try {
            std::thread thread([shared = writer.get()] { shared->Run(); });
            pthread_setname_np(thread.native_handle(), "quillon-writer");
            thread.detach();
        } catch (const std::system_error&) {
            return nullptr;
        }
        return writer.release();
    }

    // Waits until at most bytes of the file are queued (a failure drops them all).
    void WaitUntil(std::unique_lock<std::mutex>& lock, Queue& queue, std::size_t bytes) {
        queue.WakeAt = bytes;
        written_.wait(lock, [&] { return queue.Bytes <= bytes; });
        queue.WakeAt = kNobodyWaits;
    }

    std::vector<char> TakeSpare() {
        if (spares_.empty()) return {};
        std::vector<char> chunk = std::move(spares_.back());
        spares_.pop_back();
        return chunk;
    }

    void KeepSpare(std::vector<char> chunk) {
        if (spares_.size() < kMaxSpares && chunk.capacity() <= kMaxSpareCapacity)
            spares_.push_back(std::move(chunk));
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return !ready_.empty(); });
            Queue& queue = *ready_.front();
            ready_.pop_front();
            std::vector<char> chunk = std::move(queue.Chunks.front());
            queue.Chunks.pop_front();
            lock.unlock();
            std::string error = WriteAll(queue.Fd, std::string_view(chunk.data(), chunk.size()));
            lock.lock();
            queue.Bytes -= chunk.size();
            KeepSpare(std::move(chunk));
            if (!error.empty()) {
                // The first failure ends the file: what follows is dropped.
                queue.Error = error;
                for (std::vector<char>& dropped : queue.Chunks) {
                    queue.Bytes -= dropped.size();
                    KeepSpare(std::move(dropped));
                }
                queue.Chunks.clear();
            }
            // The owner may close the file and free the queue as soon as it
            // sees Bytes at 0, which needs the lock: the queue is not touched
            // after the lock is let go.
            bool wake = queue.Bytes <= queue.WakeAt;
            if (queue.Chunks.empty())
                queue.Scheduled = false;
            else
                ready_.push_back(&queue);
            if (wake) written_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;     // ready_ is no longer empty
    std::condition_variable written_;  // a queue is down to its WakeAt
    std::deque<Queue*> ready_;
    std::vector<std::vector<char>> spares_;
};

TQueuedFile::TQueuedFile(const std::string& path, std::size_t directBytes, std::size_t maxQueued,
                         const std::string& folder)
    : path_(path),
      fd_(TBeneathFolder(folder).Open(path, O_WRONLY | O_CREAT | O_TRUNC)),
      directLeft_(directBytes),
      maxQueued_(maxQueued) {
    struct stat opened {};
    if (::fstat(fd_, &opened) == 0) {
        device_ = opened.st_dev;
        inode_ = opened.st_ino;
        regular_ = S_ISREG(opened.st_mode);
    }
}

TQueuedFile::~TQueuedFile() {
    if (fd_ >= 0) Close();
}

std::string TQueuedFile::Write(std::string_view data) {
    if (!directError_.empty()) return directError_;
    if (data.empty()) return {};
    if (directLeft_ > 0) {
        std::size_t direct = std::min(directLeft_, data.size());
        directError_ = WriteAll(fd_, data.substr(0, direct));
        if (!directError_.empty()) return directError_;
        directLeft_ -= direct;
        data.remove_prefix(direct);
        if (data.empty()) return {};
    }
    TWriterThread* writer = TWriterThread::Shared();
    if (writer == nullptr) {
        // No writer thread: the whole file is written directly.
        directError_ = WriteAll(fd_, data);
        return directError_;
    }
    if (!queue_) queue_ = std::make_unique<Queue>(fd_, maxQueued_);
    return writer->Add(*queue_, data);
}

std::string TQueuedFile::Close() {
    std::string error = directError_;
    if (queue_) {
        std::string queued = TWriterThread::Shared()->Drain(*queue_);
        if (error.empty()) error = queued;
        queue_.reset();
    }
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && error.empty()) error = std::strerror(errno);
    return error;
}

void TQueuedFile::Remove() {
    if (fd_ >= 0) Close();
    struct stat named {};
    if (regular_ && ::lstat(path_.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
        named.st_dev == device_ && named.st_ino == inode_)
        ::unlink(path_.c_str());
}

}  // namespace quillon
