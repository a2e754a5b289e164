// The run of a site download: handing out addresses, recording results,
// redirects and lost connections.

#include "engine/ClientData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "engine/Downloading.h"
#include "engine/FileListCheckpoint.h"
#include "engine/PageProcess.h"
#include "engine/SiteLogs.h"
#include "foundation/BeneathFiles.h"
#include "foundation/Escaping.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/QlnUtils.h"
#include "sitemodel/SafePaths.h"
#include "sitemodel/UniqueNames.h"

namespace quillon {
namespace {

// Returns true as soon as status equals one member of statuses; an empty list always gives false.
bool IsOneOf(FileStatus status, std::initializer_list<FileStatus> statuses) {
    for (FileStatus s : statuses)
        if (s == status) return true;
    return false;
}

// Results after which the same file is tried again, up to the Retries setting.
bool IsRetried(FileStatus status) {
    // These statuses also count as waiting (see IsWaiting), so an entry left with one of them and
    // retries not yet -1 is picked up again by Scan. Once DoneDownload sets retries to -1, Scan
    // skips it even with the same status.
    return IsOneOf(status,
                   {FileStatus::TimedOut, FileStatus::CantConnect, FileStatus::SocketError,
                    FileStatus::NetworkError, FileStatus::ConnectError, FileStatus::CreateError});
}

// The system's text when the file cannot take its final name local below
// folder, a symbolic link being there; empty when it can.
std::string FinalNameObstacle(const std::string& folder, const std::string& local) {
    // O_NONBLOCK keeps the open from blocking when the name is a FIFO with no writer; the
    // descriptor is only a probe and is closed at once.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK;
    const TBeneathFolder::TOpened opened = TBeneathFolder(folder).TryOpen(local, kFlags);
    // Something that can be opened is in the name's place: nothing stands in the way.
    if (opened.Fd >= 0) {
        ::close(opened.Fd);
        return {};
    }
    // ENOENT means nothing is there yet, which is the usual case for a new file.
    if (opened.Error == ENOENT) return {};
    // Any other failure, such as a link TBeneathFolder will not follow, becomes the system's text
    // and marks the name as blocked.
    return TBeneathFolder::OpenErrorText(local, kFlags, opened.Error);
}

// Statuses of entries that are still to be fetched.
bool IsWaiting(FileStatus status) {
    // Retries are not looked at here; Scan also skips entries whose retries are -1.
    return status == FileStatus::NewWaiting || status == FileStatus::OldWaiting ||
           IsRetried(status);
}

// Results that do not show the site answering: the run has not really started.
bool ShowsNoAnswer(FileStatus status) {
    // TimedOut is not in the list, so a first file that times out counts as the site having
    // answered and clears FirstFilePending.
    return IsOneOf(status, {FileStatus::Aborted, FileStatus::CantConnect, FileStatus::SocketError,
                            FileStatus::CantResolve, FileStatus::NetworkError,
                            FileStatus::ConnectError, FileStatus::CreateError});
}

// The page pass takes the files saved as ".html" or ".htm", the other pass the rest.
bool IsPageName(const std::string& localName) {
    // The comparison is exact on what ExtractFileExt returns, so any other extension, including a
    // differently cased one it passes through, goes to the other pass.
    const std::string ext = ExtractFileExt(localName);
    return ext == ".html" || ext == ".htm";
}

// The content type without its parameters and surrounding blanks.
std::string BareContentType(std::string_view type) {
    // "text/html; charset=utf-8" becomes "text/html"; without a ';' find gives npos and the whole
    // text is kept before trimming.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    return std::string(type);
}

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

// text with the password of every "scheme://user:password@" replaced.
std::string HideAddressPasswords(std::string text) {
    // Each "://" found starts a scan of the authority up to the first "/", "?", "#", blank or tab;
    // the search then resumes after that "://", so every address in the text is handled.
    std::size_t mark = 0;
    while ((mark = text.find("://", mark)) != std::string::npos) {
        const std::size_t start = mark + 3;
        const std::size_t end = std::min(text.find_first_of("/?# \t", start), text.size());
        // rfind takes the last '@' and find the first ':', so in "ann:p@ss@host" the whole "p@ss"
        // is masked.
        const std::size_t at = text.substr(start, end - start).rfind('@');
        const std::size_t colon = text.substr(start, end - start).find(':');
        if (at != std::string::npos && colon < at)
            text.replace(start + colon + 1, at - colon - 1, "****");
        mark = start;
    }
    return text;
}

// The secret is masked raw and in both of its encoded forms, as it may appear in a query or a
// posted form. An empty secret is left alone.
void HideSecret(std::string& text, const std::string& secret) {
    if (secret.empty()) return;
    for (const std::string& form : {secret, EncodeQueryValue(secret), EncodeFormValue(secret)})
        text = ReplaceString(text, form, "****");
}

}  // namespace

// Wires the parser to this run and creates the page pipeline and the robots gate only when they
// are asked for. Without pageWorkers, FindLinks parses each page on this thread.
TClientData::TClientData(TSite& site, TDownloader& pool, TDownloadClient& slot, SiteAction action,
                         bool parseOnly, bool automated, TLoginPrompt* prompt,
                         TWorkerPool* pageWorkers, const TEngineHost& host)
    : Site(site),
      Slot(slot),
      FileList(site.OldFolder, site.Folder()),
      Login(*this, prompt),
      Action(action),
      ParseOnly(parseOnly),
      Automated(automated),
      pool_(pool),
      clock_(host.Now),
      settings_(host.Settings()) {
    // Every link the parser reports goes through LinkFound, with the sender's proposed local name
    // as the planned name.
    Parser.OnLink = [this](TAbstractStripParser& sender, const std::string& address,
                           const std::string& postData, int level, TLinkType isPage,
                           std::uint8_t kind, const std::string& actionName) {
        LinkFound(address, postData, sender.ProposedLocalName(address), level, isPage, kind,
                  actionName);
    };
    // Every link is reported as not local and its new value is left untouched.
    Parser.OnLocalName = [](TAbstractStripParser&, const std::string&, const std::string&,
                            std::string&, bool& isLocal) { isLocal = false; };
    if (pageWorkers != nullptr)
        pages_ = std::make_unique<TPagePipeline>(*pageWorkers, PageHost(host));
    if (site.ObeyRobots()) {
        robots_ = std::make_unique<TRobotsGate>(RobotsHost());
        robotsTimer_.setSingleShot(true);
        // The single-shot timer only marks the list changed; GetNextURL then scans again once a
        // robots wait has ended.
        QObject::connect(&robotsTimer_, &QTimer::timeout, [this] { ListChanged(); });
    }
}

TRobotsGate::THost TClientData::RobotsHost() {
    TRobotsGate::THost host;
    host.Log = [this](const std::string& line) { Log(line); };
    host.Notice = [this](const std::string& line) {
        if (OnNotice) OnNotice(*this, line);
    };
    // Not in the site's data folder: that may be missing, or be a link
    // that nothing is written through.
    host.TempFile = [this] {
        // Each temporary file is remembered so that the destructor can delete it.
        std::string file = TemporaryFileName("QLN");
        TempFiles.push_back(file);
        return file;
    };
    return host;
}

// Maps the gate's verdict onto the scan. True means fetch the entry. False with robotsTransfer set
// means data already holds the gate's own request, which gets credentials and is handed out in
// place of the entry. False otherwise means skip the entry for now (rvWait) or for good
// (rvRefuse).
bool TClientData::PassesRobots(PFileData& entry, TURLData& data, bool& robotsTransfer) {
    switch (robots_->Check(entry.GetURL(), data)) {
        case rvFetch:
            return true;
        case rvFetchRobots:
            ApplyCredentials(data);
            robotsTransfer = true;
            return false;
        case rvWait:
            return false;
        case rvRefuse:
            RefuseByRobots(entry);
            return false;
    }
    return false;
}

// Retries -1 marks the entry finished, so GetNextURL moves its first-undone indexes past it and
// Scan never offers it again. DoneCount grows here because DoneDownload never sees this entry.
void TClientData::RefuseByRobots(PFileData& entry) {
    entry.SetStatus(FileStatus::FilteredOut);
    entry.SetRetries(-1);
    ++DoneCount;
    LinkList.Enter(entry.GetURL(), rrRobots);
    robotsRefused_.insert(entry.Index());
    Log("Robots: refused " + entry.GetURL());
    if (OnFileCounted) OnFileCounted(*this);
}

// Gives the page pipeline the job's own link admission, name lookup, idle signal and log.
// PostToMain is passed through from the engine host unchanged.
TPagePipeline::THost TClientData::PageHost(const TEngineHost& engineHost) {
    TPagePipeline::THost host;
    host.Admit = [this](const TFoundLink& link) {
        LinkFound(link.Address, link.PostData, link.LocalName, link.Level, link.IsPage, link.Kind,
                  link.ActionName);
    };
    // Returns the local name that LinkLookup settles for the link, falling back to the link's own
    // LocalName; lookedUp_ serves as a cache unless RewriteHttps is on.
    host.PlannedName = [this](const TFoundLink& link) {
        std::string name;
        // The entries kept do not follow a switch of RewriteHttps, which
        // changes the forms of a link; such sites look every link up.
        LinkLookup(
            Site, FileList, link.Address, link.PostData, [&link] { return link.LocalName; }, name,
            true, Site.RewriteHttps() ? nullptr : &lookedUp_);
        return name;
    };
    // The end of the run waits for the last page's links.
    host.Idle = [this] { ListChanged(); };
    host.Log = [this](const std::string& line) { Log(line); };
    host.PostToMain = engineHost.PostToMain;
    return host;
}

// Removes every temporary file handed out through RobotsHost.
TClientData::~TClientData() {
    for (const std::string& file : TempFiles) DeleteFileIfExists(file);
}

// Masks passwords in addresses first, then the site password, the HTTP password taken from the
// login and the password typed at the prompt, before the line reaches the strip log.
void TClientData::Log(std::string_view text) {
    std::string line = HideAddressPasswords(std::string(text));
    HideSecret(line, Site.Password());
    HideSecret(line, httpPassword_);
    HideSecret(line, Login.PromptPassword);
    WriteStripLog(Site.Folder(), line);
}

// A named file in the site's data area, as SiteDataFile places it below the site folder.
std::string TClientData::DataFile(std::string_view name) const {
    return SiteDataFile(Site.Folder(), name);
}

// The entry's local name made into a path below the site folder by SafeLocalName.
std::string TClientData::LocalNameOf(const PFileData& entry) const {
    return SafeLocalName(Site.Folder(), entry.GetLocalName());
}

// GetNextURL scans the list only while listDirty_ is set, so every change that can make an entry
// fetchable has to pass through here or set the flag itself.
void TClientData::ListChanged() {
    listDirty_ = true;
    if (OnListChanged) OnListChanged(*this);
}

// The Cookie header is built for this address, and cookies from the answer go back into the site's
// store. The sink holds a pointer to the site and ignores its first argument.
void TClientData::CookiesFor(TURLData& data) {
    data.CookieHeader = Site.Cookies().CookieHeader(data.Address);
    TSite* site = &Site;
    data.CookieSink = [site](int, const std::string& cookie, const std::string& address) {
        site->Cookies().StoreFromHeader(cookie, address);
    };
}

// Records why the run ended without starting; EndStatus is left as it is.
void TClientData::SetNotStarted(int code, const std::string& text) {
    EndCode = code;
    EndText = text;
}

// The HTTP user and password go only to the server they were given for. Otherwise they are
// cleared, because data is reused from one transfer to the next and could still carry an earlier
// value.
void TClientData::ApplyCredentials(TURLData& data) const {
    if (!httpUser_.empty() && SameHost(data.Address, credentialServer_)) {
        data.UserName = httpUser_;
        data.Password = httpPassword_;
    } else {
        data.UserName.clear();
        data.Password.clear();
    }
}

// The slot's fields are cleared after the move because a moved-from string is left in an
// unspecified state; without that the pool could still send them to every server.
void TClientData::TakeSlotCredentials() {
    // The login hands HTTP-authentication credentials to the slot, which the
    // pool would send to every server; the job keeps them and sends them to
    // the site's own server only.
    if (Slot.UserName.empty() && Slot.Password.empty()) return;
    httpUser_ = std::move(Slot.UserName);
    httpPassword_ = std::move(Slot.Password);
    Slot.UserName.clear();
    Slot.Password.clear();
}

// Hands out the next transfer, or false when there is none now. Login transfers come first. While
// a form answer is outstanding nothing else goes out. Pages are scanned before other files, and
// once every entry is done the run ends through AfterDownload.
bool TClientData::GetNextURL(TURLData& data) {
    if (Finished || WaitingReconnect || stopping_ || Login.State == lsPromptNeeded) return false;
    if (Login.State == lsFetchLoginPage || Login.State == lsPostLoginForm) {
        if (!Login.NextTransfer(data)) return false;
        data.MaxSizeKB = SiteMaxSizeKB();
        ApplyCredentials(data);
        return true;
    }
    if (Login.Outstanding) return false;

    const int size = FileList.Count();
    // Both first-undone indexes stop at the first entry whose retries are not -1, whatever its
    // kind, so either may point at an entry of the other pass; Scan filters by kind.
    while (HtmlFirstUndone < size && FileList.Get(HtmlFirstUndone)->GetRetries() == -1) {
        ++HtmlFirstUndone;
        Log("Count: " + Number(size));
        Log("HTML: " + Number(HtmlFirstUndone));
    }
    while (OtherFirstUndone < size && FileList.Get(OtherFirstUndone)->GetRetries() == -1)
        ++OtherFirstUndone;
    // All entries up to the list's size are done. AfterDownload runs only when no page pipeline
    // exists or it is idle; otherwise the pipeline's Idle calls ListChanged later and this point
    // is reached again.
    if (HtmlFirstUndone >= size && OtherFirstUndone >= size) {
        // Pages still being read may add entries; the last one calls again.
        if (!pages_ || pages_->Idle()) AfterDownload();
        return false;
    }
    // Nothing has changed since the last scan that found nothing, so scanning again would find
    // nothing either.
    if (!listDirty_) return false;
    const bool found = Scan(HtmlCursor, HtmlFirstUndone, true, data) ||
                       Scan(OtherCursor, OtherFirstUndone, false, data);
    if (robots_) {
        // When nothing was found but the gate has a host due later, the timer is set to the
        // remaining time rounded up to whole milliseconds and at least 1. A due time 0.2 ms ahead
        // gives 1 ms, and one already past also gives 1.
        if (const auto due = robots_->NextDue(); due && !found) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                *due - std::chrono::steady_clock::now());
            robotsTimer_.start(static_cast<int>(std::max<std::int64_t>(wait.count(), 1)));
        }
    }
    // Only a scan that found nothing clears the flag; after a hand-out the next call scans again
    // for more.
    if (!found)
        listDirty_ = false;
    else if (Login.State == lsFormQueued && !TRobotsGate::IsRobotsTransfer(data.FileIndex))
        Login.Outstanding = true;  // one transfer until the form's answer is in
    return found;
}

