/*
 * Runs the parse pass's page rewrites on workers borrowed from a TWorkerPool. Start counts each
 * page as handed over and passes it through Reading, which admits at most one page per worker
 * thread. Launch runs an admitted page on a worker, adds it to Finished and then starts the page
 * Reading lets in next from that same worker. All shared state sits in TShared under one mutex,
 * and each worker task holds TShared by shared pointer. TakeFinished swaps out the finished pages
 * and lowers HandedOver by their number, so waiting for every page means waiting until Finished
 * holds as many pages as HandedOver counts.
 */
#include "engine/PageRevisits.h"

#include <optional>
#include <utility>

#include "engine/BoundedStarts.h"
#include "engine/ParserPool.h"
#include "engine/WorkerPool.h"

namespace quillon {

struct TPageRevisits::TShared {
    explicit TShared(TWorkerPool& workers) : Workers(workers), Reading(workers.ThreadCount()) {}

    TWorkerPool& Workers;
    std::mutex Mutex;
    std::condition_variable Changed;
    // Counted up in Start and down in TakeFinished; it equals Finished.size() exactly when no page
    // is waiting or being read.
    int HandedOver = 0;                                     // and not taken back
    TBoundedStarts<std::shared_ptr<TPageRevisit>> Reading;  // one page a worker
    std::vector<std::shared_ptr<TPageRevisit>> Finished;
    TParserPool Parsers;
};

TPageRevisits::TPageRevisits(TWorkerPool& workers) : shared_(std::make_shared<TShared>(workers)) {}

TPageRevisits::~TPageRevisits() {
    TakeFinished(true);
}

void TPageRevisits::Start(std::shared_ptr<TPageRevisit> page) {
    std::optional<std::shared_ptr<TPageRevisit>> now;
    {
        const std::lock_guard lock(shared_->Mutex);
        ++shared_->HandedOver;
        now = shared_->Reading.Enter(std::move(page));
    }
    if (now) Launch(shared_, std::move(*now));
}

void TPageRevisits::Launch(const std::shared_ptr<TShared>& shared,
                           std::shared_ptr<TPageRevisit> page) {
    // The task copies shared, so the state it locks stays alive for the whole task; the next page
    // is launched after the lock is released.
    shared->Workers.Start([shared, page = std::move(page)] {
        Run(*shared, *page);
        std::optional<std::shared_ptr<TPageRevisit>> next;
        {
            const std::lock_guard lock(shared->Mutex);
            shared->Finished.push_back(page);
            next = shared->Reading.Leave();
            shared->Changed.notify_all();
        }
        if (next) Launch(shared, std::move(*next));
    });
}

void TPageRevisits::Run(TShared& shared, TPageRevisit& page) {
    std::unique_ptr<TFastStripParser> parser = shared.Parsers.Take();
    try {
        // Assigns only the TParserSite part, giving a pooled parser this site's settings before it
        // reads.
        static_cast<TParserSite&>(*parser) = page.Site;
        parser->Read(DataTypeOf(page.Kind), page.Source, page.Index, page.Address, page.Name);
        // Written in place, as the parse pass writes a page: a pass cut short
        // reads the page again from its ".temp" file.
        page.Unanswered = !RewriteWithAnswers(*parser, page.Answers, page.Name);
    } catch (...) {
        // Every exception is caught, so the parser always goes back to the pool and the parse
        // thread gets the error with the page.
        page.Error = std::current_exception();
    }
    shared.Parsers.GiveBack(std::move(parser));
}

std::vector<std::shared_ptr<TPageRevisit>> TPageRevisits::TakeFinished(bool all) {
    std::unique_lock lock(shared_->Mutex);
    if (all) {
        shared_->Changed.wait(lock, [this] {
            return static_cast<int>(shared_->Finished.size()) == shared_->HandedOver;
        });
    }
    std::vector<std::shared_ptr<TPageRevisit>> finished;
    finished.swap(shared_->Finished);
    // Pages still under way stay counted, so a later wait for all still covers them.
    shared_->HandedOver -= static_cast<int>(finished.size());
    return finished;
}

}  // namespace quillon
