// The sites file and the SiteCopy: reading them into the site list, writing
// the sites file, opening site folders, and the safe load and save of
// "Sites.dat".

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "foundation/BkParseHTML.h"
#include "foundation/DirSearch.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Logging.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/EvalFilters.h"
#include "sitemodel/SafePaths.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

// True for anything stat can reach, folders included.
bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Whether the owner may not write the file: the read-only attribute.
bool IsReadOnlyFile(const std::string& path) {
    struct stat info {};
    // Only the owner's write bit counts; a file that cannot be stat'ed counts as writable.
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

void RenameOrRaise(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        // errno is saved at once, before building the message can change it.
        const int code = errno;
        throw EOSError("Cannot replace \"" + to + "\": " + std::strerror(code), code);
    }
}

// One entry with open and close tag on one line, with the node's name and its parent's path
// quoted, plus localfile for a browse node: e.g. <category name=... path=...></category> for
// "Business" with path "\Sites\".
void AppendTreeLine(std::string& out, std::string_view tag, const TTreeNode& node,
                    const std::string& parentPath) {
    out += '<';
    out += tag;
    out += " name=";
    AppendQuoted(out, node.Name());
    out += " path=";
    AppendQuoted(out, parentPath);
    if (node.Kind() == nkBrowseNode) {
        out += " localfile=";
        AppendQuoted(out, node.LocalFile());
    }
    out += "></";
    out += tag;
    out += ">\r\n";
}

}  // namespace

// ---- Reading ----

// One read of a sites file or a SiteCopy into the list.
class TSiteList::TReader {
public:
    // wholeFile is true for the sites file (unknown site attributes ignored) and false for a
    // SiteCopy (they fail the read).
    TReader(TSiteList& list, bool wholeFile) : list_(list), wholeFile_(wholeFile) {}

    // The last site a site tag produced, and whether it was new.
    TSite* LastSite() const { return site_; }
    bool LastSiteNew() const { return siteNew_; }

    void Read(const std::string& fileName) {
        // Taken once per file; each site read from it gets it as ReadOnlyOrigin.
        readOnly_ = IsReadOnlyFile(fileName);
        TParseHTML parser;
        parser.OnTagDone = [this](TParseHTML&, TTag& tag) { TagDone(tag); };
        parser.OnCloseTagRead = [this](TParseHTML&, const std::string& name) { Closed(name); };
        // Throwing from the callback ends the parse; what was applied before stays in the list and
        // the trees.
        parser.OnError = [](TParseHTML&, int, const std::string& message, const std::string&) {
            throw Exception("Error in Sites File: " + message);
        };
        parser.ReadFile(fileName);
        // Each tag name must have been closed as often as it was opened.
        for (const auto& [name, count] : open_) {
            if (count > 0) throw Exception("Error: Site file contains unclosed tags");
        }
    }

private:
    void TagDone(TTag& tag) {
        // The tag is counted before it is handled, even when its handling then throws.
        ++open_[tag.Name()];
        const std::string& name = tag.Name();
        // The container tags carry nothing of their own.
        if (name == "sites" || name == "sitetree") return;
        if (name == "category" || name == "addedcategory") {
            ReadCategory(tag, name == "category");
        } else if (name == "site" || name == "infopointer") {
            ReadSite(tag, name == "site");
            // The site goes into the group tree only after its attributes are applied, so its
            // update group comes from this entry.
            if (site_) list_.AddToGroupTree(*site_);
        } else if (name == "filteritem") {
            // Filter items go to the last site read, even after its close tag; only before any
            // site is that an error.
            if (!site_) throw Exception("FilterItem found when not inside a site");
            site_->Filters().AddItemFromTag(tag);
        } else if (name == "browsenode") {
            // A browse node finds or creates its category from its own path, not from the category
            // being read.
            list_.InsertBrowseNode(tag.Value("path"), tag.Value("name"), tag.Value("localfile"));
        } else {
            throw Exception("Unknown tag: " + name);
        }
    }

