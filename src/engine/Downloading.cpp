/*
 * Runs a pool of HTTP connections that the download slots (TDownloadClient) share: a 10 ms timer
 * and queued refills hand each idle connection the next request, asking the slots in priority
 * order, and the transfers' callbacks are routed back to the owning slot by connection index. A
 * file can arrive in numbered parts. Each part's record moves between the slot's Queued, Paused,
 * Active, Resumed and Finished lists. Once none of a file's parts is active, queued or paused, its
 * finished and resumed parts are joined and the owner gets one whole-file result. A part whose
 * server answer does not fit its range is dropped with all the file's other parts, and the file is
 * fetched again whole.
 */
#include "engine/Downloading.h"

#include <algorithm>
#include <filesystem>

#include "engine/SegmentFiles.h"
#include "foundation/BeneathFiles.h"
#include "foundation/Exceptions.h"
#include "foundation/Logging.h"

namespace quillon {

namespace {

void Log(const std::string& text) {
    TLog::EventLog().Write(text);
}

bool SameFile(const TFileSegment& s, int fileIndex) {
    return s.FileIndex == fileIndex;
}

// Start of the nearest segment of the same file after start, in all four lists; -1 if none.
std::int64_t NextSegmentStart(const TDownloadClient& c, int fileIndex, std::int64_t start) {
    // The result serves as a range end: a part starting at start is fetched up to one byte before
    // it. Finished parts are not searched here, while HighestPart does count them.
    std::int64_t next = -1;
    for (const TFileSegmentList* list :
         {&c.ActiveSegments, &c.PausedSegments, &c.ResumedSegments, &c.QueuedSegments})
        for (const TFileSegment& s : *list)
            if (SameFile(s, fileIndex) && s.Start > start && (next < 0 || s.Start < next))
                next = s.Start;
    return next;
}

// New part numbers are one above this figure, and it is taken over all five lists, so a new part
// never reuses the number of a part still on record.
int HighestPart(const TDownloadClient& c, int fileIndex) {
    int highest = 0;
    for (const TFileSegmentList* list : {&c.ActiveSegments, &c.PausedSegments, &c.ResumedSegments,
                                         &c.QueuedSegments, &c.FinishedSegments})
        for (const TFileSegment& s : *list)
            if (SameFile(s, fileIndex)) highest = std::max(highest, s.PartNumber);
    return highest;
}

bool HasContentRange(const TMyHTTP& http) {
    return http.ContentRangeStart >= 0 || !http.ContentRangeTotal.empty();
}

}  // namespace

void TDownloadClient::SetPriority(int priority) {
    pool_.SetPriority(*this, priority);
}
void TDownloadClient::Abort() {
    pool_.AbortClient(*this);
}

// The timer drives Tick every 10 ms: it resizes the pool, fills idle connections and checks
// time-outs. It is also the context object that QueueRefill posts its calls to.
TDownloader::TDownloader(std::function<TDateTime()> clock) : clock_(std::move(clock)) {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Tick(); });
    timer_.start(10);
}

// Client and OnDone are cleared before each abort, so no transfer reports to a slot while the pool
// is torn down.
TDownloader::~TDownloader() {
    timer_.stop();
    for (auto& thread : Connections) {
        thread->Client = nullptr;
        thread->Http.OnDone = nullptr;
        thread->Http.Abort();
    }
}

// A new slot starts at priority 1, placed by SetPriority after the slots already at 1.
TDownloadClient& TDownloader::NewClient() {
    auto client = std::make_unique<TDownloadClient>(*this);
    TDownloadClient& result = *client;
    Clients.push_back(std::move(client));
    SetPriority(result, 1);
    return result;
}

// Each connection loses its client before the abort, so its ending is reported to nobody. FillAll
// then hands the freed connections to the remaining slots.
void TDownloader::RemoveClient(TDownloadClient& client) {
    for (auto& thread : Connections)
        if (thread->Client == &client) {
            thread->Client = nullptr;
            thread->Http.Abort();
        }
    std::erase_if(Clients, [&](const auto& c) { return c.get() == &client; });
    FillAll();
}

