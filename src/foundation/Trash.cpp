#include "foundation/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include "foundation/FileUtils.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The info file is named after the trashed file plus this extension, and both
// names must fit the file system's limit on one name.
constexpr std::string_view kInfoExtension = ".trashinfo";
constexpr std::size_t kMaxTrashedName = 255 - kInfoExtension.size();
// An extension longer than this is kept with the stem when a name is marked.
constexpr std::size_t kMaxKeptExtension = 16;
// Names "<stem>.2<ext>" .. "<stem>.9<ext>" are tried after the file's own
// name; after them random marks, which hardly ever meet a taken name even in a
// trash that holds thousands of files of one name ("index.html").
constexpr int kNumberedTries = 8;
constexpr int kMaxTries = 64;

bool IsOwnFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) return true;
    struct stat info {};
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every byte but letters, digits, "/" and "-._~" as "%XX", as file URLs
// write paths.
std::string EscapedPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') ||
                           std::string_view("/-._~").find(c) != std::string_view::npos;
        if (plain) {
            result += c;
        } else {
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 15];
        }
    }
    return result;
}

// Now in local time, "YYYY-MM-DDThh:mm:ss".
std::string DeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The name to try at attempt (0: the file's own name), short enough for its
// info file. A name is cut at a byte that starts a character.
std::string Candidate(const fs::path& fileName, int attempt, std::mt19937& random) {
    std::string stem = fileName.stem().string();
    std::string extension = fileName.extension().string();
    if (extension.size() > kMaxKeptExtension) {
        stem += extension;
        extension.clear();
    }
    std::string mark;
    if (attempt > 0 && attempt <= kNumberedTries) {
        mark = "." + std::to_string(attempt + 1);
    } else if (attempt > kNumberedTries) {
        char text[16];
        std::snprintf(text, sizeof text, ".%08x", static_cast<unsigned>(random()));
        mark = text;
    }
    const std::size_t room = kMaxTrashedName - mark.size() - extension.size();
    if (stem.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem + mark + extension;
}

// Claims name by creating its info file: 0 when done, EEXIST when the name is
// taken, another error number when the info file cannot be made.
int Claim(const std::string& trash, const std::string& name, const std::string& info) {
    struct stat existing {};
    if (lstat((trash + "files/" + name).c_str(), &existing) == 0) return EEXIST;
    const std::string infoPath = trash + "info/" + name + std::string(kInfoExtension);
    const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const bool written = write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
    const int code = written ? 0 : errno;
    if (close(fd) != 0 || !written) {
        unlink(infoPath.c_str());
        return code != 0 ? code : EIO;
    }
    return 0;
}

// Moves a file to another file system: a copy (with its mode and date), then
// the original removed. On failure the copy is removed and the file stays.
bool MoveAcross(const std::string& from, const std::string& to) {
    struct stat info {};
    if (lstat(from.c_str(), &info) != 0) return false;
    std::error_code error;
    if (S_ISLNK(info.st_mode)) {
        fs::copy_symlink(from, to, error);
    } else if (S_ISREG(info.st_mode)) {
        fs::copy_file(from, to, fs::copy_options::none, error);
        if (!error) fs::last_write_time(to, fs::last_write_time(from, error), error);
    } else {
        return false;
    }
    if (!error && unlink(from.c_str()) == 0) return true;
    unlink(to.c_str());
    return false;
}

}  // namespace

std::string TrashFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return {};
    return QFile::encodeName(data).toStdString() + "/Trash/";
}

std::optional<std::string> MoveToTrash(const std::string& path) {
    std::error_code error;
    const fs::path source = fs::absolute(path, error);
    if (error || !source.has_filename()) return std::nullopt;
    struct stat info {};
    if (lstat(source.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;

    const std::string trash = TrashFolder();
    if (trash.empty() || !ForceDirectories(fs::path(trash).parent_path().parent_path().string()) ||
        !IsOwnFolder(trash) || !IsOwnFolder(trash + "files") || !IsOwnFolder(trash + "info"))
        return std::nullopt;

    const std::string record = "[Trash Info]\nPath=" + EscapedPath(source.string()) +
                               "\nDeletionDate=" + DeletionDate() + "\n";
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        const std::string name = Candidate(source.filename(), attempt, random);
        const int claim = Claim(trash, name, record);
        if (claim == EEXIST) continue;
        if (claim != 0) return std::nullopt;
        const std::string target = trash + "files/" + name;
        if (std::rename(source.c_str(), target.c_str()) == 0 ||
            (errno == EXDEV && MoveAcross(source, target)))
            return name;
        unlink((trash + "info/" + name + std::string(kInfoExtension)).c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace quillon
