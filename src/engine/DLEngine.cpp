/*
 * Runs site downloads and hands finished sites to a parse thread. Each site added becomes a job
 * (TClientData) paired with a client slot of the shared downloader; the slot's handlers pass URLs,
 * finished files and progress to the job, and the job's handlers call back into the engine. A
 * completed job is pushed onto the parse queue, and its finish, run on the main thread, removes
 * the job and then its slot. The Refresh methods rebuild what the observer shows and cache what
 * they last sent, so the observer hears only of changes.
 */
#include "engine/DLEngine.h"

#include <QThread>
#include <algorithm>
#include <array>

#include "foundation/Exceptions.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/Site.h"

namespace quillon {

namespace {

// SetConnectionCount clamps any larger setting to this: a setting of 60 gives 40 connections.
constexpr int kMaxConnections = 40;
// Used as the site name of an empty parse queue and as the name in an idle connection row.
const char* const kIdle = "[Idle]";

// Truncated integer percentage; a zero or negative length gives "?" instead of dividing by zero.
// For example, 512 of 2048 bytes gives "25%".
std::string PercentText(std::int64_t received, std::int64_t length) {
    if (length <= 0) return "?";
    return std::to_string(received * 100 / length) + "%";
}

}  // namespace

TDLEngine::TDLEngine(TEngineObserver* observer, TEngineHost host)
    : observer_(observer),
      host_(std::move(host)),
      downloader_(host_.Now),
      // One worker a core: the main thread mostly waits on the network.
      pageWorkers_(std::make_unique<TWorkerPool>(QThread::idealThreadCount())) {
    // Connection rows are redrawn from the downloader's per-thread info.
    downloader_.OnThreadInfo = [this](TDownloader&, int i) { RefreshConnection(i); };
    downloader_.OnThreadsChanged = [this](TDownloader& pool) {
        // rows_ follows the thread count so RefreshConnection can index it; the observer is given
        // the target count, not the running count.
        rows_.resize(static_cast<std::size_t>(pool.ThreadCount()));
        if (observer_ != nullptr) observer_->ConnectionCountChanged(pool.TargetCount);
    };
    TParseEvents events;
    events.SiteFinished = [this](TSite* site, int parseErrorCode) {
        SiteFinished(site, parseErrorCode);
    };
    events.Progress = [this] { ParseProgress(); };
    events.PostToMain = host_.PostToMain;
    parseThread_ = std::make_unique<TParseThread>(parseQueue_, &context_, std::move(events));
    // Applied last, so every handler above is already set when the connection count is first set.
    ApplySettings(host_.Settings());
}

void TDLEngine::ApplySettings(const TSettings& settings) {
    // The count goes through SetConnectionCount, so the kMaxConnections cap holds here too.
    downloader_.SetConnection(ConnectionSettingsOf(settings));
    downloader_.SetDefaultUserAgent(settings.CustomReferer);
    SetConnectionCount(settings.Paralel);
}

TDLEngine::~TDLEngine() {
    // The thread first: it may hold a file list of a job.
    parseThread_.reset();
    // Slots leave the downloader while their jobs still exist, so no slot handler is left pointing
    // at a destroyed job.
    for (auto& job : jobs_) downloader_.RemoveClient(job->Slot);
    jobs_.clear();
}

TClientData& TDLEngine::AddSite(TSite& site, SiteAction action, bool parseOnly, bool automated) {
    TDownloadClient& slot = downloader_.NewClient();
    slot.Name = site.Name();
    // The run's choice wins, then the site's, then the downloader's default; the CA file likewise
    // prefers the run's choice.
    slot.UserAgent = !RunChoices.UserAgent.empty() ? RunChoices.UserAgent
                     : !site.UserAgent().empty()   ? site.UserAgent()
                                                   : downloader_.DefaultUserAgent();
    slot.CAFile = RunChoices.CAFile.empty() ? site.CACertificate() : RunChoices.CAFile;
    slot.Insecure = site.Insecure();
    TClientData* job = nullptr;
    try {
        jobs_.push_back(std::make_unique<TClientData>(site, downloader_, slot, action, parseOnly,
                                                      automated, automated ? nullptr : LoginPrompt,
                                                      pageWorkers_.get(), host_));
        job = jobs_.back().get();
    } catch (...) {
        downloader_.RemoveClient(slot);
        throw;
    }

    // Each handler holds the raw job pointer; SiteFinished removes the slot before the job object
    // is destroyed, so no handler outlives it.
    slot.OnGetURL = [job](TDownloadClient&, TURLData& data) { return job->GetNextURL(data); };
    slot.OnFileDone = [this, job](TDownloadClient&, const TDownloadResult& result) {
        job->FileDone(result);
        if (OnFileDone) OnFileDone(*job, result);
    };
    slot.OnProgress = [this](TDownloadClient& client, int i) {
        RefreshConnection(i);
        // Per-site views are redrawn only for the shown site.
        if (&client == shownSlot_) RefreshShown();
    };
    slot.OnThreadCountChanged = [this](TDownloadClient& client) {
        if (&client == shownSlot_) RefreshShown();
    };
    slot.OnLocationChange = [job](TDownloadClient&, int connection, const std::string& address) {
        job->LocationChange(address, connection);
    };
    job->OnListChanged = [this](TClientData&) { downloader_.Kick(); };
    job->OnFileCounted = [this](TClientData&) { RefreshCounts(); };
    job->OnComplete = [this](TClientData& complete) { QueueForParse(complete); };
    job->OnCheckConnection = [this](TClientData&, const std::string& message) {
        // With no handler set, every check counts as connected.
        return OnCheckConnection ? OnCheckConnection(message) : ccConnected;
    };
    job->OnParseDone = [this](TClientData& done) {
        if (OnSiteDone) OnSiteDone(done);
    };
    job->OnPauseParse = [this](TClientData& paused) {
        return parseQueue_.RemoveForPause(&paused.Site);
    };
    job->OnSiteFinished = [this](TSite* finished) { PostSiteFinished(finished); };
    job->OnNotice = [this](TClientData& from, const std::string& text) {
        if (OnJobNotice) OnJobNotice(from, text);
    };
    job->OnMakeReports = [this](TClientData& done) {
        if (OnMakeReports) OnMakeReports(done);
    };
    // stable_sort keeps jobs of equal priority in the order they were added, and the new job takes
    // its place before it starts.
    SortJobs();
    try {
        job->InitialiseDownload();
    } catch (...) {
        std::erase_if(jobs_, [job](const auto& j) { return j.get() == job; });
        downloader_.RemoveClient(slot);
        throw;
    }
    downloader_.FillAll();
    RefreshCounts();
    // RefreshSiteNames may make this job the shown one when none was shown.
    RefreshSiteNames();
    return *job;
}

TClientData* TDLEngine::JobOf(const TSite& site) {
    // Matches by identity of the site object, not by name; null when no job has it.
    for (auto& job : jobs_)
        if (&job->Site == &site) return job.get();
    return nullptr;
}

void TDLEngine::SortJobs() {
    // A lower Priority value sorts earlier: priorities 3, 1, 1 become 1, 1, 3, the two 1s in their
    // earlier order.
    std::stable_sort(jobs_.begin(), jobs_.end(), [](const auto& a, const auto& b) {
        return a->Slot.Priority() < b->Slot.Priority();
    });
}

void TDLEngine::SetPageWorkerCount(int count) {
    // Zero or less leaves no pool, so later parse items get a null Workers.
    pageWorkers_ = count > 0 ? std::make_unique<TWorkerPool>(count) : nullptr;
}

void TDLEngine::QueueForParse(TClientData& job) {
    // The item points into the job (site and file list); the job stays in jobs_ until
    // SiteFinished.
    auto item = std::make_unique<TSiteData>();
    item->Site = &job.Site;
    item->Files = &job.FileList;
    item->Action = job.Action;
    item->Rewrites = job.PageRewrites();
    item->DialProtection = job.DialProtection();
    item->Workers = pageWorkers_.get();
    parseQueue_.Push(std::move(item));
    ParseProgress();
    // Returns at the first job, from the back, that is not jsComplete, so OnAllDownloaded fires
    // only when every job is.
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it)
        if ((*it)->State != jsComplete) return;
    if (OnAllDownloaded) OnAllDownloaded();
}