// Clients stay sorted by ascending priority, and FillThread asks them in that order, so the lowest
// number is served first. The slot is taken out and reinserted before the first one with a higher
// number, so it goes last among equals. With priorities 1, 2, 2, 3, a slot set to 2 lands after
// both 2s. Unknown slots are ignored.
void TDownloader::SetPriority(TDownloadClient& client, int priority) {
    auto at = std::find_if(Clients.begin(), Clients.end(),
                           [&](const auto& c) { return c.get() == &client; });
    if (at == Clients.end()) return;
    std::unique_ptr<TDownloadClient> owned = std::move(*at);
    Clients.erase(at);
    owned->priority_ = priority;
    auto before = std::find_if(Clients.begin(), Clients.end(),
                               [&](const auto& c) { return c->priority_ > priority; });
    Clients.insert(before, std::move(owned));
}

void TDownloader::AbortClient(TDownloadClient& client) {
    for (int i = 0; i < ThreadCount(); ++i)
        if (Connections[static_cast<std::size_t>(i)]->Client == &client) AbortThread(i);
}

// The callbacks capture the connection's pointer and look up its index on every call, because
// RemoveThread can move a connection to another index.
void TDownloader::AddThread(bool fill) {
    auto thread = std::make_unique<TThread>(multi_, clock_);
    TThread* raw = thread.get();
    raw->Http.Connection = connection_;
    raw->Http.OnData = [this, raw](std::int64_t bytes) { ThreadData(IndexOf(*raw), bytes); };
    raw->Http.OnDone = [this, raw] { ThreadDone(IndexOf(*raw)); };
    raw->Http.OnHeaderEnd = [this, raw] { ThreadHeader(IndexOf(*raw)); };
    raw->Http.OnLocationChange = [this, raw](const std::string& address) {
        ThreadLocation(IndexOf(*raw), address);
    };
    raw->Http.CookieSink = [this, raw](const std::string& cookie, const std::string& address) {
        const auto& sink = raw->Http.Request().CookieSink;
        if (sink) sink(IndexOf(*raw), cookie, address);
    };
    Connections.push_back(std::move(thread));
    int index = ThreadCount() - 1;
    if (OnThreadsChanged) OnThreadsChanged(*this);
    if (OnThreadInfo) OnThreadInfo(*this, index);
    if (fill) FillThread(index);
}

int TDownloader::IndexOf(const TThread& thread) const {
    for (int i = 0; i < ThreadCount(); ++i)
        if (Connections[static_cast<std::size_t>(i)].get() == &thread) return i;
    return -1;
}

// Closes the gap by moving the last connection into slot i and rewriting that index in its slot's
// connection list. With 5 connections, removing 1 moves connection 4 to index 1.
void TDownloader::RemoveThread(int i) {
    auto index = static_cast<std::size_t>(i);
    int last = ThreadCount() - 1;
    if (i != last) {
        TDownloadClient* client = Connections.back()->Client;
        if (client != nullptr)
            std::replace(client->Connections.begin(), client->Connections.end(), last, i);
        Connections[index] = std::move(Connections.back());
        if (OnThreadInfo) OnThreadInfo(*this, i);
    }
    Connections.pop_back();
    if (OnThreadsChanged) OnThreadsChanged(*this);
}

// Zero or negative is ignored. The pool grows at once but shrinks only by idle connections,
// scanning down from the last. Busy ones remain above TargetCount until a later Tick, which
// repeats the resize while the counts differ.
void TDownloader::SetThreadCount(int n) {
    if (n <= 0) return;
    TargetCount = n;
    while (ThreadCount() < n) AddThread(false);
    for (int i = ThreadCount() - 1; i >= 0 && ThreadCount() > n; --i)
        if (Connections[static_cast<std::size_t>(i)]->State == thIdle) RemoveThread(i);
    FillAll();
}

void TDownloader::Tick() {
    if (ThreadCount() != TargetCount) SetThreadCount(TargetCount);
    FillAll();
    TDateTime now = clock_();
    for (auto& thread : Connections)
        if (thread->State != thIdle) thread->Http.CheckTimeout(now);
}

// Acts only if the last fill found no slot with work; the refill is posted, not run here.
void TDownloader::Kick() {
    // Queued: a slot may kick from inside a transfer's callback, where no
    // transfer can be started.
    if (OutOfWork) QueueRefill();
}

