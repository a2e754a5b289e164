#pragma once

// TDLEngine: the one object through which the program runs site downloads.
// It owns the running jobs, the connection pool they share and the parse
// queue with its thread, wires them together and passes the connection
// settings down to the pool. Its clock, settings and way onto the main
// thread come from one TEngineHost. What a status display shows (connection rows,
// byte and file counts, the parse queue, the names of the running sites) is
// published through TEngineObserver; the engine knows no widget.
//
// Main thread only. The parse thread reaches the engine through queued calls.

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ClientData.h"
#include "engine/Downloading.h"
#include "engine/EngineHost.h"
#include "engine/ParseThread.h"
#include "engine/WorkerPool.h"

namespace quillon {

class TLoginPrompt;
class TSite;

// One row of the connection table. An idle connection shows "[Idle]" and
// three empty cells.
struct TConnectionRow {
    std::string Site, Attempt, Percent, File;
    bool operator==(const TConnectionRow&) const = default;
};

// What a status display renders. Every call comes in the main thread, and
// only when the text shown would change. Numbers of bytes and files come
// grouped ("1,234,567").
class TEngineObserver {
public:
    virtual ~TEngineObserver() = default;
    // Row of pool connection i.
    virtual void ConnectionRowChanged(int connection, const TConnectionRow& row) = 0;
    // The pool's wanted size.
    virtual void ConnectionCountChanged(int count) = 0;
    virtual void TotalsChanged(const std::string& bytesReceived, const std::string& files,
                               const std::string& toDo) = 0;
    // Whether the display has a place for the shown site; without one its
    // rows, which change with every block of data, are not made.
    virtual bool ShowsSite() const { return true; }
    // The shown site's connections in the order of its slot, and its figures.
    virtual void ShownSiteChanged(const std::vector<TConnectionRow>& rows,
                                  const std::string& bytesReceived, const std::string& files,
                                  const std::string& toDo, int priority) = 0;
    // Parse queue: its length, the site being parsed ("[Idle]" when none) and
    // the progress of that site.
    virtual void ParseQueueChanged(int count, const std::string& siteName, int percent) = 0;
    // The names of the running sites in job order and the index of the shown one.
    virtual void SiteNamesChanged(const std::vector<std::string>& names, int shown) = 0;
};

// What one run of the program asks for every site it starts, over the sites'
// own choices; empty: the site's.
struct TRunChoices {
    std::string UserAgent;
    std::string CAFile;
};

class TDLEngine {
public:
    // A pool of Paralel connections, with the time-out, proxy, SOCKS server
    // and user agent of the host's settings applied once, here.
    explicit TDLEngine(TEngineObserver* observer = nullptr, TEngineHost host = {});
    ~TDLEngine();
    TDLEngine(const TDLEngine&) = delete;
    TDLEngine& operator=(const TDLEngine&) = delete;

    // Raised in the main thread.
    std::function<void(TClientData& job)> OnSiteDone;  // before the job is freed
    std::function<void()> OnAllDownloaded;
    std::function<void(TClientData& job, const TDownloadResult& result)> OnFileDone;
    // Asked when a job lost its connection.
    std::function<TConnectionCheck(const std::string& message)> OnCheckConnection;
    // Builds a finished site's reports (the report writers live above the
    // engine); handed to every job.
    std::function<void(TClientData& job)> OnMakeReports;
    // A job's line for the run's output (TClientData::OnNotice).
    std::function<void(TClientData& job, const std::string& text)> OnJobNotice;
    // Answers the login dialog for jobs that are not automated; none = cannot ask.
    TLoginPrompt* LoginPrompt = nullptr;
    // Read by AddSite.
    TRunChoices RunChoices;

    // Starts a download job for site, its transfers with the user agent and
    // certificate checks of RunChoices, else of the site, else of the
    // program. Errors propagate; nothing is left behind.
    TClientData& AddSite(TSite& site, SiteAction action, bool parseOnly, bool automated);

    void PauseAll();
    void PauseAndParseAll();
    void PauseShown();
    void PauseAndParseShown();

    // How many threads read and rewrite the pages of the jobs as the pages
    // arrive; 0: each page is read in the main thread as it arrives and
    // rewritten by the parse pass after the download. Only before the first
    // job is added: the jobs borrow the threads.
    void SetPageWorkerCount(int count);

    // Resizes the pool, at most 40 connections.
    void SetConnectionCount(int n);
    // The program's connection settings (proxy, SOCKS, time-out), its user
    // agent and connection count, for the transfers from now on.
    void ApplySettings(const TSettings& settings);
    void ReconnectResult(bool failed);

    // Shows the last job whose site has this name; unknown names are ignored.
    void ShowSiteNamed(const std::string& name);
    void SetShownPriority(int priority);

    int JobCount() const { return static_cast<int>(jobs_.size()); }
    TClientData& Job(int i) { return *jobs_.at(static_cast<std::size_t>(i)); }
    TClientData* JobOf(const TSite& site);
    // Files done over this run: finished jobs' list sizes plus running jobs' done counts.
    int TotalFilesDone() const;
    int ParseQueueCount() const { return parseQueue_.Count(); }

    TDownloader& Downloader() { return downloader_; }
    const TEngineHost& Host() const { return host_; }

private:
    void SortJobs();
    void QueueForParse(TClientData& job);
    void SiteFinished(TSite* site, int parseErrorCode);
    void PostSiteFinished(TSite* site);
    void ParseProgress();
    void RefreshConnection(int i);
    void RefreshShown();
    void RefreshCounts();
    void RefreshSiteNames();
    TConnectionRow RowOf(int connection) const;

    TEngineObserver* observer_;
    const TEngineHost host_;
    QObject context_;  // receives the calls posted to the main thread
    TDownloader downloader_;
    // Read and rewrite the jobs' pages; declared before the jobs, whose
    // pipelines use it until they are gone.
    std::unique_ptr<TWorkerPool> pageWorkers_;  // null: none
    std::vector<std::unique_ptr<TClientData>> jobs_;
    TParseQueue parseQueue_;
    std::unique_ptr<TParseThread> parseThread_;
    int finishedFileCount_ = 0;
    TDownloadClient* shownSlot_ = nullptr;
    // What the observer was last told, so that it hears only of changes.
    struct TParseDisplay {
        int Count = -1;
        std::string SiteName;
        int Percent = 0;
        bool operator==(const TParseDisplay&) const = default;
    };
    struct TShownDisplay {
        std::vector<TConnectionRow> Rows;
        std::string BytesReceived, Files, ToDo;
        int Priority = 0;
        bool operator==(const TShownDisplay&) const = default;
    };
    std::vector<TConnectionRow> rows_;
    std::array<std::string, 3> totalsShown_;
    TParseDisplay parseShown_;
    TShownDisplay shownSiteShown_;
    std::vector<std::string> namesShown_;
    int namesShownIndex_ = -2;
};

}  // namespace quillon