// Looks for the next waiting entry of one pass. cursor keeps the last one handed out between
// calls, and the loop stops when it returns to where it began.
bool TClientData::Scan(int& cursor, int firstUndone, bool pages, TURLData& data) {
    if (State != jsDownloading) return false;
    const int size = FileList.Count();
    if (firstUndone >= size) return false;
    // A cursor behind the undone range is moved to just before it, so the first increment lands on
    // firstUndone.
    if (cursor < firstUndone) cursor = firstUndone - 1;
    const int start = cursor;
    // From the entry after the last one handed out to the end, then from the
    // first undone one: failed entries are tried again after the rest.
    do {
        // With size 10, firstUndone 3 and cursor 7, the scan visits 8, 9, then 3 to 7, with 7
        // last. With cursor 1 it starts at 2, visits 3 to 9, and the wrap returns false because
        // the range has been covered once.
        if (++cursor >= size) {
            cursor = firstUndone;
            if (start < firstUndone) return false;
        }
        TFileDataHandle entry = FileList.Get(cursor);
        const FileStatus status = entry->GetStatus();
        if (!IsWaiting(status) || entry->GetRetries() == -1 ||
            IsPageName(entry->GetLocalName()) != pages)
            continue;
        if (bool robotsTransfer = false; robots_ && !PassesRobots(*entry, data, robotsTransfer)) {
            if (!robotsTransfer) continue;
            // The entry held back by the robots fetch is offered first once the gate allows it.
            --cursor;  // the entry comes first in the next scan
            return true;
        }
        try {
            FillURLData(data, cursor);
        } catch (const std::exception& error) {
            // This entry cannot be fetched; the run goes on without it. A
            // system error is its folder that could not be made (a file or a
            // symbolic link in the way).
            const bool noFolder = dynamic_cast<const EOSError*>(&error) != nullptr;
            entry->SetStatus(noFolder ? FileStatus::CreateError : FileStatus::Failed);
            if (noFolder) entry->SetReasonPhrase(error.what());
            entry->SetRetries(-1);
            ++DoneCount;
            Log(": Fail " + entry->GetURL());
            Log(error.what());
            // FillURLData may have filled part of data before throwing; the reset keeps that from
            // reaching the next entry's request.
            data = TURLData{};
            continue;
        }
        // Downloadingupdate is what DoneDownload later reads to tell that the old file was already
        // counted.
        entry->SetStatus(status == FileStatus::OldWaiting ? FileStatus::Downloadingupdate
                                                          : FileStatus::Downloading);
        entry->SetContinueThisGo(true);
        // Paired with robots_->Ended in FileDone once the entry's result is in.
        if (robots_) robots_->Started(data.Address);
        Log("Downloading: " + Number(cursor) + " " + data.Address);
        Log("Count: " + Number(size) + "  ToDo: " + Number(size - DoneCount));
        return true;
    } while (cursor != start);
    return false;
}

