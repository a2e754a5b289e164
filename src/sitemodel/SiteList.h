#pragma once

// Every site of the program, the site tree and the group tree, the sites file
// ("Sites.dat") and the copies of single sites in their own folders.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteTree.h"

namespace quillon {

class TScheduleList;

// What opening a site's copy did.
enum TSiteCopyResult : std::uint8_t {
    scAdded = 0,    // a new site was added
    scUpdated = 1,  // a site of that folder was in the list and took the copy's values
    scNothing = 2,  // no copy, a copy without a site, or the read failed
};

struct TOpenedSite {
    TSite* Site = nullptr;
    TSiteCopyResult Result = scNothing;
};

// Owns every site and both trees. Main thread only.
class TSiteList {
public:
    using TSiteChangedEvent = std::function<void(TSiteList& list, TSite& site)>;

    TSiteList();
    ~TSiteList();
    TSiteList(const TSiteList&) = delete;
    TSiteList& operator=(const TSiteList&) = delete;

    // Fired whenever a site of the list fires its OnChange.
    TSiteChangedEvent OnSiteChanged;

    TSiteTree& SiteTree() { return siteTree_; }
    const TSiteTree& SiteTree() const { return siteTree_; }
    TSiteTree& GroupTree() { return groupTree_; }

    // The update groups (borrowed; must outlive the list or be replaced
    // first). Setting them points every site at them and rebuilds the group
    // tree.
    TScheduleList* Schedules() const { return schedules_; }
    void SetSchedules(TScheduleList* list);

    int Count() const { return static_cast<int>(sites_.size()); }
    // Raises Exception "List index out of bounds (<index>)".
    TSite& Item(int index);
    // The position of the site in the list, or -1.
    int IndexOf(const TSite& site) const;

    // A new site with the next site number, appended, its changes reported
    // through OnSiteChanged. The counter starts at 0.
    TSite& NewSite();
    // Removes the site's nodes from both trees and frees it; pointers to
    // those nodes are invalid afterwards.
    void DeleteSite(int index);
    // Frees every site and empties the site tree; the group tree keeps only
    // the group nodes. Site numbers go on from where they were.
    void Clear();

    // The first site whose Folder is folder; a trailing "/" on either side
    // does not matter, letter case does (as in folder names on this system).
    TSite* SiteByFolder(std::string_view folder);
    TSite* SiteByNumber(int id);

    // The category of a path that begins with "\Sites\" (ignoring case): each
    // further part names a category child exactly. nullptr when a part is
    // missing; nothing is created.
    TTreeNode* CategoryByPath(std::string_view path);
    // Finds the category of a tree path, creating what is missing. An empty
    // tree first gets the root "Sites", whatever the first part says. The
    // first part (and with plain every part) is a category or update-group
    // node, matched ignoring case; without plain the later parts are added
    // categories only (a plain category of the same name is passed over) and
    // missing ones are created as added categories. nullptr for a path
    // without parts.
    TTreeNode* FindOrCreateCategoryPath(std::string_view path, bool plain);

    // Makes a browse node under the category of path ("\Sites" put in front
    // when missing), found or created without plain. A browse node of the
    // same name (ignoring case) there takes the path and local file instead.
    TTreeNode& InsertBrowseNode(std::string path, std::string name, std::string localFile);

    // Moves a category, update-group node or site with everything below it
    // under target (a site target stands for its parent). Nothing happens,
    // and false is returned, when target is no category, site or update-group
    // node, or lies inside node. A site moved in the group tree under a group
    // takes that group's reference number.
    bool MoveNode(TSiteTree& tree, TTreeNode& target, TTreeNode& node);

    // Fills outline with the categories of the site tree below a copy of its
    // root (names only, same order) and returns the depth-first index in
    // outline of the copy of node, or (with no node given) of the category
    // that holds site; -1 when there is none.
    int CategoryOutline(TSiteTree& outline, const TSite* site, const TTreeNode* node);

    // Puts a site that belongs to an update group under the group's node of
    // the group tree (the top-level update-group node of the group's name,
    // ignoring case). Without createGroupNode nothing happens when the group
    // tree is empty or has no such node; with it a missing node is made.
    void AddToGroupTree(TSite& site, bool createGroupNode = false);
    // One node per update group in list order, each with its sites.
    void RebuildGroupTree();