    void Closed(const std::string& name) {
        auto open = open_.find(name);
        // Counts never go below zero, so extra close tags are ignored.
        if (open != open_.end() && open->second > 0) --open->second;
        if (name == "category") {
            // Only "category" closes step back up; an "addedcategory" close leaves category_ at
            // the added category.
            if (category_) category_ = category_->Parent();
        } else if (name == "site" && site_) {
            try {
                // The items are finished once the site's close tag is read, after all its filter
                // items.
                site_->Filters().ItemsComplete();
            } catch (const EExpressionError&) {
                // Kept as written; the filter editor reports the error.
            }
        }
    }

    void ReadCategory(const TTag& tag, bool plain) {
        // The name is the value of the first attribute, whatever that attribute is called.
        const std::string name =
            tag.Attrs().empty() ? std::string() : tag.Attrs()[0].value.AsString();
        if (const TAttr* path = tag.Find("path"))
            category_ = list_.FindOrCreateCategoryPath(path->value.AsString(), plain);
        category_ =
            &list_.SiteTree().InsertCategory(category_, name, plain ? nkCategory : nkAddedCategory);
    }

    // "infopointer" is an older form of "site" that always makes a new site.
    void ReadSite(const TTag& tag, bool mayReuse) {
        // Only a "site" with a folder can reuse an existing site.
        const TAttr* folder = mayReuse ? tag.Find("folder") : nullptr;
        TSite* site = folder ? list_.SiteByFolder(folder->value.AsString()) : nullptr;
        siteNew_ = site == nullptr;
        // A reused site keeps its site-tree node; its group-tree nodes are removed here because
        // AddToGroupTree places it again after the read.
        if (site) {
            // The entry lists all of these again, and the site is placed in
            // the group tree afresh.
            list_.RemoveNodesOf(list_.GroupTree(), *site);
            site->StartURLs().Clear();
            site->WebActions().Clear();
            site->Filters().Items().clear();
        } else {
            site = &list_.NewSite();
            // A new site gets its number from the list's counter.
            site->Id = list_.TakeSiteNumber();
        }
        site_ = site;
        // Set before the attributes are applied.
        site->ReadOnlyOrigin = readOnly_;
        site->ApplyAttributes(tag, wholeFile_);
        // A reused site stays where it is in the site tree; only a new one gets a node.
        if (!siteNew_) return;
        TTreeNode* parent =
            site->Path().empty() ? category_ : list_.FindOrCreateCategoryPath(site->Path(), true);
        list_.SiteTree().InsertSite(parent, *site);
    }

    TSiteList& list_;
    const bool wholeFile_;  // unknown site attributes are ignored
    bool readOnly_ = false;
    TTreeNode* category_ = nullptr;
    TSite* site_ = nullptr;
    bool siteNew_ = false;
    std::unordered_map<std::string, int> open_;  // tags opened and not closed, by name
};

void TSiteList::ReadSitesFile(const std::string& fileName) {
    TReader(*this, true).Read(fileName);
}

TOpenedSite TSiteList::OpenSiteCopy(std::string folder) {
    // With the trailing slash the comparison with the recorded folder and the prefix test below
    // agree whether or not the caller gave one.
    folder = WithTrailingSlash(std::move(folder));
    const std::string fileName = folder + std::string(kSiteDataSubfolder) + "Quillon.dat";
    // A folder without a copy gives scNothing with no site.
    if (!FileExists(fileName)) return {};
    TReader reader(*this, false);
    try {
        reader.Read(fileName);
    } catch (const std::exception&) {
        TLog::EventLog().Write("Unable to open site: " + folder);
        // A site that existed before the read stays, with whatever the read had already set; only
        // one the read added is deleted.
        if (reader.LastSite() && reader.LastSiteNew()) DeleteSite(IndexOf(*reader.LastSite()));
        return {};
    }
    TSite* site = reader.LastSite();
    if (!site) return {};
    if (!reader.LastSiteNew()) return {site, scUpdated};
    // E.g. recorded "/old/s/", folder "/new/s/": OldFolder gets the recorded value and a RootFile
    // "/old/s/index.html" becomes "/new/s/index.html".
    const std::string recorded = WithTrailingSlash(site->Folder());
    if (recorded != folder) {
        site->OldFolder = site->Folder();
        // A RootFile outside the recorded folder is left as it is.
        if (site->RootFile().starts_with(recorded))
            site->SetRootFile(folder + site->RootFile().substr(recorded.size()));
        site->SetFolder(folder);
    }
    return {site, scAdded};
}