// The flag is cleared before the pass and set again by any FillThread that finds no work. A start
// that throws is logged, so the other idle connections are still filled.
void TDownloader::FillAll() {
    OutOfWork = false;
    for (int i = 0; i < ThreadCount(); ++i) {
        if (Connections[static_cast<std::size_t>(i)]->State != thIdle) continue;
        try {
            FillThread(i);
        } catch (const std::exception& error) {
            Log(std::string("Exception filling thread: ") + error.what());
        }
    }
}

// Work is taken in this order: a file to fetch again whole, then the front queued part, then the
// first file's paused part with the lowest start. False means this slot has nothing to start now.
bool TDownloader::NextSegment(TDownloadClient& client, TURLData& data) {
    // An owner that takes no work (a paused or stopping job) leaves the
    // address empty: what it has parked stays parked, untouched, for the run
    // that continues it.
    while (!client.RefetchFiles.empty() && client.OnUnPauseFile) {
        const int file = client.RefetchFiles.front();
        // A whole-file fetch: no range, no validator and part 0, so StartTransfer does not treat
        // it as a segment. The file leaves RefetchFiles only once the owner gave an address.
        data = TURLData{};
        client.OnUnPauseFile(client, file, data);
        if (data.Address.empty()) return false;
        client.RefetchFiles.erase(client.RefetchFiles.begin());
        data.FileIndex = file;
        data.RangeBegin.clear();
        data.RangeEnd.clear();
        data.IfRange.clear();
        data.PartNumber = 0;
        Log("Fetching the whole file: " + data.TargetFile);
        return true;
    }
    // Only the front queued part is tried per call. Its range ends just before the file's next
    // recorded part, or stays open when there is none.
    if (!client.QueuedSegments.empty()) {
        if (!client.OnUnPauseFile)
            throw Exception("TDownloader.FillThread: OnUnPauseFile not assigned");
        TFileSegment segment = client.QueuedSegments.front();
        std::int64_t size = client.OnUnPauseFile(client, segment.FileIndex, data);
        if (data.Address.empty()) return false;
        data.FileIndex = segment.FileIndex;
        data.RangeBegin = std::to_string(segment.Start);
        data.TargetFile = PartFileName(data.TargetFile, segment.PartNumber);
        data.PartNumber = segment.PartNumber;
        std::int64_t next = NextSegmentStart(client, segment.FileIndex, segment.Start);
        data.RangeEnd = next >= 0 ? std::to_string(next - 1) : "";
        client.QueuedSegments.erase(client.QueuedSegments.begin());
        // A part that the owner reports no size for, or that starts at or past that size, leaves
        // the queue without becoming active. The search then goes on among the paused parts.
        if (size > 0 && segment.Start < size) {
            client.ActiveSegments.push_back(segment);
            Log("Start (queued) segment: " + data.TargetFile + " at " + data.RangeBegin + " to " +
                data.RangeEnd);
            return true;
        }
    }
    // Each pass either starts one paused part, skips one that is already complete, or turns its
    // file into a whole-file refetch and goes on.
    while (!client.PausedSegments.empty()) {
        int file = client.PausedSegments.front().FileIndex;
        auto lowest = client.PausedSegments.begin();
        for (auto s = client.PausedSegments.begin(); s != client.PausedSegments.end(); ++s)
            if (SameFile(*s, file) && s->Start < lowest->Start) lowest = s;
        data = TURLData{};
        std::int64_t size = client.OnUnPauseFile ? client.OnUnPauseFile(client, file, data) : 0;
        if (data.Address.empty()) return false;
        TFileSegment segment = *lowest;
        client.PausedSegments.erase(lowest);
        // The server's own figure, when it was kept, outlives a stale one in
        // the owner's records (an update that was cut off).
        if (segment.FileSize > 0) size = segment.FileSize;
        // An existing part file is kept in ResumedSegments to be joined later, and the new request
        // continues after its bytes.
        std::error_code error;
        auto have =
            std::filesystem::file_size(PartFileName(data.TargetFile, segment.PartNumber), error);
        // A part whose file is gone (a parse pass took what had arrived) is
        // replaced by the new one from its start, not joined.
        if (!error) client.ResumedSegments.push_back(segment);
        // Example: a part starting at 1000 whose file holds 500 bytes gives begin 1500. If the
        // next part starts at 4000, the range is 1500 to 3999.
        std::int64_t begin = segment.Start + (error ? 0 : static_cast<std::int64_t>(have));
        std::int64_t next = NextSegmentStart(client, file, segment.Start);
        // Complete up to the next part: nothing to fetch, it is joined as it is.
        if (next >= 0 && begin >= next) continue;
        std::string base = data.TargetFile;
        if (size <= 0 || begin >= size) {
            // The part cannot be continued: the file comes again, whole.
            Log("Cannot resume " + base + ", fetching the whole file");
            DropFileSegments(client, file, data.TargetFolder, base, -1);
            client.RefetchFiles.push_back(file);
            continue;
        }
        // The remainder goes into a new part file. With parts 1 to 3 on record, it becomes part 4,
        // while the old part stays in ResumedSegments.
        int part = 1 + HighestPart(client, file);
        data.FileIndex = file;
        data.RangeBegin = std::to_string(begin);
        data.RangeEnd = next >= 0 ? std::to_string(next - 1) : "";
        data.IfRange = segment.Validator;
        data.PartNumber = part;
        data.TargetFile = PartFileName(base, part);
        TFileSegment& active =
            client.ActiveSegments.emplace_back(file, begin, part, segment.Reserved);
        active.FileSize = size;
        active.Validator = segment.Validator;
        Log("Start segment: " + data.TargetFile + " at " + data.RangeBegin + " to " +
            data.RangeEnd);
        return true;
    }
    // Files that the loop above put into RefetchFiles are served through the recursive call.
    return !client.RefetchFiles.empty() && client.OnUnPauseFile && NextSegment(client, data);
}