    // Among the sites that are not Busy and have a NextDownloadTime, the one
    // due first (the first in list order on a tie), with its time in when;
    // nullptr when none qualifies.
    TSite* EarliestDownload(TDateTime* when = nullptr);

    // The root "Sites" with the categories "Business", "Computers",
    // "Finance", "Humour", "Kids" and "Software" below it.
    void CreateDefaultCategories();

    // Reads a sites file into the list and the trees. Unknown site attributes
    // are ignored. Raises Exception with the reader's texts ("Unknown tag:
    // <name>", "FilterItem found when not inside a site", "Error in Sites
    // File: <message>", "Error: Site file contains unclosed tags") and those
    // of the site entries; what was read before the error stays.
    void ReadSitesFile(const std::string& fileName);
    // Composes the sites file into out and rewrites the SiteCopy of every
    // site that needs it (not for sites of read-only origin, which are
    // written after the tree). Returns the message of the last failure of a
    // single site or its copy, empty when there was none; the rest of the
    // file is complete either way.
    std::string ComposeSitesFile(std::string& out);
    // Writes the sites file (readable by its owner only), then raises a
    // failure of a single site as Exception with its message.
    void WriteSitesFile(const std::string& fileName);

    // Reads the SiteCopy "Quillon.dat" in the data subfolder of folder.
    // Unknown attributes fail the read; a failure is written to the event log
    // as "Unable to open site: <folder>" and a site it had added is removed
    // again. A new site whose copy records another folder was moved: its
    // OldFolder becomes the recorded one, and its Folder and the RootFile
    // below it move to folder.
    TOpenedSite OpenSiteCopy(std::string folder);
    // Opens the SiteCopy of every immediate subfolder of folder; returns how
    // many added a site.
    int OpenSiteFolders(std::string folder);

private:
    class TReader;  // one read of a sites file or SiteCopy (SitesFile.cpp)

    int TakeSiteNumber() { return nextNumber_++; }
    // A category or update-group node (or, for added, an added category)
    // named name below parent (nullptr: the top level), ignoring case.
    TTreeNode* FindChildCategory(TTreeNode* parent, std::string_view name, bool added);
    void RemoveNodesOf(TSiteTree& tree, const TSite& site);

    std::vector<std::unique_ptr<TSite>> sites_;
    int nextNumber_ = 0;
    TSiteTree siteTree_;
    TSiteTree groupTree_;
    TScheduleList* schedules_ = nullptr;
};

// What the start-up load did, for the front end's messages.
struct TSitesLoadResult {
    // "Sites.dat" was missing or unreadable while a file was there to read:
    // show kSitesFileUnreadable.
    bool SitesFileFailed = false;
    bool LoadedBackup = false;
    // The backup failed too: show kBackupUnreadable as an error.
    bool BackupFailed = false;
    int SitesFound = 0;            // sites opened from the default root's folders
    bool CreatedDefaults = false;  // the default categories were made: a first run
};

inline constexpr std::string_view kSitesFileUnreadable =
    "Unable to read site file - attemping to read backup file ";
inline constexpr std::string_view kBackupUnreadable =
    "Error reading backup sites file.  Some data may have been lost";

// Start-up load: "Sites.dat" of the data folder, falling back to "Sites.bak"
// when the read fails or leaves the tree empty; the failed file is never
// written to. After a good read of "Sites.dat" the backup becomes a copy of
// it. When the tree is still empty, the site folders below defaultRoot are
// opened, and when that adds no site the default categories are made. Read
// errors are written to the event log ("Read Site.dat: ...", "Read
// Site.BAK: ..."); nothing raises.
TSitesLoadResult LoadSites(TSiteList& list, const std::string& dataFolder,
                           const std::string& defaultRoot);

// Saves "Sites.dat" of the data folder: the file is written as
// "Sites.dat.tmp" (readable by its owner only), the previous "Sites.dat"
// becomes "Sites.bak" and the new file is renamed into place, so a crash
// leaves a whole file under one of the two names. Raises EOSError when the
// file cannot be written or renamed (a missing "Sites.dat" is then restored
// from the backup), and afterwards Exception for a failed single site.
void SaveSites(TSiteList& list, const std::string& dataFolder);

}  // namespace quillon
