// The start of a site download: the log header, the site and file-list
// preparation for the run's action, the start addresses and favicon entries,
// and AddURL, through which every address enters the file list.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "engine/ClientData.h"
#include "engine/Downloading.h"
#include "engine/FailedFiles.h"
#include "engine/FileListCheckpoint.h"
#include "engine/PageProcess.h"
#include "foundation/BeneathFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpDate.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/QlnUtils.h"
#include "sitemodel/SafePaths.h"

namespace quillon {
namespace {

// The site's root as its first address names it: the folder of a file, the
// address of a folder, and for an address that may be either the folder it
// is in (a redirect may still settle it).
std::string RootOfFirstAddress(const std::string& address) {
    switch (AddressKindOf(address)) {
        case akFile:
            return DirectoryOfAddress(StripQuery(address));
        case akDirectory:
            return address.ends_with('/') ? address : address + '/';
        case akAmbiguous:
            break;
    }
    return DirectoryOfAddress(address);
}

// The files in a site's shared folder that are not the site's: neither an
// entry of files nor one of previous (the names of the list a full download
// replaced). The site's data subfolder is passed over.
std::unordered_set<std::string> ForeignNames(const std::string& folder, const TFileList& files,
                                             const std::unordered_set<std::string>& previous) {
    namespace fs = std::filesystem;
    std::unordered_set<std::string> names;
    const std::string dataFolder = folder + std::string(kSiteDataSubfolder);
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                          error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const std::string name = walk->path().string();
        if (walk->is_directory(error) && !walk->is_symlink(error)) {
            if (name + "/" == dataFolder) walk.disable_recursion_pending();
            continue;
        }
        if (files.IndexOfLocalName(name) < 0 && previous.count(name) == 0) names.insert(name);
    }
    return names;
}

std::string WithScheme(std::string address) {
    if (address.find("://") == std::string::npos) address.insert(0, "http://");
    return address;
}

bool EndsWithSeparator(std::string_view path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// A status that a stopped run left behind: the file is fetched again.
bool WasInterrupted(FileStatus status) {
    return status == FileStatus::Downloading || status == FileStatus::Aborted ||
           status == FileStatus::StreamError || status == FileStatus::Downloadingupdate;
}

// A status that needs no further attempt.
bool IsSettled(FileStatus status) {
    return status == FileStatus::Success || status == FileStatus::TooLarge ||
           status == FileStatus::TooOld || status == FileStatus::WrongType ||
           status == FileStatus::FilteredOut;
}

}  // namespace

void TClientData::InitialiseDownload() {
    Log("InitialiseDownload");
    FirstFilePending = true;
    ForceDirectories(Site.Folder());
    Slot.OnUnPauseFile = [this](TDownloadClient&, int index, TURLData& data) {
        return UnPauseFile(index, data);
    };
    WriteLogHeader();
    InitialiseData();
    InitialseFileList();
    if (ParseOnly || Login.EndsRun())
        SkipAllFiles();
    else
        StartCheckpoints();
    listDirty_ = true;
}

void TClientData::SkipAllFiles() {
    // The next poll of the pool finds the run over.
    HtmlCursor = OtherCursor = HtmlFirstUndone = OtherFirstUndone = FileList.Count();
    listDirty_ = true;
}

void TClientData::StartCheckpoints() {
    checkpoint_ = std::make_unique<TFileListCheckpoint>(
        FileList, DataFile("FileList.cfg"),
        [this] {
            // A page whose links come in counts as progress too: the copy
            // taken before showed it as not fetched.
            const int undiscovered = pages_ ? static_cast<int>(pages_->Undiscovered().size()) : 0;
            return FileList.Count() + DoneCount - undiscovered;
        },
        [this](const std::string& message) { Log("Error writing file list: " + message); });
    if (pages_) {
        // A page whose links are still being found counts as not fetched:
        // a run killed now fetches it again rather than lose its links.
        checkpoint_->Adjust = [this](TFileListSnapshot& copy) {
            for (const int index : pages_->Undiscovered()) {
                if (index < 0 || static_cast<std::size_t>(index) >= copy.Records.size()) continue;
                TFileData& record = copy.Records[static_cast<std::size_t>(index)];
                record.Status = FileStatus::Downloading;
                record.Retries = 0;
            }
        };
    }
    // From the start: a run killed before its first files arrive is
    // continued from its start addresses, not from an older list.
    checkpoint_->Take();
}

void TClientData::WriteLogHeader() {
    const TBeneathFolder folder(Site.Folder());
    if (Action != saContinueStrip && Action != saContinueUpdate)
        folder.Delete(DataFile("Strip.log"));
    if (Site.PausedState() != psDownloadingNoParse) folder.Delete(DataFile("Recover.log"));

    const TDateTime now = clock_();
    Log(std::string(43, '*') + ShortDateText(now) + " " + LongTimeText(now));
    Log("Version: " QUILLON_VERSION);
    Log("Name=" + Site.Name());
    Log("URL=" + Site.FirstStartAddress());
    Log("Folder=" + Site.Folder());
    Log("");
    Log("Action=" + std::string(SiteActionLogName(Action)));
    Log("FileTypes=");
    for (int group = 0; group < kFileTypeGroupCount; ++group) {
        const auto g = static_cast<FileTypeGroup>(group);
        if ((Site.FileTypes() & FileTypeBit(g)) != 0) Log(std::string(FileTypeGroupWord(g)) + ", ");
    }
    Log("");
    Log("MaxFileSize=" + std::to_string(Site.MaxFileSize()));
    if (Site.PrimaryOnlySubs()) Log("PrimaryOnlySubs=True");
    Log("PrimaryDepth=" + std::to_string(Site.PrimaryDepth()));
    Log("SertverDepth=" + std::to_string(Site.ServerDepth()));
    Log("OtherDepth=" + std::to_string(Site.OtherDepth()));
    Log("RootFile=" + Site.RootFile());
    if (!Site.Filters().Items().empty()) Log("Using filters");
    if (Site.Insecure()) Log("Certificate checks are off for this site");
}

void TClientData::InitialiseData() {
    Log("InitialiseData");
    Site.SetRemoteRoot("");
    RootPending = false;
    Site.SetPausedState(psNotPaused);
    Finished = false;
    DoneCount = 0;

    PrimaryDepth = Site.PrimaryDepth() < 0 ? INT_MAX : Site.PrimaryDepth();
    ServerDepth = Site.ServerDepth() < 0 ? 0 : Site.ServerDepth();
    OtherDepth = Site.OtherDepth() < 0 ? INT_MAX : Site.OtherDepth();

    // Kept by the job rather than the slot: the pool would send a slot's
    // credentials to every server.
    httpUser_ = Site.UserName();
    httpPassword_ = Site.Password();
    PointParserAtSite(Parser, Site, settings_.DialProtection);
    credentialServer_ = Parser.RootAddress;

    if (Action == saStrip || Action == saUpdate) Site.SetNextToParse(0);
    if (!Site.Cookies().FileName().empty()) {
        try {
            Site.Cookies().Load(Site.Cookies().FileName());
        } catch (const std::exception&) {
            // The reader's text may quote the file, so it stays out of the log.
            Log("Error reading cookie file");
        }
    }
    Login.Decide();
}

void TClientData::InitialseFileList() {
    Log("InitialseFileList");
    knownAddresses_.Clear();
    const std::string segmentFile = DataFile("Segments.dat");
    const std::string checksFile = DataFile("SegmentChecks.dat");
    std::string message;
    std::unordered_set<std::string> previousNames;
    switch (Action) {
        case saStrip:
            Log("Strip");
            if (Site.SharedFolder() && (IsRegularFile(DataFile("FileList.dat")) ||
                                        IsRegularFile(DataFile("FileList.cfg")))) {
                // The files of the run this one replaces are the site's own.
                LoadFileList();
                for (int i = 0; i < FileList.Count(); ++i)
                    previousNames.insert(FileList.Get(i)->GetLocalName());
            }
            FileList.Clear();
            NoteForeignFiles(previousNames);
            AddStartAddresses();
            AddFaviconEntries();
            message = "Downloading";
            Site.SetOldLastFile(-1);
            Site.SetFiles(1);
            Site.SetNewFiles(1);
            Site.SetChangedFiles(0);
            Site.SetPages(0);
            Site.SetNewPages(0);
            Site.SetChangedPages(0);
            break;
        case saUpdate:
            PrepareUpdate();
            message = "Updating";
            break;
        case saContinueStrip:
        case saContinueUpdate:
            PrepareContinue();
            Log("Reading fle segments");
            try {
                Slot.ReadSegments(segmentFile);
            } catch (const std::exception&) {
                Log("Error reading segments file");
            }
            try {
                Slot.ReadSegmentChecks(checksFile);
            } catch (const std::exception& error) {
                Log(error.what());
            }
            message = Action == saContinueStrip ? "Continuing to download" : "Continuing to update";
            Log("Finished updating file information");
            break;
        default:
            Log("**************Unknown SiteAction: FormCreate***********");
            break;
    }
    // The root was cleared for this run, and a list read from disk does not
    // name it again; left to the first file that arrives, an update whose
    // pages are unchanged would root the site in the folder of some image.
    if (Site.RemoteRoot().empty() && FileList.Count() > 0)
        Site.SetRemoteRoot(RootOfFirstAddress(FileList.Get(0)->GetURL()));
    TBeneathFolder(Site.Folder()).Delete(segmentFile);
    TBeneathFolder(Site.Folder()).Delete(checksFile);
    Log("Initialise message: " + message);
}

void TClientData::LoadFileList() {
    const std::string listFile = DataFile("FileList.cfg");
    try {
        FileList.Load(listFile, nullptr);
    } catch (const std::exception& error) {
        Log("Error reading file list: " + std::string(error.what()));
    }
}

void TClientData::NoteForeignFiles(const std::unordered_set<std::string>& previousNames) {
    if (Site.SharedFolder())
        FileList.SetForeignNames(ForeignNames(Site.Folder(), FileList, previousNames));
}

void TClientData::PrepareUpdate() {
    Log("Update");
    LoadFileList();
    NoteForeignFiles({});
    if (pages_) startPrints_ = LookupPrints(FileList);
    Site.SetFiles(0);
    Site.SetPages(0);
    AddStartAddresses();
    int files = 0, pages = 0;
    for (int i = 0; i < FileList.Count(); ++i) {
        TFileDataHandle entry = FileList.Get(i);
        const bool page = SameText(entry->GetFileType(), "text/html");
        const bool present = FileSizeOf(LocalNameOf(*entry)) >= 0;
        if (present) ++(page ? pages : files);
        entry->SetNewFile(false);
        // A transfer that a stopped run left unfinished never delivered its
        // file: the entry is as new.
        if (!present && WasInterrupted(entry->GetStatus()))
            entry->SetStatus(FileStatus::NewWaiting);
        if (Site.QuickUpdate() && !page && entry->GetStatus() != FileStatus::NewWaiting) {
            // Done for this run. Its retry count marks it so, whatever state an
            // earlier run left it in, or the run would wait for it for ever.
            entry->SetRetries(-1);
            ++DoneCount;
            continue;
        }
        entry->SetStatus(present ? FileStatus::OldWaiting : FileStatus::NewWaiting);
        entry->SetRetries(0);
    }
    Site.SetFiles(files);
    Site.SetPages(pages);
    AddFaviconEntries();
    Site.SetOldLastFile(FileList.Count() - 1);
    Site.SetNewFiles(0);
    Site.SetChangedFiles(0);
    Site.SetNewPages(0);
    Site.SetChangedPages(0);
    if (FileList.Count() == 0) Log("***FileList has no entries");
}

void TClientData::PrepareContinue() {
    Log("Continue");
    Log("Reading file list");
    LoadFileList();
    NoteForeignFiles({});
    Log("Marking files");
    for (int i = 0; i < FileList.Count(); ++i) {
        TFileDataHandle entry = FileList.Get(i);
        const FileStatus status = entry->GetStatus();
        if (WasInterrupted(status)) {
            entry->SetStatus(status == FileStatus::Downloadingupdate ? FileStatus::OldWaiting
                                                                     : FileStatus::NewWaiting);
            entry->SetRetries(0);
            Log("Was Aborted: " + entry->GetURL());
        }
        if (IsSettled(entry->GetStatus()) || entry->GetRetries() == -1) {
            // Done also for the hand-out: a list rebuilt from disk (a repair
            // or an import) leaves settled entries with a retry count of 0,
            // which would keep the run waiting for them for ever.
            entry->SetRetries(-1);
            ++DoneCount;
        }
        if (i > 0 && i % 1000 == 0) Log(std::to_string(i));
    }
    if (FileList.Count() == 0) {
        Log("***FileList has no entries");
        // A run that ended before its list was first saved left nothing to
        // resume: this one starts from the start addresses.
        AddStartAddresses();
        AddFaviconEntries();
    }
}

void TClientData::AddStartAddresses() {
    if (Site.SiteType() == stMultiPages && !Site.MultiPagesFile().empty()) {
        AddURLListFile();
        return;
    }
    const TStartURLList& starts = Site.StartURLs();
    for (int i = 0; i < starts.Count(); ++i) {
        const TStartURL& start = starts.Item(i);
        if (start.Url().empty()) continue;
        const std::string address = WithScheme(start.Url());
        if (!start.WebActionName().empty()) {
            if (TFileDataHandle entry = Find(FileList, address, start.PostData()))
                entry->SetDLActionName(start.WebActionName());
        }
        const TWebAction* action = start.WebAction();
        const std::uint8_t flags =
            action != nullptr && action->NotARootFile ? ffNone : ffStartAddress;
        AddURL(address, start.PostData(), start.WebActionName(), flags, ltEmbedded, kNoParent,
               Site.Folder());
    }
}

void TClientData::AddURLListFile() {
    const std::string& file = Site.MultiPagesFile();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log("Error reading URL list file: " + file);
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty()) continue;
        AddURL(WithScheme(line), "", "", ffStartAddress, ltEmbedded, kNoParent, Site.Folder());
    }
    if (in.bad()) Log("Error reading URL list file: " + file);
}

