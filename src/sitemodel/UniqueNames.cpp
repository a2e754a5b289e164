/*
 * Makes a local name under the file list's folder that no entry, folder in use or foreign name
 * already claims. WithFreeFolders first renames each path prefix that is itself an entry's file or
 * a foreign name. UniqueLocalName then confines the result with SafeNameBelow and, while it is
 * still taken, inserts a counting number before the extension.
 */
#include "sitemodel/UniqueNames.h"

#include "foundation/NetUtils.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/SafePaths.h"

namespace quillon {
namespace {

// name with every folder below the site folder that is an entry's file
// replaced by a free "<folder>(<n>)".
std::string WithFreeFolders(const TFileList& files, std::string name) {
    const std::string& root = files.Folder();
    // A name outside the root is scanned from its first byte.
    const std::size_t start = name.starts_with(root) ? root.size() : 0;
    for (std::size_t slash = name.find('/', start); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        const std::string folder = name.substr(0, slash);
        if (files.IndexOfLocalName(folder) < 0 && !files.IsForeignName(folder)) continue;
        std::string free;
        // Each entry and each foreign name can block at most one candidate. So among these Count()
        // + ForeignNameCount() + 1 numbers starting at 2, one is free.
        for (int number = 2; number <= files.Count() + files.ForeignNameCount() + 2; ++number) {
            free = folder + "(" + std::to_string(number) + ")";
            if (files.IndexOfLocalName(free) < 0 && !files.IsForeignName(free)) break;
        }
        // A folder "x/a" that is an entry's file becomes "x/a(2)". Everything after it is kept, so
        // the scan continues from the end of the new prefix.
        name.replace(0, slash, free);
        slash = free.size();
    }
    return name;
}

}  // namespace

bool IsLocalNameTaken(const TFileList& files, std::string_view name) {
    return files.IndexOfLocalName(name) >= 0 || files.IsFolderInUse(name) ||
           files.IsForeignName(name);
}

std::string UniqueLocalName(const TFileList& files, std::string name) {
    name = SafeNameBelow(files.Folder(), WithFreeFolders(files, std::move(name)));
    if (!IsLocalNameTaken(files, name)) return name;
    // For "page.html" with 3 entries, the candidates are "page.3.html", "page.4.html", and so on,
    // each checked after SafeNameBelow.
    const std::string extension = ExtractFileExt(name);
    const std::string stem = name.substr(0, name.size() - extension.size());
    // Each entry and each foreign name takes at most one of the numbers.
    const int count = files.Count();
    // If every number in the range is taken, the loop leaves the last candidate in name.
    for (int number = count; number <= 2 * count + 1 + files.ForeignNameCount(); ++number) {
        name = SafeNameBelow(files.Folder(), stem + "." + std::to_string(number) + extension);
        if (!IsLocalNameTaken(files, name)) break;
    }
    return name;
}

}  // namespace quillon