void TDLEngine::PostSiteFinished(TSite* site) {
    // Posted instead of run at once, so the job is not removed during its own call; the error code
    // passed is 0.
    host_.PostToMain(context_, [this, site] { SiteFinished(site, 0); });
}

void TDLEngine::SiteFinished(TSite* site, int parseErrorCode) {
    auto at = std::find_if(jobs_.begin(), jobs_.end(),
                           [site](const auto& job) { return &job->Site == site; });
    if (at == jobs_.end()) return;  // a second finish for the same site
    TClientData* const finishing = at->get();
    finishing->ParseDone(parseErrorCode);
    // The site-done handlers may have started other jobs: find this one again.
    at = std::find_if(jobs_.begin(), jobs_.end(),
                      [finishing](const auto& job) { return job.get() == finishing; });
    TClientData& job = **at;
    TDownloadClient& slot = job.Slot;
    if (shownSlot_ == &slot) shownSlot_ = nullptr;
    // The whole file count is kept, so TotalFilesDone still counts this job's files after it is
    // gone.
    finishedFileCount_ += job.FileList.Count();
    // The job goes before its slot: the slot's handlers point at the job.
    std::unique_ptr<TClientData> finished = std::move(*at);
    jobs_.erase(at);
    downloader_.RemoveClient(slot);
    finished.reset();
    RefreshCounts();
    RefreshSiteNames();
}