void TClientData::AddFaviconEntries() {
    if (Site.FirstStartAddress().empty()) return;
    const AddressSplit split = SplitAddress(WithScheme(Site.FirstStartAddress()));
    std::string path = split.directory + split.name;
    while (EndsWithSeparator(path)) path.pop_back();
    // favicon01 .. favicon99: the names ParseDone looks for.
    for (int i = 1; i <= 99; ++i) {
        const std::string address = split.scheme + "://" + split.host + path + "/favicon.ico";
        char number[4];
        std::snprintf(number, sizeof number, "%02d", i);
        const std::string local =
            SafeLocalName(Site.Folder(), DataFile("favicon" + std::string(number) + ".ico"));
        if (FileList.IndexOf(address, "") < 0)
            AddFile(FileList, address, "", ffNameFixed, "", 0, 0, 0, 0, local);
        if (path.empty()) break;
        const std::size_t cut = path.find_last_of("/\\");
        path.resize(cut == std::string::npos ? 0 : cut);
    }
}

bool TClientData::IsFaviconEntry(const PFileData& entry) const {
    return IsFaviconFile(Site.Folder(), LocalNameOf(entry));
}

int TClientData::AddURL(const std::string& address, const std::string& postData,
                        const std::string& webActionName, std::uint8_t flags, TLinkType linkKind,
                        int parent, const std::string& localFolder) {
    // The rewrite of https to http logs every address it rewrites, so those
    // take the whole way each time.
    const bool rememberable = !Site.RewriteHttps();
    if (rememberable) {
        if (const TKnownAddress* known =
                knownAddresses_.Find(address, postData, FileList.Count(), Site.IgnoreQuery())) {
            // What admitting a listed address does.
            LinkList.RemoveKey(known->LinkKey);
            KeepRobotsRefusal(known->Index, known->LinkKey);
            LastAdded = known->Index;
            LastAdded2 = -1;
            return known->Index;
        }
    }
    try {
        // Canonical before the root is taken from it: admission compares
        // canonical addresses with the root.
        std::string url = CanonicalAddress(address);
        // A form's data (a login's password among it) is never moved off https.
        if (Site.RewriteHttps() && postData.empty() && StartsText("https://", url)) {
            Log("https from " + url);
            url.replace(0, 8, "http://");
            Log("https to " + url);
        }
        const bool wasEmpty = FileList.Count() == 0;
        const AddressKind kind = AddressKindOf(url);
        const std::string root = wasEmpty ? RootOfFirstAddress(url) : std::string();
        std::string local = AdmissionLocalName(url, localFolder);
        // "file:x.html" has no host for its path to follow.
        if (kind == akDirectory && !url.ends_with('/') && url.find("://") != std::string::npos)
            url += '/';

        TAdmissionRequest request;
        request.Address = url;
        request.PostData = postData;
        request.WebActionName = webActionName;
        request.Flags = flags;
        request.LinkKind = linkKind;
        request.ParentIndex = parent;
        request.LocalName = local;
        request.PrimaryDepth = PrimaryDepth;
        request.ServerDepth = ServerDepth;
        request.OtherDepth = OtherDepth;
        TAdmission admission = AdmitLink(Site, FileList, LinkList, std::move(request));

        const bool added = admission.Reject == 0 && admission.Index >= 0;
        KeepRobotsRefusal(admission.Index, admission.Address);
        if (rememberable && (added || admission.Reject == rrAlreadyListed)) {
            knownAddresses_.Remember(address, postData,
                                     {admission.Index, TLinkList::KeyOf(admission.Address)},
                                     FileList.Count(), Site.IgnoreQuery());
        }
        // The first address names the site's root; an ambiguous one may
        // still turn out to be a folder when it redirects.
        if (wasEmpty && added) {
            Site.SetRemoteRoot(root);
            RootPending = kind == akAmbiguous;
        }
        LastAdded = admission.Index;
        LastAdded2 = -1;
        if (added) ListChanged();
        return admission.Index;
    } catch (const std::exception& error) {
        Log("Error adding " + address + ": " + error.what());
        LastAdded = LastAdded2 = -1;
        return -1;
    }
}

void TClientData::KeepRobotsRefusal(int index, const std::string& address) {
    if (robotsRefused_.contains(index)) LinkList.Enter(address, rrRobots);
}

void TClientData::LinkFound(const std::string& address, const std::string& postData,
                            const std::string& localPath, int level, TLinkType isPage,
                            std::uint8_t kind, const std::string& actionName) {
    const std::uint8_t flags =
        redirectFlags_ >= 0 ? static_cast<std::uint8_t>(redirectFlags_) : kind;
    AddURL(address, postData, actionName, flags, isPage, level, localPath);
}

}  // namespace quillon
