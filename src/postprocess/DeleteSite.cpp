/*
 * Removes a site copy from disk in three passes that run in a fixed order: the files named by the
 * site's file list, then the program's data files and data subfolder, then the folders below the
 * site folder from the innermost out. The site folder is resolved once with RealFolder, and each
 * listed file and data file is checked by IsInside against that resolved path first. A name that
 * leads out of the folder, directly or through a link among its folders, is passed over. CheckGone
 * ends both the normal path and the failing one, so OnInformation learns of a folder left behind
 * either way.
 */
#include "postprocess/DeleteSite.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/Trash.h"
#include "postprocess/Reports.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/SafePaths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The program's own files in a site's data subfolder.
constexpr std::string_view kSiteDataFiles[] = {
    "FileList.cfg", "FileList.dat", "Strip.log",     "Parse.log",     "Recover.log",
    "Segments.dat", "LinkList.dat", "whatsnew.html", "Site.qln",      "protected.html",
    "Cookies.dat",  "Quillon.dat",  "StripList.dat", "StripList.$$$", "SegmentChecks.dat"};

// Uses lstat, so a symbolic link counts as existing even when it points nowhere, and it is never
// followed.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The folder with symbolic links resolved and a trailing "/"; empty when it
// does not exist.
std::string RealFolder(const std::string& folder) {
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error) return {};
    std::string result = real.string();
    // The trailing "/" keeps "/site/" from matching the start of "/sitex/..." in IsInside; "/"
    // already ends in one.
    if (result.back() != '/') result += '/';
    return result;
}

// Whether path names a file in realFolder or below it: its last component is
// a name, and the folder holding it, with symbolic links resolved, lies in
// realFolder.
bool IsInside(const std::string& realFolder, const std::string& path) {
    const fs::path file(path);
    const fs::path name = file.filename();
    // A path ending in "/" has an empty file name and is rejected, as are "." and "..".
    if (name.empty() || name == "." || name == "..") return false;
    // Only the parent is resolved, not the last component, so a link found in the folder is judged
    // by where it sits, not by what it points to. For example, with "/site/" and a parent
    // "/site/link" that resolves to "/other/", the prefix test fails.
    const std::string parent = RealFolder(file.parent_path().string());
    return !parent.empty() && parent.starts_with(realFolder);
}

// Every folder below folder at any depth, sorted, so that a folder comes
// before the folders inside it.
std::vector<std::string> FoldersBelow(const std::string& folder) {
    std::vector<std::string> folders;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                          error);
    // Any error ends the walk quietly, and the folders found so far are returned.
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        // symlink_status keeps links to folders out of the list.
        if (walk->symlink_status(error).type() == fs::file_type::directory)
            folders.push_back(walk->path().string());
    }
    // Sorting puts a folder before everything inside it, since "a" sorts before "a/b", so walking
    // the list backwards reaches inner folders first.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

}  // namespace

TDeleteSite::TDeleteSite() : Recycle(Settings().Recycle) {}

void TDeleteSite::DeleteSiteFiles(const std::string& siteFolder) {
    std::string folder = siteFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    const std::string realFolder = RealFolder(folder);
    // Both the given path and its resolved form are checked, so a relative path or one that
    // resolves to "/" throws before anything is touched.
    if (!fs::path(folder).is_absolute() || realFolder == "/")
        throw Exception("Not a site folder: " + siteFolder);
    // A missing folder returns without calling OnInformation.
    if (realFolder.empty()) return;  // nothing there to delete

    try {
        DeleteListedFiles(folder, realFolder);
    } catch (...) {
        // When the list cannot be read, the data files and all folders stay.
        CheckGone(folder);
        throw;
    }

    const std::string dataFolder = folder + std::string(kSiteDataSubfolder);
    for (const std::string_view name : kSiteDataFiles) {
        const std::string file = dataFolder + std::string(name);
        if (IsInside(realFolder, file)) DeleteFileIfExists(file);
    }
    if (IsInside(realFolder, dataFolder + "whatsnew.html")) DeleteReport(folder);
    RemoveFolder(dataFolder);

    const std::vector<std::string> folders = FoldersBelow(folder);
    for (auto inner = folders.rbegin(); inner != folders.rend(); ++inner) RemoveFolder(*inner);
    RemoveFolder(folder);
    CheckGone(folder);
}

void TDeleteSite::DeleteListedFiles(const std::string& folder,
                                    const std::string& realFolder) const {
    TDiskFileList list("", folder);
    list.Load(folder + std::string(kSiteDataSubfolder) + "FileList.cfg", nullptr);
    for (int i = 0; i < list.Count(); ++i) {
        const std::string name = list.Get(i)->GetLocalName();
        if (!IsInside(realFolder, name)) continue;
        RemoveFile(name);
        RemoveFile(name + ".temp");
        const fs::path file(name);
        // Only the exact name "index.html" takes its sibling along.
        if (file.filename() == "index.html") {
            const std::string sibling = (file.parent_path() / "index.htm").string();
            DeleteFileIfExists(sibling);
            DeleteFileIfExists(sibling + ".temp");
        }
    }
}

void TDeleteSite::RemoveFile(const std::string& path) const {
    // With Recycle on, a path that does not exist is skipped instead of being passed to
    // MoveToTrash.
    if (!Recycle)
        DeleteFileIfExists(path);
    else if (Exists(path))
        MoveToTrash(path);
}

void TDeleteSite::CheckGone(const std::string& folder) const {
    if (Exists(folder) && OnInformation) OnInformation(std::string(kFolderNotDeletedText));
}

}  // namespace quillon
