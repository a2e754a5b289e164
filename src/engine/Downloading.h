#pragma once

// The connection pool: a set of HTTP connections (TThread) shared by transfer
// slots (TDownloadClient), one slot per client of the pool. Whenever a
// connection is idle the pool asks the slots, in ascending priority, for work.
// The connections are not operating-system threads: everything runs in the
// main thread, driven by the HTTP clients and a 10 ms timer.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CurlMulti.h"
#include "engine/DownloadTypes.h"
#include "engine/HttpFile.h"

namespace quillon {

class TDownloader;

// One transfer slot. Created and owned by the pool (TDownloader::NewClient).
class TDownloadClient {
public:
    std::string Name;
    std::string UserName, Password;
    std::string UserAgent;
    // Handed to the slot's transfers (TURLData's CAFile and Insecure).
    std::string CAFile;
    bool Insecure = false;
    std::vector<int> Connections;  // pool connection indexes serving this slot
    int ConnectionCount = 0;
    std::int64_t BytesReceived = 0;
    TFileSegmentList ActiveSegments, QueuedSegments, PausedSegments, ResumedSegments;
    // Parts of a file that arrived whole, kept until the file's parts are joined.
    TFileSegmentList FinishedSegments;
    // Files whose parts turned out to be of no use (the file changed or the
    // server answered a range with other bytes): fetched again whole, before
    // any other work of the slot.
    std::vector<int> RefetchFiles;

    std::function<bool(TDownloadClient&, TURLData&)> OnGetURL;
    // Prepares data for a file's segment and returns the file's size (0 = unknown).
    std::function<std::int64_t(TDownloadClient&, int fileIndex, TURLData&)> OnUnPauseFile;
    std::function<void(TDownloadClient&, const TDownloadResult&)> OnFileDone;
    std::function<void(TDownloadClient&, int connection)> OnProgress;
    std::function<void(TDownloadClient&)> OnThreadCountChanged;
    std::function<void(TDownloadClient&, int connection, const std::string&)> OnLocationChange;

    explicit TDownloadClient(TDownloader& pool) : pool_(pool) {}
    TDownloadClient(const TDownloadClient&) = delete;
    TDownloadClient& operator=(const TDownloadClient&) = delete;

    int Priority() const { return priority_; }
    // Re-inserts the slot in the pool's order.
    void SetPriority(int priority);
    // Aborts every connection serving the slot.
    void Abort();

    // "Segments.dat": paused then queued segments. A missing file is not an
    // error; a record not starting with "segment" raises "Error in Segment file".
    void ReadSegments(const std::string& fileName);
    // The text of "Segments.dat": the paused segments, then the queued ones.
    std::string SegmentsText() const;
    // What "Segments.dat" has no room for: each paused segment's file size and
    // validator, in "SegmentChecks.dat" beside it. Read after ReadSegments;
    // a record without its segment is ignored, a malformed file raises
    // "Error in segment checks file".
    std::string SegmentChecksText() const;
    void ReadSegmentChecks(const std::string& fileName);

private:
    friend class TDownloader;
    TDownloader& pool_;
    int priority_ = 1;
};

// One pool connection: an HTTP client and the transfer it is serving.
class TThread {
public:
    TThread(CurlMulti& multi, std::function<TDateTime()> clock) : Http(multi, std::move(clock)) {}

    TDownloadClient* Client = nullptr;
    TMyHTTP Http;  // holds the request being served
    TThreadState State = thIdle;
    std::int64_t BytesReceived = 0;
    bool IsSegment = false;
    bool StartFailed = false;
    // A segment transfer whose server ignored the range: the whole file
    // arrives in the part file and replaces the file's other segments.
    bool WholeFileInPart = false;
    std::int64_t SegmentStart = 0;
    std::string BaseTarget;  // the target file without the part suffix

    int FileIndex() const { return Http.Request().FileIndex; }
};

class TDownloader {
public:
    // clock gives "now" for the transfers' inactivity checks.
    explicit TDownloader(std::function<TDateTime()> clock = &Now);
    ~TDownloader();
    TDownloader(const TDownloader&) = delete;
    TDownloader& operator=(const TDownloader&) = delete;

    // Slots in ascending priority; equal priorities keep their insertion order.
    std::vector<std::unique_ptr<TDownloadClient>> Clients;
    std::vector<std::unique_ptr<TThread>> Connections;
    int TargetCount = 1;
    bool OutOfWork = false;
    std::int64_t BytesReceived = 0;

    std::function<void(TDownloader&, int connection)> OnThreadInfo;
    std::function<void(TDownloader&)> OnThreadsChanged;

    // A new slot with priority 1, owned by the pool.
    TDownloadClient& NewClient();
    // Detaches and aborts the slot's connections, frees the slot, fills idle
    // connections.
    void RemoveClient(TDownloadClient& client);
    void SetPriority(TDownloadClient& client, int priority);
    void AbortClient(TDownloadClient& client);

    // n <= 0 is ignored. Shrinking removes idle connections only; busy ones
    // go at a later tick once they are idle.
    void SetThreadCount(int n);
    int ThreadCount() const { return static_cast<int>(Connections.size()); }
    // Fills idle connections soon when the pool had run out of work.
    void Kick();
    TThreadInfo ThreadInfo(int i) const;
    void AbortThread(int i);
    void RefreshAll();
    // One pass of the 10 ms timer.
    void Tick();
    void FillAll();
    void FillThread(int i);

    // For every connection, from its next transfer on.
    void SetConnection(const TConnectionSettings& connection);
    void SetDefaultUserAgent(const std::string& agent);
    const std::string& DefaultUserAgent() const { return defaultUserAgent_; }

private:
    void AddThread(bool fill);
    void RemoveThread(int i);
    void StartTransfer(int i, TURLData data, TDownloadClient& client);
    bool NextSegment(TDownloadClient& client, TURLData& data);
    void DetachFromClient(int i);
    void ThreadData(int i, std::int64_t bytes);
    void ThreadDone(int i);
    void ThreadLocation(int i, const std::string& address);
    // A FillAll at the end of the current pass of the event loop.
    void QueueRefill();
    void ThreadHeader(int i);
    // Whether a 206 answer holds the bytes the segment asked for.
    bool RangeFits(const TThread& thread) const;
    // True when the file's parts were joined into the whole file.
    bool SegmentEnded(TThread& thread, FileStatus status);
    void DropFileSegments(TDownloadClient& client, int fileIndex, const std::string& folder,
                          const std::string& baseTarget, int keep);
    int IndexOf(const TThread& thread) const;

    std::function<TDateTime()> clock_;
    CurlMulti multi_;
    QTimer timer_;
    bool starting_ = false;      // inside StartTransfer
    bool refillQueued_ = false;  // a FillAll is posted to the event loop
    TConnectionSettings connection_;
    std::string defaultUserAgent_;
};

}  // namespace quillon
