#include "engine/PagePipeline.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

#include "engine/BoundedStarts.h"
#include "engine/ParserPool.h"
#include "engine/WorkerPool.h"
#include "foundation/BeneathFiles.h"
#include "html/StripParser.h"

namespace quillon {
namespace {

constexpr std::string_view kPartSuffix = ".rewrite";

}  // namespace

struct TPagePipeline::TTask {
    enum TStep : std::uint8_t { stDiscover, stRewrite };

    TPageWork Page;
    std::unique_ptr<TFastStripParser> Parser;
    TStep Step = stDiscover;
    std::vector<TFoundLink> Links;
    // Rewrite: the local name for each link key (empty: written absolute)
    // and the record of what was answered.
    TLinkAnswers Answers;
    std::vector<std::pair<int, int>> Answered;
    std::vector<std::string> AbsoluteAlike;  // TAbstractStripParser::AbsoluteAlikeAddresses
    bool HoldsSlot = false;                  // counted among the pages holding a parser
    bool Unanswered = false;  // the rewrite walk met a link the discover walk had not
    std::string Error;        // the step failed
};

// What the workers share with the pipeline.
struct TPagePipeline::TShared {
    explicit TShared(int limit) : Starts(limit) {}

    std::mutex Mutex;
    std::condition_variable Changed;
    bool Closed = false;
    int Running = 0;
    std::deque<std::shared_ptr<TTask>> Finished;
    TPagePipeline* Owner = nullptr;
    decltype(TEngineHost::PostToMain) PostToMain;
    TWorkerPool* Workers = nullptr;
    // A page holds a parser from the start of its discover walk to the end of
    // its rewrite walk, so there are about as many as pages being walked or
    // waiting for their answers. Past the limit, further pages wait for one
    // without a reading, so that the memory stays that of a few pages a
    // worker; the worker that ends a rewrite starts the next of them at once.
    TParserPool Parsers;
    TBoundedStarts<std::shared_ptr<TTask>> Starts;
};

TPagePipeline::TPagePipeline(TWorkerPool& workers, THost host)
    : host_(std::move(host)), shared_(std::make_shared<TShared>(2 * workers.ThreadCount() + 2)) {
    shared_->Owner = this;
    shared_->PostToMain = host_.PostToMain;
    shared_->Workers = &workers;
}

TPagePipeline::~TPagePipeline() {
    std::unique_lock lock(shared_->Mutex);
    shared_->Closed = true;
    shared_->Changed.wait(lock, [this] { return shared_->Running == 0; });
}

bool TPagePipeline::Idle() const {
    return inFlight_ == 0;
}

void TPagePipeline::Submit(TPageWork page) {
    auto task = std::make_shared<TTask>();
    task->Page = std::move(page);
    undiscovered_.insert(task->Page.Index);
    ++inFlight_;
    if (draining_) {
        // The run is stopping: the links are wanted now, the rewrite is the
        // parse pass's.
        task->Page.Rewrite = false;
        task->Parser = shared_->Parsers.Take();
        RunStep(*task);
        Discovered(task);
        return;
    }
    std::optional<std::shared_ptr<TTask>> now;
    {
        const std::lock_guard lock(shared_->Mutex);
        now = shared_->Starts.Enter(std::move(task));
        if (!now) return;
        (*now)->HoldsSlot = true;
    }
    Schedule(shared_, std::move(*now));
}

void TPagePipeline::Schedule(const std::shared_ptr<TShared>& shared, std::shared_ptr<TTask> task) {
    // A rewrite goes first: it frees its parser, a discover walk takes one.
    const int priority = task->Step == TTask::stRewrite ? 1 : 0;
    shared->Workers->Start([shared, task = std::move(task)] { Run(shared, task); }, priority);
}

void TPagePipeline::LeaveSlot(const std::shared_ptr<TShared>& owner, TTask& task) {
    TShared& shared = *owner;
    if (task.Parser) shared.Parsers.GiveBack(std::move(task.Parser));
    std::optional<std::shared_ptr<TTask>> next;
    {
        const std::lock_guard lock(shared.Mutex);
        if (!task.HoldsSlot) return;
        task.HoldsSlot = false;
        next = shared.Starts.Leave(!shared.Closed);
        if (next) (*next)->HoldsSlot = true;
    }
    if (next) Schedule(owner, std::move(*next));
}

void TPagePipeline::Run(const std::shared_ptr<TShared>& shared,
                        const std::shared_ptr<TTask>& task) {
    {
        const std::lock_guard lock(shared->Mutex);
        if (shared->Closed) return;
        ++shared->Running;
    }
    if (!task->Parser) task->Parser = shared->Parsers.Take();
    RunStep(*task);
    // Its reading is no longer wanted: the next page may start.
    if (task->Step == TTask::stRewrite) LeaveSlot(shared, *task);
    const std::lock_guard lock(shared->Mutex);
    --shared->Running;
    if (!shared->Closed) {
        const bool wake = shared->Finished.empty();
        shared->Finished.push_back(task);
        TPagePipeline* owner = shared->Owner;
        if (wake) shared->PostToMain(owner->context_, [owner] { owner->TakeFinished(); });
    }
    shared->Changed.notify_all();
}

void TPagePipeline::RunStep(TTask& task) {
    const TPageWork& page = task.Page;
    TFastStripParser& parser = *task.Parser;
    try {
        if (task.Step == TTask::stDiscover) {
            static_cast<TParserSite&>(parser) = page.Site;
            parser.OnLocalName = nullptr;
            // A page names many addresses again and again (an index links
            // every anchor of a page); admitting one a second time in the
            // same way changes nothing, so each is handed on once.
            std::unordered_set<std::string> seen;
            std::string request;
            parser.OnLink = [&task, &seen, &request](
                                TAbstractStripParser& sender, const std::string& address,
                                const std::string& postData, int level, TLinkType isPage,
                                std::uint8_t kind, const std::string& actionName) {
                // Built in one buffer: most links were seen before.
                request.assign(address);
                request += '\0';
                request += postData;
                request += '\0';
                request += actionName;
                request += static_cast<char>(isPage);
                request += static_cast<char>(kind);
                if (seen.contains(request)) return;
                seen.insert(request);
                task.Links.push_back({address, postData, sender.ProposedLocalName(address),
                                      actionName, level, isPage, kind});
            };
            parser.Read(DataTypeOf(page.Kind), page.Source, page.Index, page.Address, page.Name);
            parser.Walk(pmDiscover);
            parser.OnLink = nullptr;  // it refers to this step's locals
            return;
        }
        // Written beside its name and then renamed: a run killed while
        // writing never leaves half a page under that name, and the next
        // rewrite of the page replaces the part.
        const std::string part = page.Name + std::string(kPartSuffix);
        task.Unanswered = !RewriteWithAnswers(parser, task.Answers, part);
        if (task.Unanswered) return;
        task.AbsoluteAlike = parser.AbsoluteAlikeAddresses();
        TBeneathFolder(page.Site.SiteFolder).Rename(part, page.Name);
    } catch (const std::exception& error) {
        task.Error = error.what();
    } catch (...) {
        task.Error = "unknown error";
    }
}

void TPagePipeline::TakeFinished() {
    std::deque<std::shared_ptr<TTask>> finished;
    {
        const std::lock_guard lock(shared_->Mutex);
        finished.swap(shared_->Finished);
    }
    for (const std::shared_ptr<TTask>& task : finished) {
        if (task->Step == TTask::stDiscover) {
            Discovered(task);
        } else {
            Rewritten(*task);
        }
    }
}

void TPagePipeline::Drain() {
    draining_ = true;
    for (;;) {
        TakeFinished();
        std::unique_lock lock(shared_->Mutex);
        if (inFlight_ == 0) {
            lock.unlock();
            // The parsers give back the memory of their last pages; the parse
            // pass that follows brings its own.
            shared_->Parsers.Clear();
            return;
        }
        shared_->Changed.wait(lock, [this] { return !shared_->Finished.empty(); });
    }
}

void TPagePipeline::Discovered(const std::shared_ptr<TTask>& shared) {
    TTask& task = *shared;
    undiscovered_.erase(task.Page.Index);
    if (!task.Error.empty()) {
        host_.Log("Error finding links: " + task.Error + " on " + task.Page.LocalName);
        Release(task);
        return;
    }
    for (const TFoundLink& link : task.Links) host_.Admit(link);
    if (!task.Page.Rewrite || draining_) {
        Release(task);
        return;
    }
    for (const TFoundLink& link : task.Links) {
        const auto [answer, added] =
            task.Answers.try_emplace(LinkAnswerKey(link.Address, link.PostData));
        if (!added) continue;
        answer->second = host_.PlannedName(link);
        task.Answered.emplace_back(rewrites_.KeyOf(link.Address, link.PostData, link.LocalName),
                                   rewrites_.AnswerOf(answer->second));
    }
    task.Links.clear();
    task.Step = TTask::stRewrite;
    Schedule(shared_, shared);
}

void TPagePipeline::Rewritten(TTask& task) {
    if (task.Error.empty() && !task.Unanswered) {
        rewrites_.AddPage(task.Page.Index, task.Page.Site.RootAddress, task.Page.Name,
                          std::move(task.Answered), task.AbsoluteAlike);
    }
    Release(task);
}

void TPagePipeline::Release(TTask& task) {
    LeaveSlot(shared_, task);
    --inFlight_;
    if (inFlight_ == 0 && !draining_ && host_.Idle) host_.Idle();
}

}  // namespace quillon
