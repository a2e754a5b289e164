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
    std::vector<int> Connections;  // pool connection indexes serving this slot
    int ConnectionCount = 0;
    std::int64_t BytesReceived = 0;
    TFileSegmentList ActiveSegments, QueuedSegments, PausedSegments, ResumedSegments;
    // Parts of a file that arrived whole, kept until the file's parts are joined.
    TFileSegmentList FinishedSegments;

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

private:
    friend class TDownloader;
    TDownloader& pool_;
    int priority_ = 1;
};

// One pool connection: an HTTP client and the transfer it is serving.
class TThread {
public:
    explicit TThread(CurlMulti& multi) : Http(multi) {}

    TDownloadClient* Client = nullptr;
    TMyHTTP Http;
    int FileIndex = 0;
    int State = 0;  // 0 idle, 1 running, 3 reporting its result
    std::int64_t BytesReceived = 0;
    int Tries = 0;
    int PartNumber = 0;
    bool IsSegment = false;
    bool StartFailed = false;
    // A segment transfer whose server ignored the range: the whole file
    // arrives in the part file and replaces the file's other segments.
    bool WholeFileInPart = false;
    std::int64_t SegmentStart = 0;
    std::string BaseTarget;  // the target file without the part suffix
    std::function<void(int, const std::string&, const std::string&)> CookieSink;
};

class TDownloader {
public:
    TDownloader();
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

    void SetProxy(std::string host, std::string port, std::string user, std::string password);
    void SetSocks(bool authenticate, std::string server, std::string port, std::string level,
                  std::string user, std::string password);
    void SetTimeOut(int seconds);
    void SetDefaultUserAgent(const std::string& agent);
    const std::string& DefaultUserAgent() const { return defaultUserAgent_; }

private:
    void AddThread(bool fill);
    void RemoveThread(int i);
    void Configure(TThread& thread) const;
    void StartTransfer(int i, const TURLData& data, TDownloadClient& client);
    bool NextSegment(TDownloadClient& client, TURLData& data);
    void DetachFromClient(int i);
    void ThreadData(int i, std::int64_t bytes);
    void ThreadDone(int i);
    void ThreadLocation(int i, const std::string& address);
    // A FillAll at the end of the current pass of the event loop.
    void QueueRefill();
    void ThreadHeader(int i);
    void SegmentEnded(TThread& thread, FileStatus status);
    void DropFileSegments(TDownloadClient& client, int fileIndex, const std::string& folder,
                          const std::string& baseTarget, int keep);
    int IndexOf(const TThread& thread) const;

    CurlMulti multi_;
    QTimer timer_;
    bool starting_ = false;      // inside StartTransfer
    bool refillQueued_ = false;  // a FillAll is posted to the event loop
    std::string proxyHost_, proxyPort_, proxyUser_, proxyPassword_;
    bool socksAuthenticate_ = false;
    std::string socksServer_, socksPort_, socksLevel_ = "5", socksUser_, socksPassword_;
    int timeOutSeconds_ = 0;
    std::string defaultUserAgent_;
};

}  // namespace quillon
