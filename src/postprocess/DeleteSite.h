#pragma once

// Deleting the files of a site copy: what the site's file list names, the
// program's own data files of the site, and then the folders that became
// empty. Files the user put into the site folder, and the folders holding
// them, stay.

#include <functional>
#include <string>
#include <string_view>

namespace quillon {

// Shown when the site folder is still there after its files were deleted.
inline constexpr std::string_view kFolderNotDeletedText =
    "Folder could not be deleted fully.  Some non-Marlowe files are also in the directory";

// Main thread only: the file list it reads belongs to the calling thread.
class TDeleteSite {
public:
    // Recycle starts as the program's setting.
    TDeleteSite();

    // Deletes the site copy in siteFolder (an absolute path, with or without
    // its trailing "/"):
    // 1. every file the site's file list names, and that name followed by
    //    ".temp": moved to the trash with Recycle on, deleted otherwise; a page
    //    "index.html" also takes "index.htm" and "index.htm.temp" of its folder
    //    with it (deleted, never trashed). A name that leads outside the site
    //    folder, also through a symbolic link, is skipped.
    // 2. the site's data files, its report and its data subfolder (deleted).
    // 3. every empty folder below the site folder, inner folders first, then
    //    the site folder itself. Symbolic links to folders are not followed.
    // Files and folders that cannot be removed stay without a word. When the
    // site folder is still there at the end, OnInformation gets
    // kFolderNotDeletedText. An error reading the file list ends the deletion
    // after step 1 and is raised, after that final check. Raises Exception
    // "Not a site folder: <folder>" without deleting anything when the folder
    // is not absolute or is the root folder.
    void DeleteSiteFiles(const std::string& siteFolder);

    bool Recycle;
    std::function<void(const std::string& message)> OnInformation;

private:
    void DeleteListedFiles(const std::string& folder, const std::string& realFolder) const;
    void RemoveFile(const std::string& path) const;
    void CheckGone(const std::string& folder) const;
};

}  // namespace quillon