// The first slot in priority order that has work gets the connection. It is asked for a part
// first, then for a new address through OnGetURL.
void TDownloader::FillThread(int i) {
    if (i < 0 || i >= ThreadCount() || Connections[static_cast<std::size_t>(i)]->State != thIdle)
        return;
    TURLData data;
    TDownloadClient* chosen = nullptr;
    for (std::size_t k = 0; k < Clients.size() && chosen == nullptr; ++k) {
        TDownloadClient& client = *Clients[k];
        data = TURLData{};
        if (NextSegment(client, data)) {
            chosen = &client;
        } else {
            data = TURLData{};
            if (client.OnGetURL && client.OnGetURL(client, data)) chosen = &client;
        }
    }
    if (chosen == nullptr) {
        OutOfWork = true;
        return;
    }
    // The index is recorded before the start, because a start that throws runs ThreadDone, whose
    // detach must find it there. The notifications below are then skipped and the exception goes
    // up to FillAll.
    chosen->Connections.push_back(i);
    StartTransfer(i, std::move(data), *chosen);
    chosen->ConnectionCount = static_cast<int>(chosen->Connections.size());
    if (chosen->OnThreadCountChanged) chosen->OnThreadCountChanged(*chosen);
    if (chosen->OnProgress) chosen->OnProgress(*chosen, i);
    if (OnThreadInfo) OnThreadInfo(*this, i);
}

// Empty credentials, user agent and CA file are taken from the slot. The user agent falls back
// further to the pool's default, and Insecure is set if either the request or the slot asks for
// it.
void TDownloader::StartTransfer(int i, TURLData data, TDownloadClient& client) {
    TThread& thread = *Connections[static_cast<std::size_t>(i)];
    thread.Client = &client;
    thread.State = thRunning;
    thread.StartFailed = false;
    thread.WholeFileInPart = false;
    if (data.UserName.empty()) {
        data.UserName = client.UserName;
        data.Password = client.Password;
    }
    if (data.UserAgent.empty())
        data.UserAgent = client.UserAgent.empty() ? defaultUserAgent_ : client.UserAgent;
    if (data.CAFile.empty()) data.CAFile = client.CAFile;
    data.Insecure = data.Insecure || client.Insecure;
    // A request is a segment if it carries a part number or a range start. SegmentStart is the
    // key, together with the file index, by which its active record is found again.
    thread.IsSegment = data.PartNumber != 0 || !data.RangeBegin.empty();
    thread.SegmentStart = data.RangeBegin.empty() ? 0 : std::stoll(data.RangeBegin);
    thread.BaseTarget = data.TargetFile;
    // The "." plus part number is cut from the end of the name to get the whole file's name, so
    // the name is taken to end in that suffix. Part 12 removes three characters.
    if (data.PartNumber != 0) {
        std::string suffix = "." + std::to_string(data.PartNumber);
        thread.BaseTarget.resize(thread.BaseTarget.size() - suffix.size());
    }
    thread.BytesReceived = 0;
    // While this is set, a transfer that ends during its own start is not refilled by ThreadDone.
    starting_ = true;
    try {
        thread.Http.Start(std::move(data));
    } catch (...) {
        thread.StartFailed = true;
        ThreadDone(i);
        starting_ = false;
        throw;
    }
    starting_ = false;
}

