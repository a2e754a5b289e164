/*
 * Wraps POSIX calls and Qt's standard locations into helpers that name, create, measure, read and
 * write local files and folders. LegalFileName and IsValidPath share one rule, NeedsEncoding, so
 * they agree byte for byte. Writing builds up in a fixed order: WriteAllBytes loops over partial
 * writes, WriteAllDurablyAndClose adds fsync and close, WriteFileDurably opens the file and
 * removes it on failure, and ReplaceFileDurably writes a sibling ".tmp" file, renames it over the
 * target and flushes the folder. Depending on the helper, failures come back as an error code, a
 * message string or a false result, or are raised as EOSError carrying errno.
 */
#include "foundation/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Whether LegalFileName replaces the byte at index i of path.
bool NeedsEncoding(std::string_view path, std::size_t i) {
    const char c = path[i];
    // Only the first of a pair is replaced, so "a//b" becomes "a2F/b" and the later "/" still
    // separates folders.
    if (c == '/') return i + 1 < path.size() && IsSeparator(path[i + 1]);
    // A ":" at index 1 is kept so a drive form such as "C:" survives.
    if (c == ':') return i != 1;
    // strchr also matches the terminating NUL for byte 0, but 0 is already below 32, so the result
    // is the same.
    return static_cast<unsigned char>(c) < 32 || std::strchr("\"%&*<>?|\\", c) != nullptr;
}

std::string FromQtPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string WithSeparator(std::string folder) {
    // Unlike WithTrailingSlash, an empty folder becomes "/" here.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// folder + "Quillon/", created when missing.
std::string ProgramFolderIn(const std::string& folder) {
    std::string result = WithSeparator(folder) + "Quillon/";
    // Its result is ignored; the path is returned even when the folder could not be made.
    ForceDirectories(result);
    return result;
}

}  // namespace

std::string LegalFileName(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (NeedsEncoding(path, i)) {
            const auto byte = static_cast<unsigned char>(path[i]);
            result += kHex[byte >> 4];
            result += kHex[byte & 0x0F];
        } else {
            result += path[i];
        }
    }
    return result;
}

bool IsValidPath(std::string_view path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Excuses only index 0, so a path starting "//" counts as valid while "//" further on does
        // not.
        const bool leadingDoubleSeparator = i == 0 && path[i] == '/';
        if (NeedsEncoding(path, i) && !leadingDoubleSeparator) return false;
    }
    return true;
}

std::string UniqueFolderName(std::string_view folder) {
    std::string base(folder);
    // Drops one trailing separator, not "/" alone, so the suffix attaches to the folder's own
    // name.
    if (base.size() > 1 && IsSeparator(base.back())) base.pop_back();
    std::string candidate = base;
    struct stat info {};
    // lstat sees a dangling symbolic link as taken, so no suffix names anything that already
    // exists, a broken link included.
    for (int n = 2; lstat(candidate.c_str(), &info) == 0; ++n)
        candidate = base + "(" + std::to_string(n) + ")";
    return candidate;
}