int TSiteList::OpenSiteFolders(std::string folder) {
    if (folder.empty()) return 0;
    folder = WithTrailingSlash(std::move(folder));
    TDirSearchSettings settings;
    settings.StartFolder = folder;
    settings.Masks = "*";
    // Only entries with the directory attribute are visited.
    settings.MustHaveAll = faDirectory;
    settings.MustHaveOneOf = 0;
    TDirSearchEx search(settings);
    int added = 0;
    while (search.Next()) {
        // Copies that updated an existing site or added nothing are not counted.
        if (OpenSiteCopy(search.FullPath()).Result == scAdded) ++added;
    }
    return added;
}

// ---- Writing ----

std::string TSiteList::ComposeSitesFile(std::string& out) {
    std::string failure;
    std::unordered_set<const TSite*> written;
    const auto writeSite = [&](TSite& site, const std::string& parentPath) {
        // The site's Path follows its place in the tree, so the entry records where its node now
        // sits.
        if (site.Path() != parentPath) site.SetPath(parentPath);
        // Sites of read-only origin are written by the last loop, after the tree, and their copies
        // are not rewritten.
        if (site.ReadOnlyOrigin) return;
        written.insert(&site);
        try {
            site.WriteEntry(out);
            // Only a copy marked dirty is rewritten; a failure is recorded and the walk goes on,
            // so only the last message survives.
            if (site.FolderCopyDirty) site.WriteSiteCopy();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    };
    const auto isTopSite = [](const TTreeNode& node) {
        return node.Kind() == nkSite && !node.Parent();
    };

    out += "<sites>\r\n";
    // A site with an empty path is read into the category read last, so the
    // top-level sites go before any category.
    for (int i = 0; i < siteTree_.TopCount(); ++i) {
        // Top-level sites are written with an empty path.
        if (isTopSite(siteTree_.Top(i))) writeSite(*siteTree_.Top(i).Site(), std::string());
    }
    // The root "Sites" is made again by the paths of the nodes below it;
    // any other first node is written like the rest.
    TTreeNode* node = siteTree_.First();
    // Only a first node that is a plain category named "Sites" (ignoring case) is skipped.
    if (node && node->Kind() == nkCategory && SameText(node->Name(), "Sites"))
        node = TSiteTree::Next(*node);
    const TTreeNode* pathOf = nullptr;  // the parent whose path is at hand ("" for none)
    std::string parentPath;
    for (; node; node = TSiteTree::Next(*node)) {
        // Siblings follow each other, so the parent's path is built once per run of siblings.
        if (node->Parent() != pathOf) {
            pathOf = node->Parent();
            parentPath = pathOf ? pathOf->Path() : std::string();
        }
        switch (node->Kind()) {
            case nkCategory:
                AppendTreeLine(out, "category", *node, parentPath);
                break;
            case nkAddedCategory:
                AppendTreeLine(out, "addedcategory", *node, parentPath);
                break;
            case nkBrowseNode:
                // The browse path is brought in line with where the node now sits.
                node->SetBrowsePath(parentPath);
                AppendTreeLine(out, "browsenode", *node, parentPath);
                break;
            case nkScheduleNode:
                // Update-group nodes live only in the group tree and are not written.
                break;
            case nkSite:
                if (!isTopSite(*node)) writeSite(*node->Site(), parentPath);
                break;
        }
    }
    // Sites not written during the walk: those of read-only origin and those without a node in the
    // site tree.
    for (const auto& site : sites_) {
        if (written.contains(site.get())) continue;
        try {
            site->WriteEntry(out);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    out += "</sites>\r\n";
    return failure;
}

void TSiteList::WriteSitesFile(const std::string& fileName) {
    std::string text;
    const std::string failure = ComposeSitesFile(text);
    // The file is written before the failure is raised, so a bad site does not cost the whole
    // file.
    WriteFileDurably(fileName, text, 0600);
    if (!failure.empty()) throw Exception(failure);
}

// ---- Start-up load and save ----

TSitesLoadResult LoadSites(TSiteList& list, const std::string& dataFolder,
                           const std::string& defaultRoot) {
    TSitesLoadResult result;
    const std::string folder = WithTrailingSlash(dataFolder);
    const std::string sitesFile = folder + "Sites.dat";
    const std::string backup = folder + "Sites.bak";
    const bool haveSitesFile = FileExists(sitesFile);
    const bool haveBackup = FileExists(backup);
    if (haveSitesFile || haveBackup) {
        bool loaded = false;
        if (haveSitesFile) {
            try {
                list.ReadSitesFile(sitesFile);
                // A read that leaves the site tree empty counts as failed too; sites read before
                // an error stay until the backup read clears them.
                loaded = !list.SiteTree().Empty();
            } catch (const std::exception& e) {
                TLog::EventLog().Write(std::string("Read Site.dat: ") + e.what());
            }
        }
        if (loaded) {
            try {
                const std::string temporary = backup + ".tmp";
                // A temporary copy renamed over the backup means a crash never leaves a
                // half-written backup; a failure is only logged.
                WriteFileDurably(temporary, ReadWholeFile(sitesFile), 0600);
                RenameOrRaise(temporary, backup);
            } catch (const std::exception& e) {
                TLog::EventLog().Write(std::string("Unable to copy Sites.dat to Sites.bak: ") +
                                       e.what());
            }
        } else {
            result.SitesFileFailed = true;
            if (haveBackup) {
                // Drops whatever the failed read of "Sites.dat" left behind before the backup is
                // read.
                list.Clear();
                try {
                    list.ReadSitesFile(backup);
                    // Set even when the backup leaves the tree empty; the folder search below then
                    // runs.
                    result.LoadedBackup = true;
                } catch (const std::exception& e) {
                    result.BackupFailed = true;
                    TLog::EventLog().Write(std::string("Read Site.BAK: ") + e.what());
                }
            }
        }
    }
    // Reached with an empty tree when there were no files or when every read failed or gave
    // nothing.
    if (list.SiteTree().Empty()) {
        result.SitesFound = list.OpenSiteFolders(defaultRoot);
        if (result.SitesFound == 0) {
            // The defaults are made only when the folder search added no site.
            list.CreateDefaultCategories();
            result.CreatedDefaults = true;
        }
    }
    return result;
}

void SaveSites(TSiteList& list, const std::string& dataFolder) {
    const std::string folder = WithTrailingSlash(dataFolder);
    const std::string sitesFile = folder + "Sites.dat";
    const std::string temporary = sitesFile + ".tmp";
    const std::string backup = folder + "Sites.bak";
    std::string text;
    // Composing rewrites dirty site copies, so they are written even when saving the file then
    // fails.
    const std::string failure = list.ComposeSitesFile(text);
    // The complete text is on disk under the temporary name before "Sites.dat" is touched.
    WriteFileDurably(temporary, text, 0600);
    try {
        if (FileExists(sitesFile)) {
            // The current file becomes the backup, replacing the previous one.
            RenameOrRaise(sitesFile, backup);
            ::chmod(backup.c_str(), 0600);  // an older file may have been readable by others
        }
        RenameOrRaise(temporary, sitesFile);
    } catch (const EOSError&) {
        // If "Sites.dat" was already renamed to the backup but the temporary could not take its
        // place, the backup is renamed back; the temporary is removed and the error raised again.
        if (!FileExists(sitesFile) && FileExists(backup))
            std::rename(backup.c_str(), sitesFile.c_str());
        std::remove(temporary.c_str());
        throw;
    }
    // A single-site failure is raised only once the new file is in place.
    if (!failure.empty()) throw Exception(failure);
}

}  // namespace quillon
