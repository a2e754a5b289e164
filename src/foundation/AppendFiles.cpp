/*
 * Appends text to files below a folder, keeping their descriptors open while some
 * TKeepAppendFilesOpen holds that folder. A single process-wide TOpenFiles maps each held folder
 * to a holder count and its open files, all under one mutex. AppendToFile asks it first and falls
 * back to a one-off TBeneathFolder append when the folder is not held. The last release closes
 * every descriptor of the folder.
 */
#include "foundation/AppendFiles.h"

#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "foundation/BeneathFiles.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"

namespace quillon {
namespace {

// The folders held open and their open files. One lock serialises every
// append to a held folder, so a descriptor is never closed under a writer.
class TOpenFiles {
public:
    static TOpenFiles& Instance() {
        // A function-local static is built once on first use and is safe to reach from several
        // threads at once.
        static TOpenFiles files;
        return files;
    }

    // False when folder is not held: the caller appends on its own.
    bool Append(const std::string& folder, std::string_view path, std::string_view text) {
        // The lock stays held through opening, creating folders and writing. Appends to all held
        // folders therefore run one at a time.
        std::lock_guard guard(lock_);
        const auto held = folders_.find(FolderKey(folder));
        if (held == folders_.end()) return false;
        std::unordered_map<std::string, int>& files = held->second.Files;
        auto open = files.find(std::string(path));
        // A descriptor whose file was removed or replaced since it was opened is dropped and
        // reopened by name, so the text lands in the current file.
        if (open != files.end() && IsUnlinked(open->second)) {
            ::close(open->second);
            files.erase(open);
            open = files.end();
        }
        if (open == files.end())
            open = files.emplace(path, TBeneathFolder(folder).OpenForAppend(path)).first;
        // After a failed write the descriptor is closed and forgotten, so the next append to that
        // path opens the file afresh.
        if (const int error = WriteAllBytes(open->second, text); error != 0) {
            ::close(open->second);
            files.erase(open);
            throw EOSError(
                "Cannot write file \"" + std::string(path) + "\": " + std::strerror(error), error);
        }
        return true;
    }

    void Hold(const std::string& folder) {
        std::lock_guard guard(lock_);
        // The first Hold creates the entry with zero holders and no files, and each Hold adds one
        // holder.
        ++folders_[FolderKey(folder)].Holders;
    }

    void Release(const std::string& folder) {
        std::lock_guard guard(lock_);
        const auto held = folders_.find(FolderKey(folder));
        // A Release for a folder that was never held does nothing. Otherwise files stay open until
        // the count drops to zero.
        if (held == folders_.end() || --held->second.Holders > 0) return;
        for (const auto& [path, fd] : held->second.Files) ::close(fd);
        folders_.erase(held);
    }

private:
    struct THeldFolder {
        int Holders = 0;
        std::unordered_map<std::string, int> Files;  // path as appended to -> descriptor
    };

    // "/site/" and "/site" are one folder.
    static std::string FolderKey(std::string_view folder) {
        while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
        // The root "/" is left as it is because trimming stops at one character.
        return std::string(folder);
    }

    std::mutex lock_;
    std::map<std::string, THeldFolder> folders_;
};

}  // namespace

void AppendToFile(const std::string& folder, std::string_view path, std::string_view text) {
    // Unless the folder is held, each call opens the file, writes and closes it again.
    if (!TOpenFiles::Instance().Append(folder, path, text))
        TBeneathFolder(folder).Append(path, text);
}

TKeepAppendFilesOpen::TKeepAppendFilesOpen(std::string folder) : folder_(std::move(folder)) {
    TOpenFiles::Instance().Hold(folder_);
}

TKeepAppendFilesOpen::~TKeepAppendFilesOpen() {
    TOpenFiles::Instance().Release(folder_);
}

}  // namespace quillon