void TDLEngine::ParseProgress() {
    if (observer_ == nullptr) return;
    TSite* front = parseQueue_.FrontSite();
    // An empty queue shows 0, kIdle and 0; the observer is told only when count, name or percent
    // changes.
    TParseDisplay shown = front == nullptr ? TParseDisplay{0, kIdle, 0}
                                           : TParseDisplay{parseQueue_.Count(), front->Name(),
                                                           parseThread_->Progress()};
    if (shown == parseShown_) return;
    parseShown_ = shown;
    observer_->ParseQueueChanged(shown.Count, shown.SiteName, shown.Percent);
}

void TDLEngine::PauseAll() {
    for (std::size_t i = 0; i < jobs_.size(); ++i) jobs_[i]->QuickPause();
}

void TDLEngine::PauseAndParseAll() {
    for (std::size_t i = 0; i < jobs_.size(); ++i) jobs_[i]->PauseAndParse();
}

void TDLEngine::PauseShown() {
    // Only the job whose slot is shown is paused; nothing happens when none matches.
    for (auto& job : jobs_)
        if (&job->Slot == shownSlot_) return job->QuickPause();
}

void TDLEngine::PauseAndParseShown() {
    for (auto& job : jobs_)
        if (&job->Slot == shownSlot_) return job->PauseAndParse();
}

void TDLEngine::SetConnectionCount(int n) {
    // Values at or below the cap, including zero or negative ones, pass unchanged.
    downloader_.SetThreadCount(std::min(n, kMaxConnections));
}

void TDLEngine::ReconnectResult(bool failed) {
    // Every job hears the result first, then the downloader is filled once.
    for (std::size_t i = 0; i < jobs_.size(); ++i) jobs_[i]->ReconnectResult(failed);
    downloader_.FillAll();
}

void TDLEngine::ShowSiteNamed(const std::string& name) {
    // Searched from the back, so of two jobs with the same name the later one in sorted order is
    // shown; an unknown name changes nothing.
    for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it)
        if ((*it)->Site.Name() == name) {
            shownSlot_ = &(*it)->Slot;
            RefreshShown();
            RefreshSiteNames();
            return;
        }
}

void TDLEngine::SetShownPriority(int priority) {
    if (shownSlot_ == nullptr) return;
    shownSlot_->SetPriority(priority);
    // Order follows priority, so the shown site's index in the names list may move.
    SortJobs();
    RefreshShown();
    RefreshSiteNames();
}

