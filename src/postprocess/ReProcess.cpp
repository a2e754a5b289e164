/*
 * Runs the offline steps over one site. Run marks the site busy, keeps its append logs open and
 * calls RunSteps, which loads the file list, may rebuild it from Recover.log or the files on disk,
 * then goes over the listed entries once per parse mode and saves the list. ProcessPages walks the
 * entries by index, ProcessEntry picks the disk file (the ".temp" copy when the entry is marked
 * temporary-only), and ParseFile feeds it to the parser built by PrepareParser. That parser calls
 * back into LookUp to resolve local names and into LinkFound to admit links, with currentIndex_ as
 * their parent. State and progress reach the caller through OnState and OnProgress, and Cancel
 * takes effect after a parsed file.
 */
#include "postprocess/ReProcess.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "engine/PageProcess.h"
#include "engine/ParseThread.h"
#include "engine/SiteLogs.h"
#include "foundation/AppendFiles.h"
#include "foundation/BeneathFiles.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/QlnUtils.h"
#include "sitemodel/SafePaths.h"
#include "sitemodel/Site.h"

namespace quillon {

namespace {

namespace fs = std::filesystem;

// Files are changed only below the site folder, never through a symbolic
// link there.
void RemoveQuietly(const TSite& site, const std::string& file) {
    // The result of Delete is dropped, so a removal that fails is not reported to the caller.
    TBeneathFolder(site.Folder()).Delete(file);
}

// An entry kept only as its ".temp" file goes under its own name; the mark
// goes when that worked.
void MoveIntoPlace(const TSite& site, PFileData& entry, const std::string& temporary,
                   const std::string& name) {
    try {
        TBeneathFolder(site.Folder()).Rename(temporary, name);
        // The mark is cleared only after Rename returned, so an EOSError from it leaves
        // ffTemporaryOnly set.
        entry.SetFlags(entry.GetFlags() & ~ffTemporaryOnly);
    } catch (const EOSError&) {
        // The entry stays marked.
    }
}

}  // namespace

std::string_view StateText(int state) {
    switch (state) {
        case rpDone:
            return "Done";
        case rpReadingList:
            return "Reading file list";
        case rpReadingRecovery:
            return "Reading recovery information";
        case rpFindingFiles:
            return "Finding files";
        case rpReParsing:
            return "Re-Parsing";
        case rpFindingNewFiles:
            return "Finding new files";
        default:
            return "Unknown operation";
    }
}

TReProcessCommandInfo CommandInfo(TReProcessCommand command) {
    // Repair and FindNewFiles share these steps (recover, re-parse, then admit new links); only
    // their titles and end messages differ.
    constexpr std::uint8_t repair = rsRecover | rsReParse | rsFindNewFiles;
    switch (command) {
        case TReProcessCommand::ReParse:
            return {"Re-Parsing Site", rsReParse};
        case TReProcessCommand::Repair:
            return {"Repairing Site", repair};
        case TReProcessCommand::FindNewFiles:
            return {"Finding new files", repair};
        case TReProcessCommand::Import:
            break;
    }
    // Import, and any value outside the enum, walks every file of the folder instead of
    // recovering, then re-parses and admits links.
    return {"Importing", rsFindFiles | rsReParse | rsFindNewFiles};
}

std::string_view EndMessage(TReProcessCommand command, int newFiles) {
    switch (command) {
        case TReProcessCommand::ReParse:
            return "Done";
        case TReProcessCommand::Import:
            return newFiles > 0 ? "I found new files on the site waiting to be doanloaded.  Use "
                                  "update to fetch them."
                                : "Done";
        case TReProcessCommand::Repair:
        case TReProcessCommand::FindNewFiles:
            break;
    }
    // Import and the repair commands report new files with the same sentence; with none found,
    // Repair says "Done" while FindNewFiles says that no new files were found.
    if (newFiles > 0)
        return "I found new files on the site waiting to be downloaded.  Use update to fetch them.";
    return command == TReProcessCommand::Repair ? "Done" : "No new files were found.";
}

// The dial-protection page defaults to the one the download's parse pass installs.
TReProcess::TReProcess() : DialProtectSource(TParseThread::DefaultDialProtectSource()) {}

TReProcess::~TReProcess() = default;

void TReProcess::Run(TSite& site, std::uint8_t steps) {
    // The busy guard and logsOpen are locals, so Busy is cleared and the logs are released even
    // when RunSteps throws.
    struct TBusy {
        TSite& site;
        explicit TBusy(TSite& s) : site(s) { site.Busy = true; }
        ~TBusy() { site.Busy = false; }
    } busy(site);
    const TKeepAppendFilesOpen logsOpen(site.Folder());
    site_ = &site;
    // Reset here, so a Cancel from an earlier run does not stop this one.
    cancelled_ = false;
    SetState(rpReadingList);
    try {
        RunSteps(steps);
    } catch (...) {
        // A list that cannot be read or written ends the run; the command's
        // message is still shown by the caller.
    }
    // The parser and the list are dropped after every run, so the object holds no site data
    // between commands.
    parser_.reset();
    files_.reset();
    SetState(rpDone);
    site_ = nullptr;
}

void TReProcess::RunSteps(std::uint8_t steps) {
    // The list is loaded afresh from FileList.cfg; an exception from Load ends the run in Run's
    // catch before any step runs.
    files_ = std::make_unique<TDiskFileList>(site_->OldFolder, site_->Folder());
    files_->Load(ListFile(), nullptr);

    if (steps & rsRecover) {
        const std::string recoverLog = SiteDataFile(site_->Folder(), "Recover.log");
        if (IsRegularFile(recoverLog)) {
            SetState(rpReadingRecovery);
            ReadRecoverLog(recoverLog);
        } else {
            FindFiles(TWalk::TemporaryOnly);
        }
    }
    // The steps run in this fixed order whatever the bits are, so a discovery pass also covers the
    // entries that the earlier steps added.
    if (steps & rsFindFiles) FindFiles(TWalk::AllFiles);
    if (steps & rsReParse) ProcessPages(pmRewrite);
    if (steps & rsFindNewFiles) ProcessPages(pmDiscover);

    // The data folder is made before the save. A cancelled step returns normally, so this save is
    // still reached.
    TBeneathFolder(site_->Folder()).MakeFolders(site_->DataFolder());
    files_->Save(ListFile());
}

void TReProcess::SetState(int state) {
    state_ = state;
    if (OnState) OnState(*this);
}

void TReProcess::Progress() {
    if (OnProgress) OnProgress(*this);
}

std::string TReProcess::ListFile() const {
    return SiteDataFile(site_->Folder(), "FileList.cfg");
}

void TReProcess::StripLog(std::string_view line) const {
    // Lines are appended to Strip.log, so ProcessPages deletes the old log at the start of each
    // pass.
    if (KeepsSiteLogs(site_->Folder()))
        AppendTextLine(site_->Folder(), SiteDataFile(site_->Folder(), "Strip.log"), line);
}

void TReProcess::PrepareParser(TParseMode mode) {
    // A new parser for each pass, replacing any earlier one.
    parser_ = std::make_unique<TFastStripParser>();
    // Pointed at the site as the download's own parse pass does, so that a
    // re-parse writes the same links as the download did.
    PointParserAtSite(*parser_, *site_, Settings().DialProtection);
    // A folder that was never downloaded has no remote root yet: its files
    // stand below the folder of the first start address.
    if (site_->RemoteRoot().empty())
        parser_->RootAddress = DirectoryOfAddress(parser_->RootAddress);
    // Only the rewriting pass installs the dial-protection page, since discovery writes nothing.
    if (mode == pmRewrite) InstallDialProtectPage(*parser_, *site_, DialProtectSource);
    parser_->OnLocalName = [this](TAbstractStripParser& sender, const std::string& address,
                                  const std::string& postData, std::string& localName,
                                  bool& isLocal) {
        // isLocal reports whether LookUp found the address, or its index-less form, in the list;
        // localName is filled by that lookup.
        isLocal = LookUp(address, postData, sender.ProposedLocalName(address), localName);
    };
    parser_->OnLink = [this](TAbstractStripParser& sender, const std::string& address,
                             const std::string& postData, int, TLinkType isPage, std::uint8_t kind,
                             const std::string& actionName) {
        // The callback's int argument is not used here.
        LinkFound(address, postData, sender.ProposedLocalName(address), isPage, kind, actionName);
    };
}

void TReProcess::ProcessPages(TParseMode mode) {
    if (mode == pmRewrite) {
        SetState(rpReParsing);
    } else {
        SetState(rpFindingNewFiles);
        newFiles_ = 0;
        // Negative depths are mapped: primary and other depths become INT_MAX, but server depth
        // becomes 0. For example, a PrimaryDepth of -1 gives INT_MAX.
        primaryDepth_ = site_->PrimaryDepth() < 0 ? INT_MAX : site_->PrimaryDepth();
        serverDepth_ = site_->ServerDepth() < 0 ? 0 : site_->ServerDepth();
        otherDepth_ = site_->OtherDepth() < 0 ? INT_MAX : site_->OtherDepth();
    }

    // Every file the step parses advances the bar, so it counts them all.
    progressMin_ = progressPosition_ = progressMax_ = 0;
    for (int i = 0; i < files_->Count(); ++i) {
        // Only kinds other than Other count, matching the increments in the loop below.
        if (FileKindOf(files_->Get(i)->GetLocalName()) != TFileKind::Other) ++progressMax_;
    }

    PrepareParser(mode);
    // The log is restarted for each pass, so Strip.log holds only the latest pass.
    if (KeepsSiteLogs(site_->Folder()))
        RemoveQuietly(*site_, SiteDataFile(site_->Folder(), "Strip.log"));
    StripLog("Reparse");

    // Entries the scan adds are not themselves scanned: they are not on disk.
    const int count = files_->Count();
    for (int index = 0; index < count; ++index) {
        const bool parsed = FileKindOf(files_->Get(index)->GetLocalName()) != TFileKind::Other;
        // ProcessEntry also runs for entries of kind Other, so a marked non-page is still renamed
        // into place; only parsed kinds advance the bar.
        ProcessEntry(mode, index);
        if (!parsed) continue;
        ++progressPosition_;
        Progress();
        // Cancel is checked only after a parsed file. Returning here skips the save below, but
        // RunSteps still saves.
        if (cancelled_) return;
    }
    parser_.reset();
    // Discovery saves at once when it added entries, before RunSteps reaches its own save.
    if (mode == pmDiscover && newFiles_ > 0) files_->Save(ListFile());
}

void TReProcess::ProcessEntry(TParseMode mode, int index) {
    const TFileDataHandle entry = files_->Get(index);
    const std::string name = SafeLocalName(site_->Folder(), entry->GetLocalName());
    // The ".temp" twin is the only copy on disk of an entry marked ffTemporaryOnly.
    const std::string temporary = name + ".temp";
    const bool marked = (entry->GetFlags() & ffTemporaryOnly) != 0;

    if (FileKindOf(name) == TFileKind::Other) {
        // A file that is not parsed needs only its rename, and only in rewrite mode; discovery
        // leaves marks alone.
        if (marked && mode == pmRewrite) MoveIntoPlace(*site_, *entry, temporary, name);
        return;
    }
    // An entry with no file on disk, such as an address never fetched, is skipped without parsing.
    if (!IsRegularFile(marked ? temporary : name)) return;
    // Set only while parsing, so links found while this file is parsed name this entry as their
    // parent; -1 otherwise.
    currentIndex_ = index;
    ParseFile(mode, *entry, name);
    currentIndex_ = -1;
}

void TReProcess::ParseFile(TParseMode mode, PFileData& entry, const std::string& name) {
    const std::string temporary = name + ".temp";
    const bool marked = (entry.GetFlags() & ffTemporaryOnly) != 0;
    const TFileKind kind = FileKindOf(name);
    const std::string address = entry.GetURL();
    const int level = entry.Index();
    StripLog("File: " + name);
    // A file over the site's parse limit is logged with the refusal text and, in rewrite mode, is
    // still moved into place unparsed.
    if (const std::string refusal =
            ParseLimitRefusal(*site_, entry, marked ? temporary : name, name);
        !refusal.empty()) {
        StripLog(refusal);
        if (mode == pmRewrite && marked) MoveIntoPlace(*site_, entry, temporary, name);
        return;
    }
    try {
        if (mode == pmDiscover) {
            // Nothing is written: the file is read where it is.
            ParseAs(*parser_, kind, mode, marked ? temporary : name, level, address, name);
            return;
        }
        // A ".temp" beside an entry that is not marked is left from a transfer
        // that broke off; the page on disk is the one to parse.
        if (!marked) TBeneathFolder(site_->Folder()).Copy(name, temporary);
        // The rewrite always reads the ".temp" copy and writes the page under name; a marked entry
        // already has that copy.
        ParseAs(*parser_, kind, mode, temporary, level, address, name);
        // After success the copy is removed and the mark cleared, since name now holds the
        // rewritten page.
        RemoveQuietly(*site_, temporary);
        entry.SetFlags(entry.GetFlags() & ~ffTemporaryOnly);

        const fs::path page(name);
        // When a folder holds both index.html and index.htm, the second is parsed too, with the
        // same address and level as this entry.
        if (page.filename() == "index.html") {
            const std::string sibling = (page.parent_path() / "index.htm").string();
            if (IsRegularFile(sibling)) {
                const std::string siblingTemporary = sibling + ".temp";
                TBeneathFolder(site_->Folder()).Copy(sibling, siblingTemporary);
                ParseAs(*parser_, TFileKind::Page, mode, siblingTemporary, level, address, sibling);
                RemoveQuietly(*site_, siblingTemporary);
            }
        }
    } catch (const std::exception& error) {
        if (OnError) OnError("Error parsing file: " + name + " " + error.what());
        StripLog("Parse error: " + name + " " + error.what());
        // On failure, any ".temp" copy is renamed over name, so the page left on disk is the
        // unparsed one and the mark is cleared.
        if (mode == pmRewrite && IsRegularFile(temporary))
            MoveIntoPlace(*site_, entry, temporary, name);
    }
}

bool TReProcess::LookUp(const std::string& address, const std::string& postData,
                        const std::string& proposed, std::string& localName) {
    // LinkLookup takes the proposed name as a callable; this one returns the parser's proposal
    // unchanged.
    const auto proposedName = [&proposed] { return proposed; };
    if (LinkLookup(*site_, *files_, address, postData, proposedName, localName)) return true;
    const std::string indexless = StripIndexName(address);
    // The second try uses StripIndexName's form of the address; when that is unchanged there is
    // nothing more to try.
    if (indexless == address) return false;
    return LinkLookup(*site_, *files_, indexless, postData, proposedName, localName);
}

void TReProcess::LinkFound(const std::string& address, const std::string& postData,
                           const std::string& localPath, TLinkType isPage, std::uint8_t kind,
                           const std::string& actionName) {
    TAdmissionRequest request;
    request.Address = address;
    // A form's data (a login's password among it) is never moved off https.
    if (site_->RewriteHttps() && postData.empty() && StartsText("https://", address))
        request.Address.replace(0, 8, "http://");
    request.PostData = postData;
    request.WebActionName = actionName;
    request.Flags = kind;
    request.LinkKind = isPage;
    request.ParentIndex = currentIndex_;
    // The local name is worked out from the address after that rewrite, so it matches the address
    // being admitted.
    request.LocalName = AdmissionLocalName(request.Address, localPath);
    request.PrimaryDepth = primaryDepth_;
    request.ServerDepth = serverDepth_;
    request.OtherDepth = otherDepth_;
    const int before = files_->Count();
    const TAdmission admission = AdmitLink(*site_, *files_, links_, std::move(request));
    // An admission counts as new only when the list grew by exactly one entry.
    if (files_->Count() == before + 1) ++newFiles_;
    // Logged as added when there was no rejection, or when the only reason given is
    // rrAlreadyListed.
    if ((admission.Reject & ~rrAlreadyListed) == 0) StripLog("Added: " + address);
}

}  // namespace quillon