// The bytes are added to the connection, the pool and the slot. Exceptions are logged rather than
// thrown, because this runs inside a transfer callback.
void TDownloader::ThreadData(int i, std::int64_t bytes) {
    try {
        TThread& thread = *Connections[static_cast<std::size_t>(i)];
        thread.BytesReceived += bytes;
        BytesReceived += bytes;
        if (thread.Client != nullptr) thread.Client->BytesReceived += bytes;
        if (OnThreadInfo) OnThreadInfo(*this, i);
        if (thread.Client != nullptr && thread.Client->OnProgress)
            thread.Client->OnProgress(*thread.Client, i);
    } catch (const std::exception& error) {
        Log(std::string("Exception: ") + error.what());
    }
}

void TDownloader::ThreadLocation(int i, const std::string& address) {
    try {
        TThread& thread = *Connections[static_cast<std::size_t>(i)];
        if (thread.Client != nullptr && thread.Client->OnLocationChange)
            thread.Client->OnLocationChange(*thread.Client, i, address);
    } catch (const std::exception& error) {
        Log(std::string("Exception: ") + error.what());
    }
}

// Decides, once the headers of a segment transfer are in, whether its part can be used. A 206
// whose range fits is kept. Other non-2xx answers run to their end and fail there through
// SegmentEnded.
void TDownloader::ThreadHeader(int i) {
    if (i < 0) return;
    TThread& thread = *Connections[static_cast<std::size_t>(i)];
    if (!thread.IsSegment || thread.Client == nullptr) return;
    const int code = thread.Http.Result().StatusCode;
    if (code == 206 && RangeFits(thread)) return;
    TDownloadClient& client = *thread.Client;
    const int file = thread.FileIndex();
    const std::string folder = thread.Http.Request().TargetFolder;
    const std::string part = thread.Http.Request().TargetFile;
    // Another running connection of the same slot and file that brings the whole file, as a
    // whole-file transfer or a part that turned whole, makes this part redundant.
    bool wholeElsewhere = false;
    for (int k = 0; k < ThreadCount(); ++k) {
        const TThread& other = *Connections[static_cast<std::size_t>(k)];
        if (k != i && other.Client == &client && other.State == thRunning &&
            other.FileIndex() == file && (!other.IsSegment || other.WholeFileInPart))
            wholeElsewhere = true;
    }
    if (wholeElsewhere) {
        // Another connection brings the whole file: this part is not needed.
        std::erase_if(client.ActiveSegments, [&](const TFileSegment& s) {
            return s.FileIndex == file && s.Start == thread.SegmentStart;
        });
        // The connection is detached before the abort, so its ending reports nothing to the slot.
        DetachFromClient(i);
        thread.Http.Abort();
        TBeneathFolder(folder).Delete(part);
    } else if (code == 206 || code == 416 || (code == 200 && HasContentRange(thread.Http))) {
        // Other bytes than the ones asked for, or none, or a whole-file answer
        // that names a range (a server that cut the range out of its body
        // but said 200): the file comes again whole, without a range.
        Log("Range not satisfied, fetching the whole file: " + thread.BaseTarget);
        DropFileSegments(client, file, folder, thread.BaseTarget, i);
        DetachFromClient(i);
        thread.Http.Abort();
        TBeneathFolder(folder).Delete(part);
        client.RefetchFiles.push_back(file);
    } else if (code >= 200 && code < 300) {
        // The server ignored the range, or the file changed since its parts
        // arrived (If-Range): the whole file comes in this part file.
        Log("Range refused, fetching the whole file: " + thread.BaseTarget);
        // This connection stays: DropFileSegments spares it and its part file, which SegmentEnded
        // renames to the whole file on success.
        thread.WholeFileInPart = true;
        DropFileSegments(client, file, folder, thread.BaseTarget, i);
    }
}