// Fills data for entry index. POST is used when the entry has post data. The answer goes to the
// local name plus ".temp", and the folders for it are made first, which may throw. The referer is
// sent only when its index is in the list. A conditional date is sent only for an OldWaiting
// entry.
void TClientData::FillURLData(TURLData& data, int index) {
    TFileDataHandle entry = FileList.Get(index);
    data.Address = entry->GetURL();
    data.PostData = entry->GetPostData();
    data.Method = data.PostData.empty() ? TRequestMethod::Get : TRequestMethod::Post;
    data.TargetFile = LocalNameOf(*entry) + ".temp";
    data.TargetFolder = Site.Folder();
    // The folders are made below the site folder through TBeneathFolder; Scan turns a system error
    // thrown here into CreateError for the entry.
    TBeneathFolder(Site.Folder())
        .MakeFolders(std::filesystem::path(data.TargetFile).parent_path().string());
    const int referer = entry->GetReferer();
    data.Referer =
        referer >= 0 && referer < FileList.Count() ? FileList.Get(referer)->GetURL() : "";
    data.RangeBegin.clear();
    data.RangeEnd.clear();
    data.IfModifiedDate =
        entry->GetStatus() == FileStatus::OldWaiting ? entry->GetFileDate() : TDateTime(0);
    data.FileTypes = Site.FileTypes();
    data.MaxSizeKB = MaxSizeKBFor(*entry);
    // A negative minimum size is sent as 0.
    data.MinSizeKB = std::max(Site.MinFileSize(), 0);
    data.Tries = entry->GetRetries();
    data.Filters = &Site.Filters();
    data.FileIndex = index;
    CookiesFor(data);
    ApplyCredentials(data);
}