bool DeleteFileIfExists(const std::string& path) {
    // errno is read only when unlink failed; ENOENT means there was no file to remove, which still
    // counts as success.
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool RemoveFolder(const std::string& path) {
    return rmdir(path.c_str()) == 0;
}

bool ForceDirectories(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The create error is ignored; the result comes from a fresh stat, which is also true for a
    // folder that existed already.
    return IsFolder(folder);
}

std::string FolderWriteProblem(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Reports the failure to create the folder before any probe is attempted.
    if (error) return error.message();
    std::string probe = WithTrailingSlash(folder) + ".write-test-XXXXXX";
    // mkstemp replaces the six X in place and creates the file exclusively, so the probe never
    // overwrites an existing file.
    const int fd = mkstemp(probe.data());
    if (fd < 0) return std::strerror(errno);
    close(fd);
    // The probe exists only to test the write; it is removed before returning success.
    unlink(probe.c_str());
    return {};
}

std::int64_t FileSizeOf(const std::string& path) {
    // O_NONBLOCK so that opening a fifo does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    // Checked on the opened descriptor, so size and type come from the same file even if path is
    // renamed meanwhile.
    const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return ok ? static_cast<std::int64_t>(info.st_size) : -1;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string TemporaryFolder() {
    static const char* const kMessage = "Error finding temporary folder";
    // Qt gives an empty path when $TMPDIR names nothing that exists.
    const std::string folder = FromQtPath(QDir::tempPath());
    if (folder.empty()) throw EOSError(kMessage, ENOENT);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) throw EOSError(kMessage, errno);
    if (!S_ISDIR(info.st_mode)) throw EOSError(kMessage, ENOTDIR);
    return WithSeparator(folder);
}

std::string TemporaryFileName(std::string_view prefix) {
    // Ends in "/", so prefix is appended as a name inside that folder.
    std::string name = TemporaryFolder();
    name += prefix;
    // mkstemp requires the template to end in exactly six X, which it rewrites in place.
    name += "XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) throw EOSError("Error creating temporary file", errno);
    // Only the name is wanted; the empty file stays on disk so no other caller can claim that
    // name.
    close(fd);
    return name;
}

std::string AppDataFolder() {
    return ProgramFolderIn(
        FromQtPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
}

std::string DocumentsFolder() {
    // Only an existing documents folder is used: a server account often has
    // none, and the copies then go straight into the home folder.
    const std::string documents =
        FromQtPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!documents.empty() && IsFolder(documents)) return ProgramFolderIn(documents);
    return ProgramFolderIn(FromQtPath(QDir::homePath()));
}

}  // namespace quillon

namespace quillon {
namespace {

[[noreturn]] void RaiseFileError(const char* what, const std::string& path, int code) {
    // The system's text for code is appended after the quoted path.
    throw EOSError(std::string(what) + " \"" + path + "\": " + std::strerror(code), code);
}

}  // namespace

int WriteAllBytes(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        // A short write advances the view and loops for the rest; EINTR retries the same bytes.
        if (n >= 0)
            content.remove_prefix(static_cast<std::size_t>(n));
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

bool IsUnlinked(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && status.st_nlink == 0;
}

int WriteAllDurablyAndClose(int fd, std::string_view content) {
    int error = WriteAllBytes(fd, content);
    // fsync runs only after a complete write, so the first failure's code is the one reported.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // close runs on every path so fd never leaks; its error counts only when nothing failed
    // earlier.
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

void WriteFileDurably(const std::string& path, std::string_view content, unsigned mode) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    // RaiseFileError does not return, so fd is valid below.
    if (fd < 0) RaiseFileError("Cannot create file", path, errno);
    // An existing file keeps its old bits through O_CREAT; set them explicitly.
    ::fchmod(fd, static_cast<mode_t>(mode));
    const int error = WriteAllDurablyAndClose(fd, content);
    if (error != 0) {
        ::unlink(path.c_str());
        RaiseFileError("Cannot write file", path, error);
    }
}

namespace {

// Flushes the folder entry of path, so that a rename into it survives a crash
// of the machine. File systems that cannot flush a folder (EINVAL) are left as
// they are.
void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // Keeps the trailing "/" ("dir/"); a bare name means the current folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped without an error.
    if (fd < 0) return;
    const int result = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int code = errno;
    ::close(fd);
    if (result != 0 && code != EINVAL) RaiseFileError("Cannot write folder", folder, code);
}

}  // namespace

void ReplaceFileDurably(const std::string& path, std::string_view content, unsigned mode) {
    // A sibling of path, so the rename stays on one file system, where POSIX rename replaces the
    // target in one step.
    const std::string temporary = path + ".tmp";
    // Raises before the rename on failure, so path is never touched by a failed write.
    WriteFileDurably(temporary, content, mode);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        std::remove(temporary.c_str());
        throw EOSError("Cannot replace \"" + path + "\": " + std::strerror(code), code);
    }
    // Runs after the rename so the new name itself reaches the disk.
    SyncFolderOf(path);
}

std::string ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) RaiseFileError("Cannot open file", path, errno);
    std::string content;
    // Read in 64 KiB chunks until end of file; EINTR loops without losing data.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int code = errno;
            ::close(fd);
            RaiseFileError("Cannot read file", path, code);
        }
    }
    ::close(fd);
    return content;
}

}  // namespace quillon
