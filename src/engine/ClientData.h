#pragma once

// TClientData: the running download of one site. It prepares the site's file
// list for the run (full download, update or continue), hands the pool's
// connections one address after another (all pages before other files),
// records every transfer result, finds the links of every page that arrives
// and admits them, performs the site's login, reacts to lost connections,
// pauses and aborts, and at the end hands the site to the parse pass and
// writes the file list, link list and cookies. Everything it does is logged
// to the site's "Strip.log".
//
// Main thread only. The site, the pool and the slot are borrowed: the site
// outlives the job, and the slot (created by the pool for this job) is removed
// by the engine only after the job has finished. The job's HTTP credentials
// are handed to transfers addressed to the site's own server only.

#include <QTimer>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/DownloadTypes.h"
#include "engine/EngineHost.h"
#include "engine/KnownAddresses.h"
#include "engine/LinkAdmission.h"
#include "engine/PagePipeline.h"
#include "engine/RobotsGate.h"
#include "engine/SiteLogin.h"
#include "foundation/AppendFiles.h"
#include "html/StripParser.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"

namespace quillon {

class TDownloader;
class TDownloadClient;
class TFileListCheckpoint;
class TWorkerPool;

enum TJobState : std::uint8_t {
    jsDownloading = 0,
    jsComplete = 1,       // download over; the parse pass is queued or running
    jsPausedNoParse = 3,  // quick pause: finished without a parse pass
    jsPausedForParse = 4,
};

// How a run ended; the main window reads it when the site is done.
enum TEndStatus : std::uint8_t {
    esRunning = 0,
    esCompleteWorking = 1,
    esCompleteNotWorking = 2,
    esAbortedAndWorking = 3,
    esAbortedNotWorking = 4,
    esPaused = 5,
    esNotStarted = 8,
    esStreamError = 10,
    esParseError = 11,
    esDisconnected = 12,
    esDisconnectedWhileAborted = 13,
};

// The answers of OnCheckConnection.
enum TConnectionCheck : int {
    ccConnected = 0,
    ccDisconnected = 1,
    ccReconnecting = 2,
    ccReconnected = 3,
};

class TClientData final : public TLoginHost {
public:
    // The guessed "favicon.ico" addresses are fetched whatever the site's
    // limits, so they get one of their own: icons are a few kilobytes.
    static constexpr std::int64_t kFaviconMaxSizeKB = 1024;

    // Stores the run's settings, a copy of the host's taken now; nothing
    // happens until InitialiseDownload. prompt answers the login dialog; null
    // when nobody can be asked. pageWorkers read and rewrite the pages as they
    // arrive (borrowed; they must outlive the job); without them each page is
    // read in the main thread as it arrives and rewritten by the parse pass.
    // The host's clock stamps the logs.
    TClientData(TSite& site, TDownloader& pool, TDownloadClient& slot, SiteAction action,
                bool parseOnly, bool automated, TLoginPrompt* prompt = nullptr,
                TWorkerPool* pageWorkers = nullptr, const TEngineHost& host = {});
    // Deletes the temporary files the job made.
    ~TClientData() override;
    TClientData(const TClientData&) = delete;
    TClientData& operator=(const TClientData&) = delete;

    TSite& Site;
    TDownloadClient& Slot;
    TDiskFileList FileList;
    TLinkList LinkList;
    TFastStripParser Parser;  // discover mode; its links go to AddURL
    TSiteLogin Login;
    // The site's logs stay open while the job lives.
    TKeepAppendFilesOpen LogsOpen{Site.Folder()};

    const SiteAction Action;
    const bool ParseOnly;  // finish without fetching anything
    const bool Automated;  // nobody is present: no dialog may be shown

    TJobState State = jsDownloading;
    TEndStatus EndStatus = esRunning;
    int EndCode = 0;        // why the run did not start (HTTP or internal code) ...
    std::string EndText;    // ... and its text
    bool Finished = false;  // AfterDownload ran; stopping does nothing any more
    int DoneCount = 0;      // entries finished in this run

    // The site's depth limits; no limit is INT_MAX.
    int PrimaryDepth = INT_MAX, ServerDepth = 0, OtherDepth = INT_MAX;
    // Entry last handed out in the page pass and in the other-files pass, and
    // the lowest entry each pass may still have to fetch.
    int HtmlCursor = -1, OtherCursor = -1;
    int HtmlFirstUndone = 0, OtherFirstUndone = 0;
    // Entries the last AddURL produced (for redirects); -1 when none.
    int LastAdded = -1, LastAdded2 = -1;
    bool RootPending = false;       // the site's root comes from the first redirect
    bool FirstFilePending = false;  // no transfer has ended with more than a connection failure
    bool WaitingReconnect = false;  // no transfers start while set
    std::vector<std::string> TempFiles;

