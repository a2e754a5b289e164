#include "foundation/Logging.h"

#include <ctime>
#include <filesystem>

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

void TLog::SetCloseAfterEachLine(bool close) {
    std::lock_guard guard(lock_);
    closeAfterEachLine_ = close;
    if (close) CloseFile();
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
    if (file_ || fileName_.empty()) return;
    std::error_code error;
    if (createdThisRun_ && std::filesystem::exists(fileName_, error)) {
        file_ = std::fopen(fileName_.c_str(), "ab");
    } else {
        file_ = std::fopen(fileName_.c_str(), "wb");
        if (file_) createdThisRun_ = true;
    }
}

void TLog::CloseFile() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
}

void TLog::Write(std::string_view message) noexcept {
    std::lock_guard guard(lock_);
    try {
        lastMessage_.assign(message);
        OpenFile();

        std::string line;
        if (stampLines_) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char stamp[96];
            const std::size_t n = std::strftime(stamp, sizeof stamp, "%x %X: ", &local);
            line.assign(stamp, n);
        }
        line.append(message);

        if (file_) {
            line.push_back('\n');
            std::fwrite(line.data(), 1, line.size(), file_);
            std::fflush(file_);
            line.pop_back();
        }
        if (showLines_ && lineHandler_) lineHandler_(line);
        if (closeAfterEachLine_) CloseFile();
    } catch (...) {
        // Logging must never disturb the caller.
    }
}

}  // namespace quillon
