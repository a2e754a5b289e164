/*
 * Holds the parse thread's loop and the engine's parse queue. The queue keeps sites under one
 * mutex; the thread waits for the front item, processes that site and pops it only afterwards, so
 * item 0 is always the site in work. ProcessSite points the thread's parser at the site, walks the
 * file list from NextToParse and, for each entry, deletes a ".temp" file whose early rewrite still
 * holds, leaves the page to the workers, or rewrites it with PageProcess; worker pages are
 * finished in entry order as the walk passes them. A failed entry is marked on the entry itself,
 * and progress and the site's outcome reach the main thread only as posted calls.
 */
#include "engine/ParseThread.h"

#include <QObject>
#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <unordered_set>

#include "engine/PageProcess.h"
#include "engine/PageRevisits.h"
#include "engine/RewriteRecord.h"
#include "engine/SiteLogs.h"
#include "foundation/BeneathFiles.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/HttpDate.h"
#include "foundation/Logging.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/QlnUtils.h"

namespace quillon {

namespace {

// "<short date> <long time>", the stamp of the log's first and last lines.
std::string Stamp() {
    // Now is read once, so the date and the time describe the same moment.
    const TDateTime now = Now();
    return ShortDateText(now) + " " + LongTimeText(now);
}

// Rethrowing is how the stored exception's type is tested: a std::exception gives its what(),
// anything else "unknown error".
std::string ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// The system's error code the error carries; 0 for other errors.
int SystemErrorOf(std::exception_ptr error) {
    // Only an EOSError has a system code; EntryFailed chooses the entry's new status by it.
    try {
        std::rethrow_exception(error);
    } catch (const EOSError& e) {
        return e.ErrorCode();
    } catch (...) {
        return 0;
    }
}

}  // namespace

// ---- TParseQueue ----

void TParseQueue::Push(std::unique_ptr<TSiteData> item) {
    {
        const std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    changed_.notify_all();
}

int TParseQueue::Count() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(items_.size());
}

TSite* TParseQueue::FrontSite() const {
    const std::lock_guard lock(mutex_);
    return items_.empty() ? nullptr : items_.front()->Site;
}

int TParseQueue::RemoveForPause(const TSite* site) {
    const std::lock_guard lock(mutex_);
    if (items_.empty()) return 0;
    // The front item is the pointer WaitForFront gave the thread, so it is only flagged; erasing
    // it would free the TSiteData the thread is using.
    if (items_.front()->Site == site) {
        items_.front()->StopRequested = true;
        return 1;
    }
    // The search starts after the front, which was handled above.
    const auto found = std::find_if(std::next(items_.begin()), items_.end(),
                                    [site](const auto& item) { return item->Site == site; });
    if (found == items_.end()) return 0;
    items_.erase(found);
    return 2;
}

void TParseQueue::Wake() {
    // Taking the lock orders the wake after a waiter's check of its condition.
    { const std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

TSiteData* TParseQueue::WaitForFront(const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop.load() || !items_.empty(); });
    // A stop wins even with sites still queued: the thread then gets nullptr and its loop ends.
    return stop.load() ? nullptr : items_.front().get();
}

void TParseQueue::PopFront() {
    const std::lock_guard lock(mutex_);
    if (!items_.empty()) items_.pop_front();
}

// ---- TParseThread ----

TParseThread::TParseThread(TParseQueue& queue, QObject* mainThreadContext, TParseEvents events,
                           std::string dialProtectSource)
    : queue_(queue),
      context_(mainThreadContext),
      events_(std::move(events)),
      dialProtectSource_(std::move(dialProtectSource)),
      thread_([this] { Execute(); }) {}

TParseThread::~TParseThread() {
    // terminated_ is set before the wake, so a waiting thread sees it; a running pass checks it
    // through Stopping before each entry.
    terminated_ = true;
    queue_.Wake();
    thread_.join();
}

void TParseThread::Wake() {
    queue_.Wake();
}

std::string TParseThread::DefaultDialProtectSource() {
    return ProgramFolders().ResourceFolder + "html/" + std::string(DialProtectFileName);
}

void TParseThread::Execute() {
    while (TSiteData* item = queue_.WaitForFront(terminated_)) {
        TSite* const site = item->Site;
        TOutcome outcome;
        try {
            ProcessSite(*item, outcome);
        } catch (...) {
            // The site is still reported done, so that its job can end; a pass
            // that broke off is a failed one.
            outcome.ParseErrorCode = kParseErrorCode;
            TLog::EventLog().Write("ParseThread: " + ErrorText(std::current_exception()));
        }
        // Popped before the posts, so that when the main thread handles them the queue no longer
        // holds this site.
        queue_.PopFront();
        PostProgress();
        // After an exception NextToParse is unset, so the site's resume point is left as it was.
        PostSiteFinished(site, outcome);
    }
}

void TParseThread::ProcessSite(TSiteData& item, TOutcome& outcome) {
    TSite& site = *item.Site;
    TFileList& files = *item.Files;
    const std::string& folder = site.Folder();

    progress_ = 0;
    lastPosted_ = 0;
    PostProgress();

    if (KeepsSiteLogs(folder)) TBeneathFolder(folder).Delete(SiteDataFile(folder, "Parse.log"));
    WriteParseLog(folder, Stamp() + "Log file opened");

    PointParserAtSite(parser_, site, item.DialProtection);
    if (!InstallDialProtectPage(parser_, site, dialProtectSource_))
        WriteParseLog(folder, "Unable to copy dial protect file");
    // Each link the parser meets is answered from the file list; the proposed name is only
    // computed when LinkLookup asks for it.
    parser_.OnLocalName = [&site, &files](TAbstractStripParser& sender, const std::string& address,
                                          const std::string& postData, std::string& localName,
                                          bool& isLocal) {
        isLocal = LinkLookup(
            site, files, address, postData, [&] { return sender.ProposedLocalName(address); },
            localName);
    };

    std::optional<TRewriteCheck> check;
    // A check exists only when the job recorded rewrites made as pages arrived; without one every
    // page is rewritten here.
    if (item.Rewrites) check.emplace(*item.Rewrites, site, files, parser_.RootAddress);
    const int count = files.Count();
    // A negative resume point starts the pass at entry 0.
    int index = std::max(site.NextToParse(), 0);
    std::optional<TPageRevisits> revisits;
    std::unordered_set<int> handedOver;
    // Finished revisits by entry, finished in the order of the entries.
    std::map<int, std::shared_ptr<TPageRevisit>> revisited;
    // Finished pages wait in revisited until the walk has passed their entries. Example: at index
    // 4 with pages 2 and 7 finished, end is 5, so page 2 is finished now and page 7 once the loop
    // reaches index 7.
    const auto finishRevisits = [&](bool all, int end) {
        for (std::shared_ptr<TPageRevisit>& page : revisits->TakeFinished(all))
            revisited.emplace(page->Index, std::move(page));
        std::vector<std::shared_ptr<TPageRevisit>> ready;
        for (auto it = revisited.begin(); it != revisited.end() && it->first < end;
             it = revisited.erase(it))
            ready.push_back(std::move(it->second));
        FinishRevisits(site, files, ready, outcome);
    };
    // Workers are used only with both a rewrite record and a pool.
    if (check && item.Workers) {
        revisits.emplace(*item.Workers);
        handedOver = StartRevisits(site, files, index, *check, *revisits, parser_);
    }
    // Stopping is checked before each entry, so a pause or shutdown takes effect after the current
    // file.
    for (; index < count && !Stopping(item); ++index) {
        ProcessEntry(site, files, index, check ? &*check : nullptr, handedOver, outcome);
        if (revisits) finishRevisits(false, index + 1);
        // The 64-bit product keeps index times 100 from overflowing. Example: after entry 9 of 40
        // the percent is 25; it is posted only when it exceeds the last posted value by more than
        // 5, so from 10 a value of 16 is posted but 15 is not.
        const int percent = static_cast<int>((index + 1LL) * 100 / count);
        progress_ = percent;
        if (percent - lastPosted_ > 5) {
            PostProgress();
            lastPosted_ = percent;
        }
    }
    // Every entry before index is done once its page is. A page after it
    // that was rewritten all the same keeps its ".temp" file for the pass
    // that resumes there, which writes it again as it stands.
    if (revisits) finishRevisits(true, index);
    // 0 means the pass reached the end; otherwise the next pass resumes at the first entry not
    // processed.
    outcome.NextToParse = index < count ? index : 0;
    PostProgress();

    // Only the entries processed so far: the others are still stored under
    // their present names ("<local name>.temp") for the pass that resumes.
    if (site.ChangeExtensions()) StoreTypedNames(site, files, std::min(index, count));
    WriteParseLog(folder, Stamp() + " Parsing complete");
}

void TParseThread::ProcessEntry(TSite& site, TFileList& files, int index, TRewriteCheck* check,
                                const std::unordered_set<int>& handedOver, TOutcome& outcome) {
    const std::string& folder = site.Folder();
    const TFileDataHandle entry = files.Get(index);
    const std::string localName = entry->GetLocalName();
    // An entry without its file only has its ".temp" file removed; a failed delete is logged and
    // the pass goes on.
    if (!entry->GetFilePresent()) {
        WriteParseLog(folder, "Not Success: " + entry->GetURL());
        if (!TBeneathFolder(folder).Delete(localName + ".temp"))
            WriteParseLog(folder, "Error deleting file: " + localName + ".temp");
        return;
    }
    WriteParseLog(folder, localName + " " + std::string(FileStatusName(entry->GetStatus())));
    if (check && check->StillValid(index)) {
        // Its final file is what this pass would write.
        try {
            DeleteReadFile(site, localName + ".temp");
        } catch (...) {
            EntryFailed(site, *entry, std::current_exception(), outcome);
        }
        return;
    }
    if (handedOver.contains(index)) return;  // finished with the workers' pages
    RewriteEntry(site, files, index, outcome);
}

void TParseThread::RewriteEntry(TSite& site, TFileList& files, int index, TOutcome& outcome) {
    const TFileDataHandle entry = files.Get(index);
    try {
        // Any exception is handled per entry, so one bad file does not end the site's pass.
        PageProcess(site, files, parser_, pmRewrite, index, entry->GetURL(),
                    entry->GetLocalName());
    } catch (...) {
        EntryFailed(site, *entry, std::current_exception(), outcome);
    }
}

std::unordered_set<int> TParseThread::StartRevisits(const TSite& site, TFileList& files, int first,
                                                    TRewriteCheck& check, TPageRevisits& revisits,
                                                    const TParserSite& parserSite) {
    std::vector<std::pair<std::int64_t, std::shared_ptr<TPageRevisit>>> pages;
    for (int index = first; index < files.Count(); ++index) {
        // Skipped: entries whose early rewrite still holds, files not present, files not parsed or
        // over the limit, and entries check has no final answers for.
        if (check.StillValid(index)) continue;
        const TFileDataHandle entry = files.Get(index);
        if (!entry->GetFilePresent()) continue;
        const std::string name = FinalLocalName(site, *entry);
        const std::string source = entry->GetLocalName() + ".temp";
        // A file refused by the parse limit is left to the pass, which logs it.
        if (!IsParsed(site, *entry, name, pmRewrite) ||
            !ParseLimitRefusal(site, *entry, source, name).empty()) {
            continue;
        }
        std::optional<TLinkAnswers> answers = check.FinalAnswers(index);
        if (!answers) continue;
        auto page = std::make_shared<TPageRevisit>();
        page->Index = index;
        page->Address = entry->GetURL();
        page->Source = source;
        page->Name = name;
        page->Kind = FileKindOf(name);
        page->Site = parserSite;
        page->Answers = std::move(*answers);
        // The size of the ".temp" file is the sort key.
        pages.emplace_back(FileSizeOf(source), std::move(page));
    }
    // The largest first, so that no large page is left to the end.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::unordered_set<int> handedOver;
    for (auto& [size, page] : pages) {
        // The set is complete before the walk begins, so ProcessEntry skips every entry a worker
        // may still be reading.
        handedOver.insert(page->Index);
        revisits.Start(std::move(page));
    }
    return handedOver;
}

void TParseThread::FinishRevisits(TSite& site, TFileList& files,
                                  const std::vector<std::shared_ptr<TPageRevisit>>& pages,
                                  TOutcome& outcome) {
    for (const std::shared_ptr<TPageRevisit>& page : pages) {
        // Rewritten here with the thread's own parser, whose OnLocalName answers every link from
        // the file list.
        if (page->Unanswered) {
            // The page holds a link it was not written with: read it afresh.
            RewriteEntry(site, files, page->Index, outcome);
            continue;
        }
        const TFileDataHandle entry = files.Get(page->Index);
        try {
            // A worker's error is rethrown so that it takes the same path as an error of this
            // thread.
            if (page->Error) std::rethrow_exception(page->Error);
            // On success the final file is already written; only the ".temp" file remains.
            DeleteReadFile(site, page->Source);
        } catch (...) {
            EntryFailed(site, *entry, std::current_exception(), outcome);
        }
    }
}

void TParseThread::EntryFailed(TSite& site, PFileData& entry, std::exception_ptr error,
                               TOutcome& outcome) {
    const std::string& folder = site.Folder();
    // Any failed entry makes the whole site's result kParseErrorCode.
    outcome.ParseErrorCode = kParseErrorCode;
    const std::string status(FileStatusName(entry.GetStatus()));
    const std::string reason = ErrorText(error);
    const std::string line =
        "Parsing error: " + reason + " on " + entry.GetLocalName() + " (" + status + ")";
    WriteParseLog(folder, line);
    const int code = SystemErrorOf(error);
    // A missing file or an error without a system code only sends the entry back to be fetched;
    // any other system error marks it CreateError and is logged in "Strip.log" as well.
    if (code != 0 && code != ENOENT) {
        // The file could not be put in place (a symbolic link or a folder in
        // the way): never a success.
        WriteStripLog(folder, line);
        entry.SetStatus(FileStatus::CreateError);
        entry.SetReasonPhrase(reason);
    } else {
        // Fetched again by the next continue.
        entry.SetStatus(FileStatus::NewWaiting);
    }
}

void TParseThread::StoreTypedNames(const TSite& site, TFileList& files, int end) {
    for (int index = 0; index < end; ++index) {
        const TFileDataHandle entry = files.Get(index);
        // FileNameForEntry is asked here in its marking form, storing the typed name once the pass
        // no longer looks names up.
        entry->SetLocalName(FileNameForEntry(entry.get(), site.Folder()));
    }
}

bool TParseThread::Stopping(const TSiteData& item) const {
    return item.StopRequested.load() || terminated_.load();
}

void TParseThread::PostProgress() {
    // The lambda carries only the callback; the main thread reads the value through Progress().
    events_.PostToMain(*context_, [progress = events_.Progress] {
        if (progress) progress();
    });
}

void TParseThread::PostSiteFinished(TSite* site, const TOutcome& outcome) {
    events_.PostToMain(*context_, [finished = events_.SiteFinished, site, outcome] {
        // NextToParse is applied before SiteFinished runs, which TParseEvents promises.
        if (outcome.NextToParse) site->SetNextToParse(*outcome.NextToParse);
        if (finished) finished(site, outcome.ParseErrorCode);
    });
}

}  // namespace quillon