// A site value of 500 gives 500. A value of 0 or below falls back to the program default, and a
// negative default becomes 0, which MaxSizeKBFor treats as no limit.
std::int64_t TClientData::SiteMaxSizeKB() const {
    // A negative limit is switched off; without the site's own, the program's
    // default holds.
    const int own = Site.MaxFileSize();
    return own > 0 ? own : std::max(settings_.DefaultMaxFileSize, 0);
}

std::int64_t TClientData::MaxSizeKBFor(const PFileData& entry) const {
    std::int64_t limit = SiteMaxSizeKB();
    // A favicon gets at most kFaviconMaxSizeKB: with no limit (0) or a larger one it is lowered,
    // while a smaller site limit stays.
    if (IsFaviconEntry(entry) && (limit == 0 || limit > kFaviconMaxSizeKB))
        limit = kFaviconMaxSizeKB;
    return limit;
}

// Prepares data to resume entry index. It returns the entry's recorded file size, or 0 when it
// refuses (parse only, not downloading, index out of range, login ending the run) or when filling
// fails.
std::int64_t TClientData::UnPauseFile(int index, TURLData& data) {
    if (ParseOnly || State != jsDownloading || index < 0 || index >= FileList.Count() ||
        Login.EndsRun())
        return 0;
    try {
        FillURLData(data, index);
        TFileDataHandle entry = FileList.Get(index);
        entry->SetStatus(entry->GetStatus() == FileStatus::OldWaiting
                             ? FileStatus::Downloadingupdate
                             : FileStatus::Downloading);
        entry->SetContinueThisGo(true);
        return entry->GetFileSize();
    } catch (const std::exception& error) {
        Log("Error resuming " + Number(index) + ": " + error.what());
        return 0;
    }
}

