#pragma once

// TPageRevisits: the parse pass's rewrites of pages on the page workers. The
// parse thread hands over a page together with the final answer for each of
// its links; a worker reads the page, rewrites it and puts it in place, and
// the parse thread takes the finished pages back to finish their entries.
// Every member is called from the parse thread; the workers touch nothing but
// their own page. The workers are borrowed and must outlive the revisits; the
// destructor waits for the pages under way.

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/PageProcess.h"
#include "engine/RewriteRecord.h"
#include "html/StripParser.h"

namespace quillon {

class TWorkerPool;

// A page to rewrite, and what became of it.
struct TPageRevisit {
    int Index = 0;
    std::string Address;
    std::string Source;  // "<local name>.temp"
    std::string Name;    // the final name
    TFileKind Kind = TFileKind::Page;
    TParserSite Site;
    TLinkAnswers Answers;

    // The rewrite met a link Answers lacks; nothing was written.
    bool Unanswered = false;
    std::exception_ptr Error;
};

class TPageRevisits {
public:
    explicit TPageRevisits(TWorkerPool& workers);
    ~TPageRevisits();
    TPageRevisits(const TPageRevisits&) = delete;
    TPageRevisits& operator=(const TPageRevisits&) = delete;

    // Hands page over. It starts at once when a worker is free, else after
    // the pages handed over before it; at most one page a worker is read at a
    // time, so that the memory stays that of a page a worker.
    void Start(std::shared_ptr<TPageRevisit> page);
    // The pages finished since the last call; with all, after waiting for
    // every page handed over.
    std::vector<std::shared_ptr<TPageRevisit>> TakeFinished(bool all);

private:
    struct TShared;
    // Starts page on a worker; the page is counted as under way.
    static void Launch(const std::shared_ptr<TShared>& shared, std::shared_ptr<TPageRevisit> page);
    static void Run(TShared& shared, TPageRevisit& page);

    std::shared_ptr<TShared> shared_;
};

}  // namespace quillon