    // Events, set by the engine; an unset event is skipped.
    std::function<void(TClientData&)> OnListChanged;  // the file list grew
    std::function<void(TClientData&)> OnFileCounted;  // a result was recorded
    std::function<void(TClientData&)> OnComplete;     // queue the site for the parse pass
    std::function<void(TClientData&)> OnParseDone;    // the job is finished
    // Takes the site out of the parse queue: 0 not queued, 1 being parsed
    // (the parse pass stops and then finishes the site), 2 removed.
    std::function<int(TClientData&)> OnPauseParse;
    // Asked when a transfer could not reach its server; message describes
    // the failure.
    std::function<TConnectionCheck(TClientData&, const std::string& message)> OnCheckConnection;
    // "The site is finished": the engine calls ParseDone and frees the job
    // later, from its event loop, never from inside this call.
    std::function<void(TSite*)> OnSiteFinished;
    // Builds the site's reports at ParseDone; an error is logged.
    std::function<void(TClientData&)> OnMakeReports;
    // A line for the run's output beside the site's log (a server whose
    // robots.txt could not be read).
    std::function<void(TClientData&, const std::string& text)> OnNotice;

    // Logs the run's header, prepares the site and the file list for the
    // action, decides on the login and admits the start addresses.
    void InitialiseDownload();

    // The pages rewritten while the run went on; null without page workers.
    const TRewriteRecord* PageRewrites() const { return pages_ ? &pages_->Rewrites() : nullptr; }

    // Admits an address into the file list; the entry's index (also of an
    // entry already listed), or -1 when it is not admitted. localFolder is the
    // proposed local path: a folder (ending in "/") or a file name.
    int AddURL(const std::string& address, const std::string& postData,
               const std::string& webActionName, std::uint8_t flags, TLinkType linkKind, int parent,
               const std::string& localFolder) override;

    // The pool's next transfer of this slot; false when there is none now.
    // Runs AfterDownload once nothing is left to fetch.
    bool GetNextURL(TURLData& data);
    // Prepares the transfer of a segment of the entry's file and returns the
    // file's stored size (0 or less: unknown, the segment is dropped).
    std::int64_t UnPauseFile(int index, TURLData& data);
    // Records a transfer result.
    void FileDone(const TDownloadResult& result);
    // The transfer on the pool connection reported a redirect to address.
    void LocationChange(const std::string& address, int connection);

    // Stops every transfer and finishes the run as aborted. After a disk
    // error the run is not finished: the remaining files are still fetched.
    void Abort();
    // Stops without a parse pass; during the parse pass, stops that too.
    void QuickPause();
    // Stops downloading and parses what has arrived.
    void PauseAndParse();
    // The outcome of a reconnection the job waited for.
    void ReconnectResult(bool failed);
    // Final steps once the site is finished; parseErrorCode is non-zero when
    // a page could not be rewritten.
    void ParseDone(int parseErrorCode);

    // "<time>: <text>" to the site's "Strip.log". The site's password and the
    // password of any address are replaced by "****".
    void Log(std::string_view text) override;

    // TLoginHost
    TSite& LoginSite() override { return Site; }
    TDialProtection DialProtection() const override { return settings_.DialProtection; }
    TDownloadClient& LoginSlot() override { return Slot; }
    bool IsAutomated() const override { return Automated; }
    void ListChanged() override;
    void AddTempFile(const std::string& file) override { TempFiles.push_back(file); }
    void CookiesFor(TURLData& data) override;
    void SetNotStarted(int code, const std::string& text) override;

private:
    // ClientSetup.cpp
    void WriteLogHeader();
    void InitialiseData();
    void InitialseFileList();
    void AddStartAddresses();
    void AddURLListFile();
    void AddFaviconEntries();
    // One of the favicon entries AddFaviconEntries made (the guessed addresses).
    bool IsFaviconEntry(const PFileData& entry) const;
    // Nothing more is handed out: the run ends at the next poll.
    void SkipAllFiles();
    void LoadFileList();
    // In a shared folder, the files that are not the site's (neither in the
    // file list nor among previousNames) become the list's foreign names.
    void NoteForeignFiles(const std::unordered_set<std::string>& previousNames);
    void StartCheckpoints();
    void PrepareUpdate();
    void PrepareContinue();
    void LinkFound(const std::string& address, const std::string& postData,
                   const std::string& localPath, int level, TLinkType isPage, std::uint8_t kind,
                   const std::string& actionName);