// Routes one transfer result. Login transfers go to the login, robots transfers to the gate, and
// every other result to DoneDownload unless it shows the run never started. The list is marked
// changed first, since any result can free or add work.
void TClientData::FileDone(const TDownloadResult& result) {
    listDirty_ = true;
    if (Login.State == lsFetchLoginPage || Login.State == lsPostLoginForm) {
        Login.Result(result);
        TakeSlotCredentials();
        if (Login.EndsRun()) SkipAllFiles();
        return;
    }
    // Once the download is over the parse pass owns the file list.
    if (State == jsComplete) return;
    if (robots_ && TRobotsGate::IsRobotsTransfer(result.FileIndex)) {
        // A server that cannot be reached at all ends the run as any first
        // file would; aborted transfers leave nothing to learn.
        if (EndsAsNotStarted(result) || stopping_ || Finished) return;
        robots_->Result(result);
        return;
    }
    if (robots_ && result.FileIndex >= 0 && result.FileIndex < FileList.Count())
        robots_->Ended(FileList.Get(result.FileIndex)->GetURL());
    Login.Outstanding = false;
    // A login that is not ending the run is done once any ordinary result arrives.
    if (!Login.EndsRun()) Login.State = lsNoLogin;
    if (EndsAsNotStarted(result)) return;
    DoneDownload(result);
}

