#pragma once

// TPagePipeline: the pages of one download job, processed beside the
// transfers. A page that has arrived (as "<local name>.temp") is read once by
// a worker thread, which walks it in discover mode and hands the links it
// found to the main thread. There the job admits them and answers, for each
// link, the local name its target has or is planned to get; the worker then
// walks the same reading in rewrite mode and writes the final page. The
// ".temp" file stays until the parse pass, which rewrites again only the pages
// whose answers turned out different (TRewriteRecord).
//
// Main thread only, apart from the worker tasks, which touch nothing but
// their own page. The workers are borrowed and must outlive the pipeline;
// the pipeline waits for its running tasks when it is destroyed and drops the
// rest.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/EngineHost.h"
#include "engine/PageProcess.h"
#include "engine/RewriteRecord.h"
#include "html/StripParser.h"

namespace quillon {

class TWorkerPool;

// A link a discover walk reported: the arguments of OnLink and the local name
// proposed for its address.
struct TFoundLink {
    std::string Address, PostData, LocalName, ActionName;
    int Level = 0;
    TLinkType IsPage = ltEmbedded;
    std::uint8_t Kind = 0;
};

// A page to process, with the parser settings of its site when it arrived.
struct TPageWork {
    int Index = 0;
    std::string Address;
    std::string LocalName;  // the entry's local name
    std::string Source;     // "<local name>.temp"
    std::string Name;       // the final name
    TFileKind Kind = TFileKind::Page;
    bool Rewrite = true;  // false: discover only (the site is copied without re-parsing)
    TParserSite Site;     // what the job's parser was pointed at
};

class TPagePipeline {
public:
    // What the pipeline asks of its job, in the main thread.
    struct THost {
        // Admits one link.
        std::function<void(const TFoundLink& link)> Admit;
        // The local name link is held or planned under; empty when it is not
        // held (LinkLookup with planned).
        std::function<std::string(const TFoundLink& link)> PlannedName;
        // Every page handed in has been processed.
        std::function<void()> Idle;
        // A line for the site's "Strip.log".
        std::function<void(const std::string& line)> Log;
        // How the workers' calls reach the main thread (the engine host's).
        decltype(TEngineHost::PostToMain) PostToMain = &TEngineHost::PostQueued;
    };

    TPagePipeline(TWorkerPool& workers, THost host);
    ~TPagePipeline();
    TPagePipeline(const TPagePipeline&) = delete;
    TPagePipeline& operator=(const TPagePipeline&) = delete;

    void Submit(TPageWork page);
    // No page is being processed.
    bool Idle() const;
    // Brings every page handed in to the end of its discover walk and admits
    // its links, waiting for the workers; a page not rewritten yet is left to
    // the parse pass. Pages handed in later are not rewritten either. The
    // parsers kept for later pages are freed.
    void Drain();

    // The pages whose links are not admitted yet: a copy of the file list
    // taken now must not show them as done.
    const std::unordered_set<int>& Undiscovered() const { return undiscovered_; }

    const TRewriteRecord& Rewrites() const { return rewrites_; }
    TRewriteRecord& Rewrites() { return rewrites_; }

private:
    struct TTask;
    struct TShared;

    static void Schedule(const std::shared_ptr<TShared>& shared, std::shared_ptr<TTask> task);
    // Gives the task's parser back and, when the task was counted among the
    // pages holding one, starts the waiting pages that may now take one (any
    // thread).
    static void LeaveSlot(const std::shared_ptr<TShared>& shared, TTask& task);
    static void Run(const std::shared_ptr<TShared>& shared, const std::shared_ptr<TTask>& task);
    // The task's step on its own page; an error is kept in the task.
    static void RunStep(TTask& task);
    // Takes the finished steps of the workers (main thread).
    void TakeFinished();
    void Discovered(const std::shared_ptr<TTask>& task);
    void Rewritten(TTask& task);
    void Release(TTask& task);

    const THost host_;
    std::shared_ptr<TShared> shared_;
    TRewriteRecord rewrites_;
    // Pages handed in and not done.
    int inFlight_ = 0;
    std::unordered_set<int> undiscovered_;
    bool draining_ = false;
    QObject context_;  // receives the workers' calls; destroyed first, dropping them
};

}  // namespace quillon
