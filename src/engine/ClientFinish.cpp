// The end of a site download: stopping, the steps after the download and the
// final steps once the parse pass is over.

#include <filesystem>

#include "engine/ClientData.h"
#include "engine/Downloading.h"
#include "engine/FileListCheckpoint.h"
#include "engine/RewriteRecord.h"
#include "engine/SiteLogs.h"
#include "foundation/BeneathFiles.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpDate.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

std::string Stamp(TDateTime now) {
    return ShortDateText(now) + " " + LongTimeText(now);
}

}  // namespace

void TClientData::StopTransfers() {
    // Results of the aborted transfers come back while this runs; nothing new
    // is handed out meanwhile.
    const bool wasStopping = stopping_;
    stopping_ = true;
    Slot.Abort();
    try {
        const TBeneathFolder folder(Site.Folder());
        folder.WriteDurably(DataFile("SegmentChecks.dat"), Slot.SegmentChecksText());
        folder.WriteDurably(DataFile("Segments.dat"), Slot.SegmentsText());
    } catch (const std::exception&) {
        Log("Error writing file segments");
    }
    stopping_ = wasStopping;
}

void TClientData::Abort() {
    if (Finished || stopping_) return;
    Log("Download aborting");
    StopTransfers();
    if (EndStatus == esStreamError) {
        Log("EndStatus = StreamError");
        return;
    }
    EndStatus = esAbortedAndWorking;
    Log("Endstatus = Aborted And Working");
    try {
        AfterDownload();
    } catch (const std::exception& error) {
        EndStatus = esAbortedNotWorking;
        Log("EndStatus = Aborted NOT Working: " + std::string(error.what()));
    }
}

void TClientData::AbortAfterDisconnect() {
    Abort();
    EndStatus = EndStatus == esAbortedAndWorking ? esDisconnectedWhileAborted : esDisconnected;
}

void TClientData::ReconnectResult(bool failed) {
    if (!failed) {
        WaitingReconnect = false;
        listDirty_ = true;
        Log("Successfully reconnected");
    } else if (EndStatus == esRunning) {
        Log("Reconnection failed - aborting");
        AbortAfterDisconnect();
    }
}

void TClientData::QuickPause() {
    for (int i = 0; i < FileList.Count(); ++i) {
        TFileDataHandle entry = FileList.Get(i);
        const FileStatus status = entry->GetStatus();
        if (status == FileStatus::Downloading || status == FileStatus::Downloadingupdate)
            Log("Downloading: " + entry->GetURL());
    }
    if (State == jsComplete) {
        Log("Pause during parse");
        if (!OnPauseParse) throw Exception("TClientData.OnPauseParse not asssigned");
        const int answer = OnPauseParse(*this);
        if (answer != 0) {
            const bool downloadWasRunning = Site.PausedState() == psNotPaused;
            Site.SetPausedState(psParsing);
            if (downloadWasRunning) EndStatus = esPaused;
        } else {
            Site.SetPausedState(psNotPaused);
        }
        // A site being parsed is finished by the parse pass once it has
        // stopped, so that the file list lives as long as it is read.
        if (answer != 1) PostSiteFinished();
        return;
    }
    if (State != jsDownloading) return;
    Site.SetPausedState(psDownloadingNoParse);
    if (Finished) return;
    State = jsPausedNoParse;
    Log("Pause (No parsing)");
    StopTransfers();
    if (EndStatus != esStreamError) EndStatus = esPaused;
    Log("Endstatus = Aborted And Working");
    AfterDownload();
}

void TClientData::PauseAndParse() {
    if (State != jsDownloading) return;
    Site.SetPausedState(psDownloadingParse);
    if (Finished) return;
    State = jsPausedForParse;
    Log("Pause (No parsing)");
    StopTransfers();
    if (EndStatus != esStreamError) EndStatus = esAbortedAndWorking;
    Log("Endstatus = Aborted And Working");
    AfterDownload();
}

void TClientData::AfterDownload() {
    if (Finished) return;
    Finished = true;
    // The links of every page that has arrived are admitted before the run
    // ends, also when it is stopped.
    if (pages_) pages_->Drain();
    if (EndStatus == esStreamError || State == jsPausedNoParse) {
        // No parse pass: the site is finished as it stands.
        PostSiteFinished();
        return;
    }
    try {
        if (Login.EndsRun()) EndStatus = esNotStarted;
        if (EndStatus != esAbortedAndWorking && EndStatus != esNotStarted) {
            EndStatus = esCompleteWorking;
            Log("EndStatus = CompleteWorking");
        }
        if (Site.DeleteOnUpdate()) DeleteFailedFiles();
        Log("AfterDownload - renaming files " + Stamp(clock_()));
        if (Action == saUpdate || Action == saContinueStrip || Action == saContinueUpdate)
            RenameUnfetchedFiles();
        Log("AfterDownload - Replacing links " + Stamp(clock_()));
        if (EndStatus != esAbortedAndWorking && EndStatus != esAbortedNotWorking &&
            EndStatus != esPaused) {
            for (int i = 0; i < FileList.Count(); ++i) FileList.Get(i)->SetDLActionName("");
        }
    } catch (const std::exception&) {
        EndStatus = EndStatus == esAbortedAndWorking ? esAbortedNotWorking : esCompleteNotWorking;
        Log("EndStatus = CompleteNotWorking");
    }
    State = jsComplete;
    if (OnComplete) OnComplete(*this);
}

