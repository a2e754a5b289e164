#pragma once

// The parse thread: one worker thread per engine that takes the sites whose
// download is complete from the engine's parse queue, one after the other,
// and rewrites their saved pages (PageProcess in rewrite mode). It tells the
// main thread about its progress and about each site it is done with by
// queued calls.
//
// Sharing. The thread reads the queued site and uses its file list while the
// site's job still exists; the job changes neither until it hears that the
// site is done, and nobody else changes a site that is being downloaded. The
// queue's lock orders the main thread's last writes before the thread's first
// reads. The thread writes nothing into the site itself: where parsing is to
// resume (NextToParse) and whether a page failed travel with the site-finished
// call and are applied in the main thread, where the site's change
// notification belongs.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/EngineHost.h"
#include "html/StripParser.h"
#include "sitemodel/Site.h"

class QObject;

namespace quillon {

class PFileData;
class TFileList;
class TPageRevisits;
struct TPageRevisit;
class TRewriteCheck;
class TRewriteRecord;
class TWorkerPool;

// The parse error code a site gets when one of its files could not be processed.
inline constexpr int kParseErrorCode = 11;

// One site waiting to be parsed.
struct TSiteData {
    TSite* Site = nullptr;  // borrowed
    TFileList* Files =
        nullptr;  // the job's list, borrowed: it lives until the item leaves the queue
    SiteAction Action = saStrip;
    // The pages the job rewrote as they arrived (borrowed like Files); null
    // when none were.
    const TRewriteRecord* Rewrites = nullptr;
    // The page workers, which rewrite again the pages whose answers changed
    // (borrowed; they outlive the engine's parse thread); null: the thread
    // rewrites every page itself.
    TWorkerPool* Workers = nullptr;
    // The dial-protection level of the settings the job ran with.
    TDialProtection DialProtection = dpNone;
    // Set (by RemoveForPause) to make the thread stop after the current file.
    std::atomic<bool> StopRequested{false};
};

// The engine's parse queue. Item 0 is the site being parsed; it stays in the
// queue until the thread is done with it. Every member locks the queue, so any
// thread may call them.
class TParseQueue {
public:
    TParseQueue() = default;
    TParseQueue(const TParseQueue&) = delete;
    TParseQueue& operator=(const TParseQueue&) = delete;

    // Appends the item and wakes the thread.
    void Push(std::unique_ptr<TSiteData> item);
    int Count() const;
    // The site of item 0; nullptr while the queue is empty.
    TSite* FrontSite() const;
    // A pause of site during the parse pass: 0 when the site is not queued; 1
    // when it is being parsed (its StopRequested is set, and the thread will
    // report it done); 2 when it was waiting and has been taken out.
    int RemoveForPause(const TSite* site);

    // Wakes a thread waiting in WaitForFront.
    void Wake();

    // The parse thread's side. WaitForFront blocks until the queue has an item
    // or stop is set, and gives item 0 (nullptr when stopping); the item stays
    // queued until PopFront.
    TSiteData* WaitForFront(const std::atomic<bool>& stop);
    void PopFront();

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<TSiteData>> items_;
};

// Called in the main thread, in the order the thread posts them.
struct TParseEvents {
    // The site's parse pass has ended: finished, stopped early, or failed.
    // parseErrorCode is 0, or kParseErrorCode when a file could not be
    // processed. The site's NextToParse is already set when this runs.
    std::function<void(TSite* site, int parseErrorCode)> SiteFinished;
    // The progress or the queue has changed.
    std::function<void()> Progress;
    // How the calls above reach the main thread (the engine host's).
    decltype(TEngineHost::PostToMain) PostToMain = &TEngineHost::PostQueued;
};

// The thread runs from construction to destruction. It borrows the queue, and
// the context, a QObject of the main thread that receives the queued calls;
// both must outlive it. Calls still queued when the context is destroyed are
// dropped.
class TParseThread {
public:
    // dialProtectSource: the installed dial-protection page that each site gets
    // a copy of in its data folder.
    TParseThread(TParseQueue& queue, QObject* mainThreadContext, TParseEvents events,
                 std::string dialProtectSource = DefaultDialProtectSource());
    // Stops after the file being processed (the site is then reported as
    // stopped) and waits for the thread.
    ~TParseThread();
    TParseThread(const TParseThread&) = delete;
    TParseThread& operator=(const TParseThread&) = delete;

    // A site was queued.
    void Wake();
    // 0..100: how far the current site has got.
    int Progress() const { return progress_.load(); }

    // "html/protected.html" in the program's resource folder.
    static std::string DefaultDialProtectSource();

private:
    // What processing a site leaves for the main thread.
    struct TOutcome {
        int ParseErrorCode = 0;
        std::optional<int> NextToParse;  // unset when processing failed before the end
    };

    void Execute();
    void ProcessSite(TSiteData& item, TOutcome& outcome);
    // check: what the pages rewritten as they arrived still hold (none when
    // none were); handedOver: the entries whose pages the workers rewrite.
    void ProcessEntry(TSite& site, TFileList& files, int index, TRewriteCheck* check,
                      const std::unordered_set<int>& handedOver, TOutcome& outcome);
    // Rewrites the entry's page here, as it would on its own.
    void RewriteEntry(TSite& site, TFileList& files, int index, TOutcome& outcome);
    // Hands the pages of the entries from first on that check has the
    // answers for, and whose files are read, to the workers, the largest
    // first; returns their entries.
    static std::unordered_set<int> StartRevisits(const TSite& site, TFileList& files, int first,
                                                 TRewriteCheck& check, TPageRevisits& revisits,
                                                 const TParserSite& parserSite);
    // Finishes the entries of the pages the workers are done with.
    void FinishRevisits(TSite& site, TFileList& files,
                        const std::vector<std::shared_ptr<TPageRevisit>>& pages,
                        TOutcome& outcome);
    // A file of the entry could not be processed (error being handled).
    static void EntryFailed(TSite& site, PFileData& entry, std::exception_ptr error,
                            TOutcome& outcome);
    // Stores every entry's typed name (ChangeExtensions) for entries 0..end-1.
    static void StoreTypedNames(const TSite& site, TFileList& files, int end);
    bool Stopping(const TSiteData& item) const;

    void PostProgress();
    void PostSiteFinished(TSite* site, const TOutcome& outcome);

    TParseQueue& queue_;
    QObject* const context_;
    const TParseEvents events_;
    const std::string dialProtectSource_;
    TFastStripParser parser_;  // used by the thread only
    std::atomic<int> progress_{0};
    int lastPosted_ = 0;  // thread only
    std::atomic<bool> terminated_{false};
    std::thread thread_;  // last, so that it starts once everything above exists
};

}  // namespace quillon
