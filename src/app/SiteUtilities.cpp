// Work on site copies besides downloading: re-parse and repair, opening
// copies the list does not know, importing folders, deleting sites.

#include <filesystem>
#include <system_error>

#include "app/SiteController.h"
#include "app/UserInterface.h"
#include "engine/SiteLogs.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Logging.h"
#include "foundation/SysUtil2.h"
#include "postprocess/DeleteSite.h"
#include "sitemodel/FileLists.h"

namespace quillon {

namespace {

namespace fs = std::filesystem;

// The tree path of the category that shows the site ("\Sites\News\").
std::string CategoryPathOf(TSiteList& sites, const TSite& site) {
    // A site with no node, or a node without a parent, reports the root path "\".
    const TTreeNode* node = sites.SiteTree().NodeOfSite(site);
    if (node == nullptr || node->Parent() == nullptr) return "\\";
    return node->Parent()->Path();
}

// The page an imported copy opens at: its first index page, else its first
// page, else the list's own start file.
std::string ImportedRootFile(TFileList& files) {
    // Names are compared with SameText, and an index page returns at once. For example a.html
    // followed by sub/index.htm gives sub/index.htm, and with no index page a.html is used.
    std::string firstPage;
    for (int i = 0; i < files.Count(); ++i) {
        const std::string name = files.Get(i)->GetLocalName();
        const fs::path path(name);
        const std::string fileName = path.filename().string();
        if (SameText(fileName, "index.html") || SameText(fileName, "index.htm")) return name;
        const std::string extension = path.extension().string();
        if (firstPage.empty() && (SameText(extension, ".htm") || SameText(extension, ".html")))
            firstPage = name;
    }
    return firstPage.empty() ? RootFile(files) : firstPage;
}

// Runs a re-processing command on site; a page that cannot be parsed is shown
// to the user as an error and kept in the event log. Returns the files it
// found new.
int RunReProcess(TSite& site, TReProcessCommand command, TUserInterface& ui,
                 const TReProcess::TNotify& onProgress = {}) {
    TReProcess run;
    run.OnProgress = onProgress;
    // Each parse error is both logged and shown, so a run with many bad pages shows many dialogs.
    run.OnError = [&ui](const std::string& message) {
        TLog::EventLog().Write(message);
        ui.ShowError(message);
    };
    run.Run(site, CommandInfo(command).Steps);
    return run.NewFiles();
}

}  // namespace

// An active site is refused with an empty string; otherwise the message comes from the command and
// the number of new files the run found.
std::string TSiteController::ReProcessSite(TSite& site, TReProcessCommand command,
                                           const TReProcess::TNotify& onProgress) {
    if (IsActive(site)) {
        ui_.ShowError("Can't reparse a site which is currently active.");
        return {};
    }
    return std::string(EndMessage(command, RunReProcess(site, command, ui_, onProgress)));
}

TSite* TSiteController::OpenSite(const std::string& folder) {
    // Only a newly added site is saved; whatever the result, the pointer returned is the one
    // OpenSiteCopy gave.
    const TOpenedSite opened = sites_->OpenSiteCopy(folder);
    switch (opened.Result) {
        case scAdded:
            UseClock(*opened.Site);
            // A moved copy still records its old folder.
            opened.Site->FolderCopyDirty = true;
            SaveSitesFile();
            ui_.ShowInformation("The Site \"" + opened.Site->Name() +
                                "\" was added into the site tree at \"" +
                                CategoryPathOf(*sites_, *opened.Site) + "\".");
            break;
        case scUpdated:
            ui_.ShowInformation("That site is already loaded in the site tree at \"" +
                                CategoryPathOf(*sites_, *opened.Site) + "\" as \"" +
                                opened.Site->Name() + "\".");
            break;
        case scNothing:
            ui_.ShowError(
                "The site was either not found or could not be opened (this may mean the site "
                "was downloaded with V1.50 or earlier). Try the Utilities, Import menu item for "
                "this site.");
            break;
    }
    return opened.Site;
}

int TSiteController::OpenSites(const std::string& folder) {
    const int added = sites_->OpenSiteFolders(folder);
    if (added == 0) {
        ui_.ShowInformation("No new sites where found under that folder");
        return 0;
    }
    // Every site of the list goes through UseClock before the save, not only the new ones.
    for (int i = 0; i < sites_->Count(); ++i) UseClock(sites_->Item(i));
    SaveSitesFile();
    ui_.ShowInformation(std::to_string(added) + " site(s) where added to the site tree.");
    return added;
}

TSite* TSiteController::ImportSite(const std::string& folder, const std::string& address,
                                   const std::string& name, TTreeNode* category) {
    // The site is created before the try so that any exception can discard it; the group tree is
    // rebuilt on both paths. Returns nullptr when the import failed.
    TSite& site = NewSite();
    TSite* imported = &site;
    try {
        site.SetName(name);
        site.SetFolder(WithTrailingSlash(folder));
        // An address naming no file of the folder stands for a folder.
        std::string start = address;
        const std::size_t slash = start.rfind('/');
        const std::string lastPart = slash == std::string::npos ? start : start.substr(slash + 1);
        // For example an address ending in "/docs" becomes ".../docs/" unless the folder holds a
        // file named "docs".
        if (!start.ends_with('/') && !IsRegularFile(site.Folder() + lastPart)) start += '/';
        site.SetFirstStartAddress(start);

        const std::string listFile = SiteDataFile(site.Folder(), "FileList.cfg");
        // Either list file counts as present. Only when both are missing does an Import re-parse
        // build the list, and then ImportedRootFile chooses the root page.
        const bool hadList =
            IsRegularFile(SiteDataFile(site.Folder(), "FileList.dat")) || IsRegularFile(listFile);
        if (!hadList) RunReProcess(site, TReProcessCommand::Import, ui_);
        TDiskFileList files(site.OldFolder, site.Folder());
        files.Load(listFile, nullptr);
        // An empty list goes to the catch below, which discards the new site.
        if (files.Count() == 0) throw Exception("No files in filelist");
        site.SetRootFile(hadList ? RootFile(files) : ImportedRootFile(files));

        site.SetAction(saUpdate);
        // An imported copy starts as an update, with a full download as the only other action
        // offered.
        site.SetActions(SiteActionBit(saStrip) | SiteActionBit(saUpdate));
        PlaceSite(site, category);
        SaveSitesFile();
    } catch (const std::exception& error) {
        TLog::EventLog().Write(std::string("Import: ") + error.what());
        ui_.ShowError("Error importing site.");
        DiscardNewSite(site);
        imported = nullptr;
    }
    sites_->RebuildGroupTree();
    return imported;
}

// An active site is refused. Otherwise the sites file is saved on every path, including a failed
// file deletion, which keeps the site so the deletion can be tried again.
bool TSiteController::DeleteSite(TSite& site, bool withSite, bool withFiles) {
    if (IsActive(site)) {
        ui_.ShowWarning(std::string(kSiteBusyText));
        return false;
    }
    std::error_code ignored;
    // With the error_code, is_directory gives false instead of throwing when the folder cannot be
    // examined.
    if (withFiles && fs::is_directory(site.Folder(), ignored)) {
        TDeleteSite deletion;
        deletion.OnInformation = [this](const std::string& text) { ui_.ShowInformation(text); };
        try {
            deletion.DeleteSiteFiles(site.Folder());
        } catch (const std::exception& error) {
            // The site stays, so that the deletion can be tried again.
            ui_.ShowError(error.what());
            SaveSitesFile();
            return false;
        }
        // The site's files are gone, so its next run must be a full download.
        site.SetAction(saStrip);
    }
    if (withSite) {
        // The paused list and history drop the site before it leaves the site list.
        paused_->RemoveSite(site);
        history_->Remove(site);
        sites_->DeleteSite(sites_->IndexOf(site));
    }
    SaveSitesFile();
    return true;
}

}  // namespace quillon
