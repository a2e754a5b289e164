/*
 * Opens, creates, renames, deletes and writes files named by paths below one folder, so that no
 * step leaves the folder or passes through a symbolic link. Each operation splits the path into
 * components with Resolve and opens the folder as a path handle (Target). The file is then reached
 * either with one openat2 call confined to the folder or by opening each folder component in turn
 * with O_NOFOLLOW. The component walk is used when the kernel lacks openat2 or when the
 * component-walk method is chosen. Failures raise EOSError carrying the errno, except in TryOpen
 * and Delete, which return them.
 */
#include "foundation/BeneathFiles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"

namespace quillon {
namespace {

// The kernel answers EAGAIN when a rename elsewhere raced with the lookup of
// a ".." component; a few tries settle it.
constexpr int kKernelTries = 8;

std::string ErrorText(const char* what, std::string_view path, int code) {
    // For example "Cannot open file \"a/b.log\": " followed by the system's text for the code.
    return std::string(what) + " \"" + std::string(path) + "\": " + std::strerror(code);
}

[[noreturn]] void Raise(const char* what, std::string_view path, int code) {
    throw EOSError(ErrorText(what, path, code), code);
}

const char* OpenWhat(int flags) {
    return (flags & O_CREAT) != 0 ? "Cannot create file" : "Cannot open file";
}

// Owns one descriptor.
class TDescriptor {
public:
    // -1 means no descriptor is owned.
    explicit TDescriptor(int fd = -1) : fd_(fd) {}
    ~TDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    TDescriptor(TDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Swapping hands the old descriptor to other, which closes it when it is destroyed. In
    // "current = TDescriptor(next)" the temporary closes the previous folder at the end of the
    // statement.
    TDescriptor& operator=(TDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }
    // Ownership passes to the caller, and the destructor then closes nothing.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// A path below the folder, split and resolved: every component but the last
// names a folder.
struct TRelativePath {
    std::vector<std::string> Components;
    // 0 means Components is valid and non-empty, so callers that check Error can take
    // Components.back() and size() - 1.
    int Error = 0;  // EXDEV: outside the folder; EINVAL: names the folder itself
};

TRelativePath Resolve(const std::string& folder, std::string_view path) {
    TRelativePath result;
    // For the root folder the base is empty, so "/a" matches with nothing removed and its leading
    // slash yields an empty, skipped component.
    const std::string_view base = folder == "/" ? std::string_view() : folder;
    // The folder prefix is stripped only at a component boundary. With folder "/site", "/site/a"
    // becomes "/a", while "/siteX/a" is an absolute path elsewhere and gets EXDEV. A relative path
    // is used as given.
    if (path.starts_with(base) && (path.size() == base.size() || path[base.size()] == '/')) {
        path.remove_prefix(base.size());
    } else if (path.starts_with('/')) {
        result.Error = EXDEV;
        return result;
    }
    std::size_t pos = 0;
    // Using <= lets the text after the last slash count as a component. Empty components from
    // doubled or trailing slashes, and ".", are skipped.
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(pos, end - pos);
        // ".." is applied to the text alone. "/site/a/../b.log" resolves to ["b.log"], while
        // "../x" or "a/../../x" would climb above the folder and get EXDEV.
        if (component == "..") {
            if (result.Components.empty()) {
                result.Error = EXDEV;
                return result;
            }
            result.Components.pop_back();
        } else if (!component.empty() && component != ".") {
            result.Components.emplace_back(component);
        }
        pos = end + 1;
    }
    // A path such as "", "." or "/site/" names the folder itself and gets EINVAL.
    if (result.Components.empty()) result.Error = EINVAL;
    return result;
}

std::string Joined(const std::vector<std::string>& components, std::size_t count) {
    std::string joined;
    // For ["a", "b", "c"] and count 2 this gives "a/b"; count 0 gives "".
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) joined += '/';
        joined += components[i];
    }
    return joined;
}

// Whether a failed openat2 means the call itself is missing: ENOSYS from a
// kernel before 5.6, EPERM from a container's system-call filter that does not
// know it. The walk then gives the real answer.
bool KernelLacksCall(int error) {
    return error == ENOSYS || error == EPERM;
}

// -1 with errno set on failure, as the system calls.
int KernelOpen(int folderFd, const std::string& relative, int flags, unsigned mode) {
    open_how how{};
    // RESOLVE_BENEATH refuses any lookup that would leave folderFd, and RESOLVE_NO_SYMLINKS
    // refuses links in every component. O_NOFOLLOW also covers the last component.
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC | O_NOFOLLOW);
    // openat2 rejects a non-zero mode unless O_CREAT is given, so the mode is cleared otherwise.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    long fd = -1;
    for (int tries = 0; tries < kKernelTries; ++tries) {
        fd = ::syscall(SYS_openat2, folderFd, relative.c_str(), &how, sizeof how);
        // Only EAGAIN is retried. After eight EAGAIN answers the call returns -1 with errno still
        // EAGAIN.
        if (fd >= 0 || errno != EAGAIN) break;
    }
    return static_cast<int>(fd);
}