// Only the results before the first one that shows the site answering are looked at. A first
// Success clears FirstFilePending for good and returns false. A first CantResolve keeps it, aborts
// the run once with esNotStarted and its code and reason, and returns true, so the result is not
// recorded as a file.
bool TClientData::EndsAsNotStarted(const TDownloadResult& result) {
    if (!FirstFilePending) return false;
    FirstFilePending = ShowsNoAnswer(result.Status);
    if (!FirstFilePending) return false;
    // Transfers aborted by this end report here too: the first reason stays.
    if (EndStatus == esRunning && !Finished && !stopping_) {
        const std::string& reason =
            result.ReasonPhrase.empty() ? result.SocketErrorText : result.ReasonPhrase;
        Log("EndStatus = NotStarted: " + Number(result.StatusCode) + "  " + reason);
        Abort();
        EndStatus = esNotStarted;
        EndCode = result.StatusCode;
        EndText = reason;
    }
    return true;
}

// Records the result of entry result.FileIndex: status, retries, counts and links, and the logging
// or stop the status calls for. OnFileCounted fires at the end.
void TClientData::DoneDownload(const TDownloadResult& result) {
    const int index = result.FileIndex;
    if (index < 0 || index >= FileList.Count()) {
        Log("***HTTP.FFileNo too large/too small");
        return;
    }
    TFileDataHandle entry = FileList.Get(index);
    const std::string address = entry->GetURL();
    Log("Done: " + Number(index) + " " + address + " " +
        std::string(FileStatusName(result.Status)));
    // An update's old file was counted when the run began.
    const bool counted = entry->GetStatus() == FileStatus::Downloadingupdate;
    entry->SetStatus(result.Status);

    // A file gets at most Retries attempts.
    const int tries = entry->GetRetries();
    // With Retries 3, tries 0 becomes 1 and 1 becomes 2. At 2 (above 3 − 2) the entry is finished,
    // which makes three attempts in all.
    if (IsRetried(result.Status) && tries >= 0 && tries <= settings_.Retries - 2) {
        entry->SetRetries(tries + 1);
    } else {
        // An entry already at -1 was counted before and is not counted twice.
        if (tries != -1) ++DoneCount;
        entry->SetRetries(-1);
    }

    const std::string lastError = "LastError: " + Number(result.SocketErrorCode);
    switch (result.Status) {
        case FileStatus::Success:
            RecordSuccess(*entry, result, counted);
            break;
        case FileStatus::Failed:
            entry->SetStatusCode(result.StatusCode);
            entry->SetReasonPhrase(result.ReasonPhrase);
            Log(": Fail " + address);
            Log(Number(result.StatusCode) + ": " + result.ReasonPhrase);
            Log(lastError + " " + result.SocketErrorText);
            break;
        case FileStatus::TooLarge:
            LinkList.Enter(address, rrTooLarge);
            break;
        case FileStatus::TooSmall:
            LinkList.Enter(address, rrTooSmall);
            break;
        case FileStatus::TooOld:
            LinkList.Enter(address, rrTooOld);
            break;
        case FileStatus::WrongType:
            LinkList.Enter(address, rrWrongType);
            break;
        case FileStatus::FilteredOut:
            LinkList.Enter(address, rrFiltered);
            break;
        case FileStatus::Aborted:
            Log("Aborted: " + address);
            break;
        case FileStatus::TimedOut:
            Log(": Timed out: " + address);
            Log(lastError);
            break;
        case FileStatus::StreamError:
            // A stream error ends the run's transfers and fixes EndStatus.
            EndStatus = esStreamError;
            Log("***Stream Error");
            Log("EndStatus = StreamError");
            StopTransfers();
            break;
        case FileStatus::CantConnect:
            LostConnection("Cant connect(" + Number(result.StatusCode) + "," + result.ReasonPhrase +
                               "): " + address,
                           address, result);
            break;
        case FileStatus::SocketError:
            LostConnection("Socket Error (" + result.SocketErrorText + "): " + address, address,
                           result);
            break;
        case FileStatus::CantResolve:
            LostConnection("Can't Resolve (" + result.SocketErrorText + ") " + address, address,
                           result);
            break;
        case FileStatus::NetworkError:
        case FileStatus::ConnectError:
        case FileStatus::CreateError: {
            const char* kind = result.Status == FileStatus::NetworkError   ? ": Network Error ("
                               : result.Status == FileStatus::ConnectError ? ": Connect Error ("
                                                                           : ": Create Error (";
            // Without a system error the transfer's own reason says what went
            // wrong; a file that could not be created keeps the system's text.
            const std::string& why =
                result.SocketErrorText.empty() ? result.ReasonPhrase : result.SocketErrorText;
            if (result.Status == FileStatus::CreateError) entry->SetReasonPhrase(why);
            Log(kind + why + "): " + address);
            Log(lastError);
            break;
        }
        default:
            // LocationChange among them: LocationChange has dealt with the new address.
            Log("*****: HTTP status is unknown (DoneDownload)");
            Log(lastError);
            break;
    }
    if (OnFileCounted) OnFileCounted(*this);
}