    // ClientData.cpp
    bool Scan(int& cursor, int firstUndone, bool pages, TURLData& data);
    void FillURLData(TURLData& data, int index);
    // The size limit of the site's transfers in kilobytes, 0 for none.
    std::int64_t SiteMaxSizeKB() const;
    // The size limit of a transfer of entry in kilobytes, 0 for none.
    std::int64_t MaxSizeKBFor(const PFileData& entry) const;
    void ApplyCredentials(TURLData& data) const;
    void TakeSlotCredentials();
    void DoneDownload(const TDownloadResult& result);
    // counted: the file was counted in pages or files when the run began.
    void RecordSuccess(PFileData& entry, const TDownloadResult& result, bool counted);
    // With ChangeExtensions the name a file is finally stored under follows
    // its type ("report.v1" served as PDF becomes "report.pdf"). It is settled
    // as the file arrives and made unique among the list's names, so that two
    // files never end under one name; the ".temp" file moves with it. Returns
    // the entry's full local name.
    std::string SettleTypedName(PFileData& entry, const std::string& local);
    // Finds the links of a file that arrived: hands a page to the page
    // workers, or reads it here when it needs this thread (a web action) or
    // there are no workers.
    void FindLinks(PFileData& entry, const std::string& address, const std::string& local);
    TPagePipeline::THost PageHost(const TEngineHost& engineHost);
    void LostConnection(const std::string& message, const std::string& address,
                        const TDownloadResult& result);
    // Whether a first result that shows no answer ends the run as not started.
    bool EndsAsNotStarted(const TDownloadResult& result);
    // What the servers' robots.txt files say of the entry at cursor: false
    // when it is not to be handed out now; data holds a robots.txt transfer
    // when robotsTransfer is set.
    bool PassesRobots(PFileData& entry, TURLData& data, bool& robotsTransfer);
    void RefuseByRobots(PFileData& entry);
    // Admission forgets a listed address in the link list; one refused by
    // robots.txt stays there.
    void KeepRobotsRefusal(int index, const std::string& address);
    TRobotsGate::THost RobotsHost();

    // ClientFinish.cpp
    // Aborts the slot's transfers and writes "Segments.dat".
    void StopTransfers();
    void AbortAfterDisconnect();
    void AfterDownload();
    void DeleteFailedFiles();
    void RenameUnfetchedFiles();
    void PostSiteFinished();

    // The entry's full local name, made safe.
    std::string LocalNameOf(const PFileData& entry) const;
    std::string DataFile(std::string_view name) const;

    TDownloader& pool_;
    const TEngineHost::TClock clock_;
    const TSettings settings_;
    // The site's HTTP credentials and the address whose server may receive them.
    std::string httpUser_, httpPassword_, credentialServer_;
    bool stopping_ = false;  // while StopTransfers aborts the slot's transfers
    // Set when something may have made an entry eligible since the last scan
    // that found nothing; spares the pool's frequent polls a walk of the list.
    bool listDirty_ = true;
    // Saves the file list now and then while the run goes on; stopped before
    // the final save.
    std::unique_ptr<TFileListCheckpoint> checkpoint_;
    // Reads and rewrites the pages as they arrive; the checkpoint's copies
    // ask it which pages still wait for their links to be admitted.
    std::unique_ptr<TPagePipeline> pages_;
    // The look-up prints of the list as the last run left it (an update with
    // page workers): unchanged at the end, the pages kept from that run need
    // no new rewrite.
    std::vector<std::size_t> startPrints_;
    // While a redirect target is admitted: the flags it gets (the start-address
    // and embedded-object flags of the entry that moved); -1 otherwise.
    int redirectFlags_ = -1;
    // The entries of addresses AddURL admitted or found listed.
    TKnownAddresses knownAddresses_;
    // The entries the page pipeline's links were found under.
    TKnownAddresses lookedUp_;
    // With the site's ObeyRobots: the servers' robots.txt rules and crawl
    // delays; the timer wakes the pool when a delay has passed.
    std::unique_ptr<TRobotsGate> robots_;
    QTimer robotsTimer_;
    // Entries refused by robots.txt, which stay refused when found again.
    std::set<int> robotsRefused_;
};

}  // namespace quillon