// The folder named by the first count components, opened one by one without
// following a link; -1 with errno set on failure.
int WalkToFolder(int folderFd, const std::vector<std::string>& components, std::size_t count) {
    // The walk starts from a duplicate, so the caller keeps its own descriptor and this one may be
    // closed as the walk moves on.
    TDescriptor current(::dup(folderFd));
    if (current.Get() < 0) return -1;
    for (std::size_t i = 0; i < count; ++i) {
        const int next = ::openat(current.Get(), components[i].c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // errno is saved before the reset closes the current folder, because close may change
            // it.
            const int error = errno;
            current = TDescriptor();
            errno = error;
            return -1;
        }
        current = TDescriptor(next);
    }
    return current.Release();
}

// What one operation needs: the folder's descriptor and the resolved path.
struct TTarget {
    TDescriptor FolderFd;
    TRelativePath Path;
};

// errno set and FolderFd invalid when the folder cannot be opened. Without a
// folder the path's own folder is taken.
TTarget Target(std::string folder, std::string_view path) {
    // Without a folder, "/var/x.log" is taken as folder "/var" with path "x.log", "/x.log" as "/"
    // with "x.log", and "x.log" as "." with "x.log".
    if (folder.empty()) {
        const std::size_t slash = path.rfind('/');
        folder = slash == std::string_view::npos ? "."
                 : slash == 0                    ? "/"
                                                 : std::string(path.substr(0, slash));
        path.remove_prefix(slash == std::string_view::npos ? 0 : slash + 1);
    }
    TTarget target;
    target.Path = Resolve(folder, path);
    if (target.Path.Error != 0) return target;
    // O_PATH opens only a handle for the *at calls below, without read access to the folder.
    target.FolderFd = TDescriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (target.FolderFd.Get() < 0) target.Path.Error = errno;
    return target;
}

void WriteAll(int fd, std::string_view text, std::string_view path) {
    if (const int error = WriteAllBytes(fd, text); error != 0)
        Raise("Cannot write file", path, error);
}

// The parent folder of the target's last component; -1 with errno set.
int OpenParent(const TTarget& target, TBeneathFolder::TMethod method) {
    const std::vector<std::string>& components = target.Path.Components;
    // Resolve leaves at least one component whenever Error is 0, so this never underflows.
    const std::size_t parents = components.size() - 1;
    // A single component lies directly in the folder, so the parent is a duplicate of the folder's
    // own handle.
    if (parents == 0) return ::dup(target.FolderFd.Get());
    if (method == TBeneathFolder::TMethod::Kernel) {
        const int fd =
            KernelOpen(target.FolderFd.Get(), Joined(components, parents), O_PATH | O_DIRECTORY, 0);
        // Only a missing openat2 falls back to the walk; any other kernel answer, such as ELOOP
        // for a link, is final.
        if (fd >= 0 || !KernelLacksCall(errno)) return fd;
    }
    return WalkToFolder(target.FolderFd.Get(), components, parents);
}