// Moves a fetched file's entry to success. The content type is set first, since SettleTypedName
// may choose a name from it. If the final name is blocked, the entry becomes CreateError, its temp
// file is deleted, and neither counts nor links are taken. Otherwise the address and name go to
// Recover.log, sizes and codes are stored, the page's links are sought, and the site's counts are
// raised.
void TClientData::RecordSuccess(PFileData& entry, const TDownloadResult& result, bool counted) {
    const int index = entry.Index();
    const std::string address = entry.GetURL();
    const std::string type = BareContentType(result.ContentType);
    entry.SetFileType(type);
    const std::string local = SettleTypedName(entry, LocalNameOf(entry));
    if (const std::string obstacle = FinalNameObstacle(Site.Folder(), local); !obstacle.empty()) {
        // Never reported as a success: the file could not be put in place.
        entry.SetStatus(FileStatus::CreateError);
        entry.SetReasonPhrase(obstacle);
        Log(": Create Error (" + obstacle + "): " + address);
        TBeneathFolder(Site.Folder()).Delete(local + ".temp");
        return;
    }
    const std::string recover = DataFile("Recover.log");
    AppendTextLine(Site.Folder(), recover, address);
    AppendTextLine(Site.Folder(), recover, local);

    entry.SetFileDate(result.LastModified);
    // The stored bytes, which differ from the length sent for a compressed answer.
    const std::int64_t stored = FileSizeOf(local + ".temp");
    // FileSizeOf returns a negative value when the temp file's size is not available; the length
    // from the answer is used then.
    entry.SetFileSize(stored >= 0 ? stored : result.ContentLength);
    entry.SetStatusCode(result.StatusCode);
    entry.SetReasonPhrase(result.ReasonPhrase);
    // The first success decides the remote root when none is set, taking the directory of its
    // address without the query.
    if (Site.RemoteRoot().empty()) Site.SetRemoteRoot(DirectoryOfAddress(StripQuery(address)));
    entry.SetFilePresent(true);
    entry.SetNewFile(true);
    RootPending = false;

    FindLinks(entry, address, local);

    // Entries after the old run's last index are new; the rest were known and are counted as
    // changed.
    const bool isNew = index > Site.OldLastFile();
    // Only a content type of "text/html" counts as a page, whatever the file's extension.
    if (SameText(type, "text/html")) {
        if (!counted) Site.SetPages(Site.Pages() + 1);
        if (isNew)
            Site.SetNewPages(Site.NewPages() + 1);
        else
            Site.SetChangedPages(Site.ChangedPages() + 1);
    } else {
        if (!counted) Site.SetFiles(Site.Files() + 1);
        if (isNew)
            Site.SetNewFiles(Site.NewFiles() + 1);
        else
            Site.SetChangedFiles(Site.ChangedFiles() + 1);
    }
}

// Seeks links in a fetched file. Entries run by a known web action, or any entry when there is no
// page pipeline, are processed on this thread by PageProcess. Other pages are queued to the
// pipeline with a copy of the parser's settings. An error is logged, and the entry keeps its
// success.
void TClientData::FindLinks(PFileData& entry, const std::string& address,
                            const std::string& local) {
    const int index = entry.Index();
    try {
        // The root may have been settled since the last page.
        PointParserAtSite(Parser, Site, settings_.DialProtection);
        const bool webAction =
            !entry.GetDLActionName().empty() && Site.WebActions().Find(entry.GetDLActionName());
        if (!pages_ || webAction) {
            PageProcess(Site, FileList, Parser, pmDiscover, index, address, local);
            return;
        }
        const std::string name = FinalLocalName(Site, entry);
        const std::string source = local + ".temp";
        // A file that ReadsFile declines for discovery is not queued at all.
        if (!ReadsFile(Site, entry, pmDiscover, source, name)) return;
        TPageWork page;
        page.Index = index;
        page.Address = address;
        page.LocalName = local;
        page.Source = source;
        page.Name = name;
        page.Kind = FileKindOf(name);
        page.Rewrite = IsParsed(Site, entry, name, pmRewrite);
        page.Site = Parser;
        pages_->Submit(std::move(page));
    } catch (const std::exception& error) {
        Log("Error finding links: " + std::string(error.what()) + " on " + local);
    }
}