void TClientData::DeleteFailedFiles() {
    Log("DeleteOnUpdate: Deleting failed files");
    for (int i = 0; i < FileList.Count(); ++i) {
        TFileDataHandle entry = FileList.Get(i);
        if (entry->GetStatus() != FileStatus::Failed) continue;
        const std::string local = LocalNameOf(*entry);
        const TBeneathFolder folder(Site.Folder());
        bool deleted = true;
        if (FileSizeOf(local) >= 0) {
            deleted = folder.Delete(local);
            if (deleted) {
                if (SameText(entry->GetFileType(), "text/html"))
                    Site.SetPages(Site.Pages() - 1);
                else
                    Site.SetFiles(Site.Files() - 1);
            }
        }
        deleted = folder.Delete(local + ".temp") && deleted;
        entry->SetFilePresent(false);
        if (!deleted) Log("Failed: " + local);
    }
}

void TClientData::RenameUnfetchedFiles() {
    // The parse pass reads every page from its ".temp" file: a file kept from
    // an earlier run goes back there to have its links rewritten again. A pass
    // that was paused resumes at NextToParse; what it did before stays final.
    // When no entry a link look-up reads has changed since the last run, the
    // files kept from it stay as they are.
    const bool linksUnchanged =
        pages_ && !startPrints_.empty() && LookupPrints(FileList) == startPrints_;
    for (int i = Site.NextToParse(); i < FileList.Count(); ++i) {
        TFileDataHandle entry = FileList.Get(i);
        if (entry->GetRedirectsTo() != -1 || entry->GetRedirectsTo2() != -1) continue;
        const bool handedOut = entry->GetContinueThisGo();
        const bool keptFile = entry->GetFilePresent() && entry->GetStatus() != FileStatus::Success;
        const std::string local = LocalNameOf(*entry);
        const std::string temp = local + ".temp";
        const bool hasTemp = FileSizeOf(temp) >= 0;
        // A file that the parse pass of a run cut short had already put in
        // place has lost its ".temp" name: it goes back as well.
        if (handedOut && !keptFile && hasTemp) continue;
        if (FileSizeOf(local) < 0) continue;
        if (linksUnchanged && !hasTemp) {
            pages_->Rewrites().KeepPage(i);
            continue;
        }
        try {
            const TBeneathFolder folder(Site.Folder());
            if (!folder.Delete(temp)) throw Exception("Cannot delete " + temp);
            folder.Rename(local, temp);
            Log("Continue/Update Renamed: " + local);
        } catch (const std::exception& error) {
            EndStatus =
                EndStatus == esAbortedAndWorking ? esAbortedNotWorking : esCompleteNotWorking;
            Log("Exception: " + std::string(error.what()) + " on " + entry->GetURL());
            Log("EndStatus = CompleteNOTWorking");
        }
    }
}

void TClientData::PostSiteFinished() {
    if (OnSiteFinished) OnSiteFinished(&Site);
}

void TClientData::ParseDone(int parseErrorCode) {
    if (parseErrorCode != 0) {
        EndStatus = static_cast<TEndStatus>(parseErrorCode);
        Log("EndStatus error from Parser");
    }
    for (int i = 1; i <= 99; ++i) {
        const std::string icon =
            DataFile("favicon" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ico");
        if (FileSizeOf(icon) >= 0) {
            Site.SetIconFile(icon);
            break;
        }
    }
    Log("AfterDownload - Creating reports " + Stamp(clock_()));
    if (OnMakeReports) {
        try {
            OnMakeReports(*this);
        } catch (const std::exception&) {
            Log("Error creating reports");
        }
    }
    if (!TBeneathFolder(Site.Folder()).Delete(DataFile("Recover.log")))
        Log("Error deleting recover file");
    try {
        Site.SetRootFile(RootFile(FileList));
    } catch (const std::exception&) {
        Log("Error setting rootfile");
    }
    Log("ParseDone - Completed " + Stamp(clock_()));
    if (Site.PausedState() != psDownloadingNoParse) {
        for (int i = 0; i < FileList.Count(); ++i) FileList.Get(i)->SetContinueThisGo(false);
    }

    checkpoint_.reset();  // the final save writes the same file
    const std::string listFile = DataFile("FileList.cfg");
    Log("Write file list: " + listFile);
    try {
        FileList.Save(listFile);
    } catch (const std::exception& error) {
        Log("Error writing file list: " + std::string(error.what()));
    }
    const std::string linkFile = DataFile("LinkList.dat");
    Log("Write link list: " + linkFile);
    try {
        TBeneathFolder(Site.Folder()).WriteDurably(linkFile, LinkList.Text());
    } catch (const std::exception& error) {
        Log("Error writing link list: " + std::string(error.what()));
    }

    TCookieList& cookies = Site.Cookies();
    cookies.DropTemporaryCookies();
    if (Site.StoreCookies() && !cookies.FileName().empty()) {
        try {
            cookies.Save(cookies.FileName(), Site.Folder());
        } catch (const std::exception&) {
            Log("Error writing cookie file");
        }
    }
    if (OnParseDone) OnParseDone(*this);
}

}  // namespace quillon