// Flushes the folder that holds the last component of path, so that a rename
// into it survives a crash of the machine. File systems that cannot flush a
// folder (EINVAL) are left as they are.
void SyncParent(const std::string& folder, std::string_view path) {
    const TTarget target = Target(folder, path);
    if (target.Path.Error != 0) Raise("Cannot write folder", path, target.Path.Error);
    const std::vector<std::string>& components = target.Path.Components;
    // The folder descriptor is a path handle, which cannot be flushed: open
    // the folder itself for reading.
    const TDescriptor parent(
        components.size() == 1
            ? ::openat(target.FolderFd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : WalkToFolder(target.FolderFd.Get(), components, components.size() - 1));
    if (parent.Get() < 0) Raise("Cannot write folder", path, errno);
    // A flush error is raised only when the file system supports flushing a folder.
    if (::fsync(parent.Get()) != 0 && errno != EINVAL) Raise("Cannot write folder", path, errno);
}

}  // namespace

// Trailing slashes are dropped but a lone "/" stays, so "/site//" becomes "/site"; an empty folder
// stays empty.
TBeneathFolder::TBeneathFolder(std::string folder, TMethod method)
    : folder_(std::move(folder)), method_(method) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

int TBeneathFolder::Open(std::string_view path, int flags, unsigned mode) const {
    const TOpened opened = TryOpen(path, flags, mode);
    // The message says "create" or "open" according to O_CREAT in flags.
    if (opened.Fd < 0) Raise(OpenWhat(flags), path, opened.Error);
    return opened.Fd;
}

TBeneathFolder::TOpened TBeneathFolder::TryOpen(std::string_view path, int flags,
                                                unsigned mode) const {
    const auto failed = [](int error) { return TOpened{-1, error}; };
    const TTarget target = Target(folder_, path);
    if (target.Path.Error != 0) return failed(target.Path.Error);
    const std::vector<std::string>& components = target.Path.Components;
    if (method_ == TMethod::Kernel) {
        const int fd =
            KernelOpen(target.FolderFd.Get(), Joined(components, components.size()), flags, mode);
        if (fd >= 0) return {fd, 0};
        if (!KernelLacksCall(errno)) return failed(errno);
    }
    // The kernel route has either been tried already or was not chosen, so only the walk remains.
    const TDescriptor parent(OpenParent(target, TMethod::ComponentWalk));
    if (parent.Get() < 0) return failed(errno);
    // The last component is opened with O_NOFOLLOW, so a symbolic link there fails instead of
    // being followed.
    const int fd = ::openat(parent.Get(), components.back().c_str(), flags | O_CLOEXEC | O_NOFOLLOW,
                            static_cast<mode_t>(mode));
    if (fd < 0) return failed(errno);
    return {fd, 0};
}

std::string TBeneathFolder::OpenErrorText(std::string_view path, int flags, int error) {
    return ErrorText(OpenWhat(flags), path, error);
}