// Gives the entry a name matching its content type when the site changes extensions. The typed
// name is made unique against the list, its temp file is renamed, and the entry is indexed again
// under the new name. Flags read before are put back whenever the old name is kept.
std::string TClientData::SettleTypedName(PFileData& entry, const std::string& local) {
    if (!Site.ChangeExtensions()) return local;
    const std::uint8_t flags = entry.GetFlags();
    const std::string typed = FileNameForEntry(&entry, Site.Folder());
    if (typed == local) {
        entry.SetFlags(flags);
        return local;
    }
    const std::string unique = UniqueLocalName(FileList, typed);
    try {
        // A failed rename keeps the old name, so the entry still matches its temp file on disk.
        TBeneathFolder(Site.Folder()).Rename(local + ".temp", unique + ".temp");
    } catch (const EOSError& error) {
        Log(std::string("Cannot rename: ") + error.what());
        entry.SetFlags(flags);
        return local;
    }
    entry.SetLocalName(unique);
    FileList.IndexEntry(entry);
    return unique;
}

// Asks the host how the connection stands after a failure. Without a handler the failure is only
// logged. Disconnected aborts a running run that is not stopping. Reconnecting sets
// WaitingReconnect, which stops GetNextURL from handing out anything.
void TClientData::LostConnection(const std::string& message, const std::string& address,
                                 const TDownloadResult& result) {
    const std::string lastError = "LastError: " + Number(result.SocketErrorCode);
    if (!OnCheckConnection) {
        Log(message);
        Log(lastError);
        return;
    }
    switch (OnCheckConnection(*this, message)) {
        case ccConnected:
            Log("CheckConnection: " + message);
            Log(lastError);
            break;
        case ccDisconnected:
            Log("Disconnected: Aborting");
            if (EndStatus == esRunning && !stopping_) AbortAfterDisconnect();
            break;
        case ccReconnecting:
            WaitingReconnect = true;
            Log("Waiting for reconnection attempt: " + address);
            break;
        case ccReconnected:
            Log("Connection has been reestablished: " + address);
            break;
        default:
            break;
    }
}

// Follows a redirect for the transfer on connection. Robots and login-page transfers go to their
// own handlers. For an ordinary entry the target is admitted as a link found on it, and the
// entries added for it are recorded on the one that moved.
void TClientData::LocationChange(const std::string& address, int connection) {
    if (const int transfer = pool_.ThreadInfo(connection).FileIndex;
        robots_ && TRobotsGate::IsRobotsTransfer(transfer)) {
        robots_->Redirected(transfer, address);
        return;
    }
    if (Login.State == lsFetchLoginPage) {
        Login.Redirected(address);
        return;
    }
    // Redirects to other schemes are not followed.
    const std::string scheme = LowerCase(address.substr(0, address.find(':')));
    if ((scheme != "http" && scheme != "https") || State == jsComplete) return;
    const int index = pool_.ThreadInfo(connection).FileIndex;
    if (index < 0 || index >= FileList.Count()) return;

    // LinkFound is expected to set these while ProcessURL runs; starting from -1 means an entry
    // records -1 when its target added no entry.
    LastAdded = LastAdded2 = -1;
    // When no success has set the root yet, the redirect target's scheme and host become it.
    if (RootPending) {
        const AddressParts parts = SplitAddressParts(CanonicalAddress(address));
        Site.SetRemoteRoot(parts.scheme + "://" + parts.host + "/");
        RootPending = false;
    }
    TFileDataHandle entry = FileList.Get(index);
    const std::uint8_t flags = entry->GetFlags();
    PointParserAtSite(Parser, Site, settings_.DialProtection);
    // The moved entry's index is given to the parser as Level, so the target is admitted at the
    // same place in the chain as the entry it replaces.
    Parser.Level = index;
    Parser.PageAddress = entry->GetURL();
    Parser.BaseAddress.clear();
    // The target takes the place of the entry that moved: a page stays a page
    // to be parsed, an embedded object stays one.
    redirectFlags_ = flags & (ffStartAddress | ffEmbedded);
    try {
        std::string newValue;
        bool isLocal = false;
        Parser.ProcessURL(address, entry->GetDLActionName(), ltEmbedded, flags & ffStartAddress,
                          newValue, isLocal);
    } catch (const std::exception& error) {
        Log("Error following redirect to " + address + ": " + error.what());
    }
    // Reset so that links admitted later do not inherit the redirect's flags.
    redirectFlags_ = -1;
    entry->SetRedirectsTo(LastAdded);
    entry->SetRedirectsTo2(LastAdded2);
    listDirty_ = true;
}

}  // namespace quillon