// The answer fits if its Content-Range starts where the part begins. If both the size kept with
// the part and the server's total are known, they must also be equal. A part kept for a 50000-byte
// file fails the test when the server now says 48000.
bool TDownloader::RangeFits(const TThread& thread) const {
    if (thread.Http.ContentRangeStart != thread.SegmentStart) return false;
    const TFileSegmentList& active = thread.Client->ActiveSegments;
    auto segment = std::find_if(active.begin(), active.end(), [&](const TFileSegment& s) {
        return s.FileIndex == thread.FileIndex() && s.Start == thread.SegmentStart;
    });
    const std::int64_t total = thread.Http.ContentRangeTotalValue;
    return segment == active.end() || segment->FileSize <= 0 || total <= 0 ||
           total == segment->FileSize;
}

// Removes every record of the file from all five lists and stops the slot's other running parts of
// it, unreported. Then it deletes the collected part files, except the one the connection keep is
// writing. A keep of -1 deletes them all.
void TDownloader::DropFileSegments(TDownloadClient& client, int fileIndex,
                                   const std::string& folder, const std::string& baseTarget,
                                   int keep) {
    std::vector<int> parts;
    auto ofFile = [&](const TFileSegment& s) {
        if (s.FileIndex != fileIndex) return false;
        parts.push_back(s.PartNumber);
        return true;
    };
    for (TFileSegmentList* list :
         {&client.ActiveSegments, &client.PausedSegments, &client.ResumedSegments,
          &client.QueuedSegments, &client.FinishedSegments})
        std::erase_if(*list, ofFile);
    // Other transfers of the file's parts end unreported: the file has one
    // result, the one of the connection that is kept or failed.
    for (int k = 0; k < ThreadCount(); ++k) {
        TThread& other = *Connections[static_cast<std::size_t>(k)];
        if (k != keep && other.Client == &client && other.State == thRunning && other.IsSegment &&
            other.FileIndex() == fileIndex) {
            DetachFromClient(k);
            other.Http.Abort();
        }
    }
    int kept =
        keep >= 0 ? Connections[static_cast<std::size_t>(keep)]->Http.Request().PartNumber : -1;
    const TBeneathFolder beneath(folder);
    for (int part : parts)
        if (part != kept) beneath.Delete(PartFileName(baseTarget, part));
}

// Returns true only when this part completed its file and the parts were joined into the whole
// file. In every other case the owner's result stays as the transfer gave it.
bool TDownloader::SegmentEnded(TThread& thread, FileStatus status) {
    TDownloadClient& client = *thread.Client;
    const TBeneathFolder folder(thread.Http.Request().TargetFolder);
    // The whole file came in this part file. On success it is renamed to the file's own name;
    // otherwise it is deleted.
    if (thread.WholeFileInPart) {
        bool joined = false;
        if (status == FileStatus::Success) {
            try {
                folder.Rename(thread.Http.Request().TargetFile, thread.BaseTarget);
                joined = true;
            } catch (const EOSError& error) {
                Log("Cannot join the parts of " + thread.BaseTarget + ": " + error.what());
            }
        }
        if (!joined) folder.Delete(thread.Http.Request().TargetFile);
        return false;
    }
    auto active = std::find_if(
        client.ActiveSegments.begin(), client.ActiveSegments.end(), [&](const TFileSegment& s) {
            return s.FileIndex == thread.FileIndex() && s.Start == thread.SegmentStart;
        });
    // A part moved to PausedSegments by AbortThread has no active record any more, so its parts
    // are neither dropped nor joined here.
    if (active == client.ActiveSegments.end()) return false;
    TFileSegment segment = *active;
    int file = segment.FileIndex;
    if (status != FileStatus::Success) {
        // The owner retries the file as a whole; parts that cannot be
        // completed are of no use.
        Log("Dropping the parts of " + thread.BaseTarget);
        DropFileSegments(client, file, thread.Http.Request().TargetFolder, thread.BaseTarget, -1);
        return false;
    }
    client.ActiveSegments.erase(active);
    client.FinishedSegments.push_back(segment);
    auto ofFile = [file](const TFileSegment& s) { return s.FileIndex == file; };
    // The file is joined only when none of its parts is still active, queued or paused.
    if (std::any_of(client.ActiveSegments.begin(), client.ActiveSegments.end(), ofFile) ||
        std::any_of(client.QueuedSegments.begin(), client.QueuedSegments.end(), ofFile) ||
        std::any_of(client.PausedSegments.begin(), client.PausedSegments.end(), ofFile))
        return false;
    TFileSegmentList parts;
    std::copy_if(client.FinishedSegments.begin(), client.FinishedSegments.end(),
                 std::back_inserter(parts), ofFile);
    std::copy_if(client.ResumedSegments.begin(), client.ResumedSegments.end(),
                 std::back_inserter(parts), ofFile);
    std::string failure;
    try {
        // The joined parts are the finished ones plus the resumed ones, whose bytes the later
        // parts continue. Their records are cleared only when the join succeeded.
        if (JoinPartFiles(thread.Http.Request().TargetFolder, thread.BaseTarget, parts)) {
            std::erase_if(client.FinishedSegments, ofFile);
            std::erase_if(client.ResumedSegments, ofFile);
            return true;
        }
    } catch (const EOSError& error) {
        failure = std::string(": ") + error.what();
    }
    Log("Cannot join the parts of " + thread.BaseTarget + failure);
    return false;
}

