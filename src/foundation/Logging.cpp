/*
 * Writes log lines under one mutex. SetFile names the file and closes any open descriptor; Write
 * remembers the message, opens the file lazily, prefixes an optional local time stamp, appends the
 * line with one write, then passes it without its newline to the handler. createdThisRun_ decides
 * whether OpenFile truncates or appends.
 */
#include "foundation/Logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "foundation/FileUtils.h"

namespace quillon {

TLog::~TLog() {
    std::lock_guard guard(lock_);
    CloseFile();
}

TLog& TLog::EventLog() {
    static TLog log;
    return log;
}

void TLog::SetFile(std::string fileName) {
    std::lock_guard guard(lock_);
    if (fileName == fileName_) return;
    CloseFile();
    fileName_ = std::move(fileName);
    // A different file starts fresh in this run rather than appending to
    // whatever an earlier run left under that name.
    createdThisRun_ = false;
}

std::string TLog::FileName() const {
    std::lock_guard guard(lock_);
    return fileName_;
}

void TLog::SetStampLines(bool stamp) {
    std::lock_guard guard(lock_);
    stampLines_ = stamp;
}

void TLog::SetShowLines(bool show, LineHandler handler) {
    std::lock_guard guard(lock_);
    showLines_ = show;
    lineHandler_ = std::move(handler);
}

std::string TLog::LastMessage() const {
    std::lock_guard guard(lock_);
    return lastMessage_;
}

void TLog::OpenFile() {
    // A file deleted or replaced since the last line is reopened instead of written into an
    // unlinked descriptor.
    if (fd_ >= 0 && IsUnlinked(fd_)) CloseFile();
    if (fd_ >= 0 || fileName_.empty()) return;
    constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC;
    std::error_code error;
    // Append only to a file this run created; otherwise truncate, so an earlier run's lines are
    // replaced.
    if (createdThisRun_ && std::filesystem::exists(fileName_, error)) {
        fd_ = ::open(fileName_.c_str(), kAppend);
    } else {
        fd_ = ::open(fileName_.c_str(), kAppend | O_CREAT | O_TRUNC, 0644);
        if (fd_ >= 0) createdThisRun_ = true;
    }
}

void TLog::CloseFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

void TLog::Write(std::string_view message) noexcept {
    std::lock_guard guard(lock_);
    try {
        // Remembered before opening, so with no file name set the message is still kept.
        lastMessage_.assign(message);
        OpenFile();

        std::string line;
        if (stampLines_) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char stamp[96];
            // strftime returns 0 when the stamp does not fit, and the line then goes out
            // unstamped.
            const std::size_t n = std::strftime(stamp, sizeof stamp, "%x %X: ", &local);
            line.assign(stamp, n);
        }
        line.append(message);

        if (fd_ >= 0) {
            line.push_back('\n');
            WriteAllBytes(fd_, line);
            // The newline is removed again, so the handler gets the bare line.
            line.pop_back();
        }
        if (showLines_ && lineHandler_) lineHandler_(line);
    } catch (...) {
        // Logging must never disturb the caller.
    }
}

}  // namespace quillon