int TDLEngine::TotalFilesDone() const {
    // Removed jobs add their whole file count; running jobs add their DoneCount.
    int total = finishedFileCount_;
    for (const auto& job : jobs_) total += job->DoneCount;
    return total;
}

TConnectionRow TDLEngine::RowOf(int connection) const {
    TThreadInfo info = downloader_.ThreadInfo(connection);
    // A connection with no client or not running gives the idle row; Tries + 1 is the attempt
    // number, so a first try shows 1.
    if (info.Client == nullptr || info.State != thRunning) return {kIdle, "", "", ""};
    return {info.ClientName, std::to_string(info.Tries + 1),
            PercentText(info.BytesReceived, info.ContentLength), info.Address};
}

void TDLEngine::RefreshConnection(int i) {
    // Out-of-range indices are ignored; rows_ grows when a refresh comes before OnThreadsChanged
    // has resized it.
    if (i < 0 || i >= downloader_.ThreadCount()) return;
    auto index = static_cast<std::size_t>(i);
    if (rows_.size() <= index) rows_.resize(index + 1);
    TConnectionRow row = RowOf(i);
    if (row != rows_[index]) {
        rows_[index] = row;
        if (observer_ != nullptr) observer_->ConnectionRowChanged(i, row);
    }
    // Totals are refreshed even when the row is unchanged, since received bytes may have moved.
    RefreshCounts();
}

void TDLEngine::RefreshShown() {
    if (observer_ == nullptr || !observer_->ShowsSite() || shownSlot_ == nullptr) return;
    auto shown = std::find_if(jobs_.begin(), jobs_.end(),
                              [this](const auto& job) { return &job->Slot == shownSlot_; });
    // A shown slot with no job left is not redrawn.
    if (shown == jobs_.end()) return;
    std::vector<TConnectionRow> rows;
    for (int i : shownSlot_->Connections) rows.push_back(RowOf(i));
    int size = (*shown)->FileList.Count();
    TShownDisplay display{rows, GroupThousands(shownSlot_->BytesReceived), GroupThousands(size),
                          GroupThousands(size - (*shown)->DoneCount), shownSlot_->Priority()};
    if (display == shownSiteShown_) return;
    shownSiteShown_ = display;
    observer_->ShownSiteChanged(display.Rows, display.BytesReceived, display.Files, display.ToDo,
                                display.Priority);
}

void TDLEngine::RefreshCounts() {
    if (observer_ == nullptr) return;
    std::int64_t files = 0, toDo = 0;
    for (const auto& job : jobs_) {
        int size = job->FileList.Count();
        files += size;
        toDo += size - job->DoneCount;
    }
    // Files and to-do count only current jobs, while bytes come from the downloader as a whole.
    std::array<std::string, 3> totals{GroupThousands(downloader_.BytesReceived),
                                      GroupThousands(files), GroupThousands(toDo)};
    if (totals == totalsShown_) return;
    totalsShown_ = totals;
    observer_->TotalsChanged(totals[0], totals[1], totals[2]);
}

// The shown job stays shown while it runs; when it has gone (or none was
// shown yet) the first job becomes the shown one, so the pauses of the shown
// site act while any job runs, with or without a front end.
void TDLEngine::RefreshSiteNames() {
    const auto shownJob = std::find_if(jobs_.begin(), jobs_.end(),
                                       [this](const auto& job) { return &job->Slot == shownSlot_; });
    if (shownJob == jobs_.end() && !jobs_.empty()) {
        shownSlot_ = &jobs_.front()->Slot;
        RefreshShown();
    }
    if (observer_ == nullptr) return;
    std::vector<std::string> names;
    // Stays -1 only when there are no jobs, since a non-empty list always gets a shown slot above.
    int shown = -1;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        names.push_back(jobs_[i]->Site.Name());
        if (&jobs_[i]->Slot == shownSlot_) shown = static_cast<int>(i);
    }
    if (names == namesShown_ && shown == namesShownIndex_) return;
    namesShown_ = names;
    namesShownIndex_ = shown;
    observer_->SiteNamesChanged(names, shown);
}

}  // namespace quillon