// Reports the end of a transfer to its slot and frees the connection. The thReporting state marks
// the hand-over while the slot's OnFileDone runs.
void TDownloader::ThreadDone(int i) {
    if (i < 0) return;
    TThread& thread = *Connections[static_cast<std::size_t>(i)];
    thread.State = thReporting;
    try {
        if (OnThreadInfo) OnThreadInfo(*this, i);
        if (TDownloadClient* client = thread.Client) {
            TDownloadResult result = thread.Http.Result();
            // The transfer's own result does not describe a start that threw, so the status is
            // overridden here.
            if (thread.StartFailed) result.Status = FileStatus::CreateError;
            // The last part of a joined file stands for the whole file. A 206 becomes 200 OK, and
            // the Content-Range total, when known, becomes the content length.
            if (thread.IsSegment && SegmentEnded(thread, result.Status) &&
                result.StatusCode == 206) {
                // The owner gets the whole file, as a whole-file answer.
                result.StatusCode = 200;
                result.ReasonPhrase = "OK";
                if (thread.Http.ContentRangeTotalValue > 0)
                    result.ContentLength = thread.Http.ContentRangeTotalValue;
            }
            if (client->OnFileDone) client->OnFileDone(*client, result);
            // Detaching comes after OnFileDone, so the slot's Connections still lists this index
            // while its callback runs.
            DetachFromClient(i);
        }
    } catch (const std::exception& error) {
        Log(std::string("EVHTTPDone Exception: ") + error.what());
    }
    thread.State = thIdle;
    // Refill at the end of this pass of the event loop rather than at the next
    // tick: on a site of small files the wait would dominate. Transfers that
    // end in the same pass are refilled together, so their requests leave in
    // one burst instead of one server wake-up each. A transfer that ended while
    // it was being started is left to the tick, so that a run of addresses that
    // cannot start does not loop; an aborted one too, so that aborting a slot
    // does not hand its connections straight back to it.
    if (!starting_ && ThreadCount() <= TargetCount && thread.Http.Result().StatusCode != isAborted)
        QueueRefill();
}

// Several transfers that end in one event-loop pass share a single queued FillAll.
void TDownloader::QueueRefill() {
    if (refillQueued_) return;
    refillQueued_ = true;
    QMetaObject::invokeMethod(
        &timer_,
        [this] {
            refillQueued_ = false;
            FillAll();
        },
        Qt::QueuedConnection);
}

// The index is removed by moving the list's last entry into its place. That moved connection now
// holds another position, so OnProgress is raised for it.
void TDownloader::DetachFromClient(int i) {
    TThread& thread = *Connections[static_cast<std::size_t>(i)];
    TDownloadClient* client = thread.Client;
    if (client == nullptr) return;
    thread.Client = nullptr;
    auto& list = client->Connections;
    auto at = std::find(list.begin(), list.end(), i);
    if (at != list.end()) {
        bool wasLast = at + 1 == list.end();
        *at = list.back();
        list.pop_back();
        if (!wasLast && client->OnProgress) client->OnProgress(*client, *at);
    }
    client->ConnectionCount = static_cast<int>(list.size());
    if (client->OnThreadCountChanged) client->OnThreadCountChanged(*client);
}