void TBeneathFolder::MakeFolders(std::string_view folder) const {
    static const char* const kWhat = "Cannot create folder";
    // With no folder, the given path is created as it is through ForceDirectories, without the
    // checks below.
    if (folder_.empty()) {
        if (!ForceDirectories(std::string(folder))) Raise(kWhat, folder, errno);
        return;
    }
    // Its result is not checked here; if the folder is missing, the open below raises.
    ForceDirectories(folder_);
    TRelativePath relative = Resolve(folder_, folder);
    // OpenForAppend on "x.log" passes "" here, which names the folder itself. For "a/b/x.log" it
    // passes "a/b/", which creates "a" and then "b".
    if (relative.Error == EINVAL) return;  // the folder itself
    if (relative.Error != 0) Raise(kWhat, folder, relative.Error);
    TDescriptor current(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.Get() < 0) Raise(kWhat, folder, errno);
    for (const std::string& component : relative.Components) {
        // An existing entry is accepted, and the openat that follows with O_NOFOLLOW fails if it
        // is a link or not a folder.
        if (::mkdirat(current.Get(), component.c_str(), 0755) != 0 && errno != EEXIST)
            Raise(kWhat, folder, errno);
        TDescriptor next(::openat(current.Get(), component.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) Raise(kWhat, folder, errno);
        current = std::move(next);
    }
}

void TBeneathFolder::Rename(std::string_view from, std::string_view to) const {
    static const char* const kWhat = "Cannot rename";
    // Both names are resolved against the same folder. A name that is the folder itself or lies
    // outside it raises before anything is opened.
    const TTarget source = Target(folder_, from);
    if (source.Path.Error != 0) Raise(kWhat, from, source.Path.Error);
    const TTarget target = Target(folder_, to);
    if (target.Path.Error != 0) Raise(kWhat, to, target.Path.Error);
    const TDescriptor sourceParent(OpenParent(source, method_));
    if (sourceParent.Get() < 0) Raise(kWhat, from, errno);
    const TDescriptor targetParent(OpenParent(target, method_));
    if (targetParent.Get() < 0) Raise(kWhat, to, errno);
    if (::renameat(sourceParent.Get(), source.Path.Components.back().c_str(), targetParent.Get(),
                   target.Path.Components.back().c_str()) != 0) {
        // A failed rename is reported under the source path.
        Raise(kWhat, from, errno);
    }
}

bool TBeneathFolder::Delete(std::string_view path) const noexcept {
    const TTarget target = Target(folder_, path);
    if (target.Path.Error != 0) return false;
    const TDescriptor parent(OpenParent(target, method_));
    // A missing parent folder means the file is already gone, which counts as success.
    if (parent.Get() < 0) return errno == ENOENT;
    // Flags 0 remove only files, not folders. The result is true when the file was removed or was
    // already absent.
    return ::unlinkat(parent.Get(), target.Path.Components.back().c_str(), 0) == 0 ||
           errno == ENOENT;
}

void TBeneathFolder::WriteDurably(std::string_view path, std::string_view content,
                                  unsigned mode) const {
    // Open raises if the file cannot be created or opened.
    const int fd = Open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    // An existing file keeps its old bits through O_CREAT; set them explicitly.
    ::fchmod(fd, static_cast<mode_t>(mode));
    // The descriptor is not closed here; WriteAllDurablyAndClose is handed it. After a failed
    // write the partial file is deleted before raising.
    const int error = WriteAllDurablyAndClose(fd, content);
    if (error != 0) {
        Delete(path);
        Raise("Cannot write file", path, error);
    }
}

void TBeneathFolder::ReplaceDurably(std::string_view path, std::string_view content,
                                    unsigned mode) const {
    // The temporary name sits in the same folder as path, for example "a/b.txt.tmp" for "a/b.txt",
    // so the rename stays within one folder.
    const std::string temporary = std::string(path) + ".tmp";
    WriteDurably(temporary, content, mode);
    try {
        Rename(temporary, path);
    } catch (const EOSError&) {
        Delete(temporary);
        throw;
    }
    // This runs only after the rename succeeded, so that the new name in the folder is flushed
    // too.
    SyncParent(folder_, path);
}

void TBeneathFolder::Append(std::string_view path, std::string_view text) const {
    // TDescriptor closes the file on return, also when WriteAll raises.
    const TDescriptor fd(OpenForAppend(path));
    WriteAll(fd.Get(), text, path);
}

int TBeneathFolder::OpenForAppend(std::string_view path) const {
    // The folders on the way are created first; a path with no slash makes MakeFolders return at
    // once. The caller owns the returned descriptor.
    MakeFolders(path.substr(0, path.rfind('/') + 1));
    return Open(path, O_WRONLY | O_CREAT | O_APPEND);
}

void TBeneathFolder::Copy(const std::string& source, std::string_view target) const {
    // The source is read as a plain path, without the checks below the folder. Only the target is
    // opened beneath it and is truncated if it exists.
    const std::string content = ReadWholeFile(source);
    const TDescriptor fd(Open(target, O_WRONLY | O_CREAT | O_TRUNC));
    WriteAll(fd.Get(), content, target);
}

}  // namespace quillon
