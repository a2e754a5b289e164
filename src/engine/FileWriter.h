#pragma once

// Files whose bytes are written on a thread of their own. The thread that
// receives a body hands its bytes over and goes on receiving while the writer
// thread copies them into the page cache, so on a large file the two overlap
// on two cores.
//
// One writer thread serves the whole process. Every connection pool runs on
// the main thread, so there is one receiving thread to overlap with; a second
// writer would only compete with the receiver for the other core, and the
// bytes end in the same page cache. The thread starts with the first file that
// needs it and is never stopped: files may still be closed by the destructors
// of static objects while the process exits.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quillon {

// A file created (or truncated) for writing. The first directBytes of it are
// written at once on the caller's thread: a small file is then stored without
// a hand-over, and closing it never waits for the writer. The rest goes
// through the writer thread, in order, with at most maxQueued bytes of this
// file waiting at a time (a larger write waits until none is).
//
// One thread uses the object.
class TQueuedFile {
public:
    // Files up to this size are written directly: below it the copy into the
    // queue and the wait at Close cost more than the overlap gains (see
    // bench/README.md, transfer_compare.sh).
    static constexpr std::size_t kDirectBytes = 1024 * 1024;
    // Five of the pool's 100 KiB reads: enough for the writer to go on while
    // the receiver waits for the network, small enough that Close waits about
    // half a millisecond on the page cache and that twenty large transfers
    // hold only 10 MiB.
    static constexpr std::size_t kMaxQueued = 512 * 1024;

    // path is opened through TBeneathFolder(folder), so never through a
    // symbolic link below folder. Raises EOSError ("Cannot create file
    // "<path>": <system text>").
    explicit TQueuedFile(const std::string& path, std::size_t directBytes = kDirectBytes,
                         std::size_t maxQueued = kMaxQueued, const std::string& folder = {});
    // Closes the file when Close was not called, ignoring any failure.
    ~TQueuedFile();
    TQueuedFile(const TQueuedFile&) = delete;
    TQueuedFile& operator=(const TQueuedFile&) = delete;

    // Stores data after the bytes given before, first waiting for room in the
    // queue when it is full. Empty on success, else the system's text for the
    // first failed write, this one or an earlier queued one; after a failure
    // nothing more is stored.
    std::string Write(std::string_view data);
    // Waits until every queued byte is written (or dropped after a failure)
    // and closes the file; the writer holds nothing of it afterwards. Empty,
    // or the text of the first failed write or of the failed close.
    std::string Close();
    // Closes the file when it is open and deletes it, provided its path still
    // names the regular file this object opened: a device given as the path,
    // or a file put in its place meanwhile, is left alone. Failures are ignored.
    void Remove();

private:
    friend class TWriterThread;
    struct Queue;  // shared with the writer thread, under its lock

    std::string path_;
    int fd_;
    dev_t device_ = 0;  // identity of the opened file, for Remove
    ino_t inode_ = 0;
    bool regular_ = false;
    std::size_t directLeft_;
    const std::size_t maxQueued_;
    std::string directError_;
    std::unique_ptr<Queue> queue_;  // from the first queued write on
};

}  // namespace quillon