// An out-of-range index is logged and yields the default snapshot. An unknown content length, -1,
// is shown as 0.
TThreadInfo TDownloader::ThreadInfo(int i) const {
    TThreadInfo info;
    if (i < 0 || i >= ThreadCount()) {
        Log("Thread index out of range: GetThreadInfo " + std::to_string(i) + "/" +
            std::to_string(ThreadCount()));
        return info;
    }
    const TThread& thread = *Connections[static_cast<std::size_t>(i)];
    info.Client = thread.Client;
    if (thread.Client != nullptr) info.ClientName = thread.Client->Name;
    const TURLData& request = thread.Http.Request();
    info.Address = request.Address;
    info.TargetFile = request.TargetFile;
    info.State = thread.State;
    info.ContentLength = std::max<std::int64_t>(thread.Http.Result().ContentLength, 0);
    info.BytesReceived = thread.BytesReceived;
    info.Tries = request.Tries;
    info.FileIndex = request.FileIndex;
    return info;
}

// Pausing a slot: a running part keeps its record as paused, and a resumable whole-file transfer
// is paused as part 0 from byte 0. Anything else is aborted.
void TDownloader::AbortThread(int i) {
    if (i < 0 || i >= ThreadCount()) {
        Log("Thread index out of range: AbortThread " + std::to_string(i) + "/" +
            std::to_string(ThreadCount()));
        return;
    }
    TThread& thread = *Connections[static_cast<std::size_t>(i)];
    // A connection without a slot or no longer running is aborted without any bookkeeping.
    if (thread.Client == nullptr || thread.State != thRunning) {
        thread.Http.Abort();
        return;
    }
    TDownloadClient& client = *thread.Client;
    const int file = thread.FileIndex();
    if (thread.IsSegment) {
        auto active = std::find_if(client.ActiveSegments.begin(), client.ActiveSegments.end(),
                                   [&](const TFileSegment& s) {
                                       return s.FileIndex == file && s.Start == thread.SegmentStart;
                                   });
        if (active != client.ActiveSegments.end()) {
            client.PausedSegments.push_back(*active);
            client.ActiveSegments.erase(active);
            // The parts this one continues are written with it, or the next
            // run would have nothing to join it to.
            auto ofFile = [file](const TFileSegment& s) { return s.FileIndex == file; };
            std::copy_if(client.ResumedSegments.begin(), client.ResumedSegments.end(),
                         std::back_inserter(client.PausedSegments), ofFile);
            std::erase_if(client.ResumedSegments, ofFile);
        }
    } else if (file >= 0 && client.OnUnPauseFile && thread.Http.Resumable()) {
        // What arrived stays for a range request on the next run, by an owner
        // that can resume it.
        TFileSegment& whole = client.PausedSegments.emplace_back(file, 0, 0, 0);
        whole.FileSize = thread.Http.Result().ContentLength;
        whole.Validator = thread.Http.Validator();
        // Pause, not Abort: what has arrived stays on disk to be continued by a range request.
        thread.Http.Pause();
        return;
    }
    thread.Http.Abort();
}

// Re-sends every connection, slot count and slot progress notification, so that a display attached
// late shows the current state.
void TDownloader::RefreshAll() {
    if (OnThreadsChanged) OnThreadsChanged(*this);
    for (int i = 0; i < ThreadCount(); ++i)
        if (OnThreadInfo) OnThreadInfo(*this, i);
    for (auto& client : Clients) {
        if (client->OnThreadCountChanged) client->OnThreadCountChanged(*client);
        if (client->OnProgress)
            for (int i : client->Connections) client->OnProgress(*client, i);
    }
}

// The settings go to every existing connection. Connections added later take them in AddThread.
void TDownloader::SetConnection(const TConnectionSettings& connection) {
    connection_ = connection;
    for (auto& thread : Connections) thread->Http.Connection = connection_;
}

// Slots with no user agent, or with the old default, follow the new default. Slots with a user
// agent of their own keep it.
void TDownloader::SetDefaultUserAgent(const std::string& agent) {
    for (auto& client : Clients)
        if (client->UserAgent.empty() || client->UserAgent == defaultUserAgent_)
            client->UserAgent = agent;
    defaultUserAgent_ = agent;
}

}  // namespace quillon
