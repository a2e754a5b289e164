#pragma once

// Files below a folder, reached without following a symbolic link anywhere
// below it. A site folder may hold a symbolic link put there by someone else
// (or left by an earlier copy); writing through it would create or overwrite
// files outside the folder. Every file the program creates, renames, truncates
// or deletes under a site folder goes through this class.
//
// The folder itself and the folders above it are trusted (the user chose
// them); below it every component is checked. Paths are full paths beginning
// with the folder, or paths relative to it; "." and ".." are resolved by their
// text (with no link in the way that is what the file system does too), and a
// path that climbs above the folder is refused (EXDEV).
//
// Errors are EOSError with the system's error code and a message of the form
// "<what> \"<path>\": <system text>"; a symbolic link in the way reads "Too
// many levels of symbolic links" (ELOOP) or "Not a directory" (ENOTDIR).
//
// An empty folder restricts nothing but the last component: a path is used as
// given, and only a symbolic link at its end is refused (files of the program
// outside any site folder, such as temporary files).
//
// Objects keep no descriptor between calls and may be used from any thread.

#include <string>
#include <string_view>

namespace quillon {

class TBeneathFolder {
public:
    // How a path is opened: by the kernel (openat2 with RESOLVE_BENEATH and
    // RESOLVE_NO_SYMLINKS) where it has that call (not ENOSYS, nor EPERM from
    // a system-call filter), else component by component with O_NOFOLLOW;
    // ComponentWalk always walks.
    enum class TMethod { Kernel, ComponentWalk };

    explicit TBeneathFolder(std::string folder, TMethod method = TMethod::Kernel);

    const std::string& Folder() const { return folder_; }

    // A descriptor for path, opened with flags (O_CLOEXEC and O_NOFOLLOW are
    // added) and mode for a created file; the caller closes it. Raises
    // "Cannot create file" / "Cannot open file".
    int Open(std::string_view path, int flags, unsigned mode = 0644) const;

    // What TryOpen answers: a descriptor the caller closes, or -1 with the
    // system's error code.
    struct TOpened {
        int Fd = -1;
        int Error = 0;
    };
    // As Open, but a failure is answered instead of raised, for callers to
    // whom a missing file is no error.
    TOpened TryOpen(std::string_view path, int flags, unsigned mode = 0644) const;
    // The message Open raises when opening path with flags failed with error.
    static std::string OpenErrorText(std::string_view path, int flags, int error);

    // Creates folder and every missing folder between it and the folder (the
    // folder itself too when it is missing). Raises "Cannot create folder".
    void MakeFolders(std::string_view folder) const;

    // Renames from to to; a file at to is replaced. Raises "Cannot rename".
    void Rename(std::string_view from, std::string_view to) const;

    // Removes the file (or the link itself) at path. True when nothing is left
    // at path, also when there was nothing; never raises.
    bool Delete(std::string_view path) const noexcept;

    // Writes content to path (replacing it, with the given permission bits)
    // and flushes it to the disk; a failed write removes the partial file.
    void WriteDurably(std::string_view path, std::string_view content, unsigned mode = 0644) const;

    // Writes content durably to "<path>.tmp", renames it over path and flushes
    // the folder, so that a failure leaves the previous file and the new one
    // survives a crash of the machine.
    void ReplaceDurably(std::string_view path, std::string_view content,
                        unsigned mode = 0644) const;

    // Appends text to path, creating it and its folders when missing.
    void Append(std::string_view path, std::string_view text) const;

    // A descriptor for appending to path (O_WRONLY | O_APPEND), creating it
    // and its folders when missing; the caller closes it. Raises as Open and
    // MakeFolders.
    int OpenForAppend(std::string_view path) const;

    // Copies the file source (read as given, wherever it is) to target,
    // replacing it.
    void Copy(const std::string& source, std::string_view target) const;

private:
    std::string folder_;  // without a trailing "/" (but "/" itself stays "/")
    TMethod method_;
};

}  // namespace quillon
