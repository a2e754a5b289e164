#include "engine/PageRevisits.h"

#include <QThreadPool>
#include <utility>

#include "engine/ParserPool.h"

namespace quillon {

struct TPageRevisits::TShared {
    std::mutex Mutex;
    std::condition_variable Changed;
    int UnderWay = 0;  // handed over and not taken back
    std::vector<std::shared_ptr<TPageRevisit>> Finished;
    TParserPool Parsers;
};

TPageRevisits::TPageRevisits(QThreadPool& workers)
    : workers_(workers),
      shared_(std::make_shared<TShared>()),
      limit_(workers.maxThreadCount()) {}

TPageRevisits::~TPageRevisits() {
    TakeFinished(true);
}

void TPageRevisits::Start(std::shared_ptr<TPageRevisit> page) {
    {
        std::unique_lock lock(shared_->Mutex);
        shared_->Changed.wait(lock, [this] {
            return shared_->UnderWay - static_cast<int>(shared_->Finished.size()) < limit_;
        });
        ++shared_->UnderWay;
    }
    workers_.start([shared = shared_, page = std::move(page)] {
        Run(*shared, *page);
        const std::lock_guard lock(shared->Mutex);
        shared->Finished.push_back(page);
        shared->Changed.notify_all();
    });
}

void TPageRevisits::Run(TShared& shared, TPageRevisit& page) {
    std::unique_ptr<TFastStripParser> parser = shared.Parsers.Take();
    try {
        static_cast<TParserSite&>(*parser) = page.Site;
        parser->Read(DataTypeOf(page.Kind), page.Source, page.Index, page.Address, page.Name);
        // Written in place, as the parse pass writes a page: a pass cut short
        // reads the page again from its ".temp" file.
        page.Unanswered = !RewriteWithAnswers(*parser, page.Answers, page.Name);
    } catch (...) {
        page.Error = std::current_exception();
    }
    shared.Parsers.GiveBack(std::move(parser));
}

std::vector<std::shared_ptr<TPageRevisit>> TPageRevisits::TakeFinished(bool all) {
    std::unique_lock lock(shared_->Mutex);
    if (all) {
        shared_->Changed.wait(lock, [this] {
            return static_cast<int>(shared_->Finished.size()) == shared_->UnderWay;
        });
    }
    std::vector<std::shared_ptr<TPageRevisit>> finished;
    finished.swap(shared_->Finished);
    shared_->UnderWay -= static_cast<int>(finished.size());
    shared_->Changed.notify_all();
    return finished;
}

}  // namespace quillon
