#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace quillon {

// A line-oriented log file writer. One process-wide instance is the event log
// ("Log.log" in the data folder once start-up has pointed it there); other
// instances serve as private writers (the filter trace).
//
// Every method may be called from any thread. Write never raises: a line that
// cannot be written is lost. The first line written in a run replaces the file
// left by an earlier run; later lines are appended. The file stays open
// between lines; each line goes out with one write on an O_APPEND descriptor,
// so it is in the file when Write returns (other programs can read it), and a
// file deleted or replaced since the last line is opened anew (appended to
// when a file of that name exists, else created).
class TLog {
public:
    using LineHandler = std::function<void(const std::string& line)>;

    TLog() = default;
    ~TLog();
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    // The process-wide event log, created on first call with no file set, so
    // lines written before start-up names the file are only remembered.
    static TLog& EventLog();

    void SetFile(std::string fileName);
    std::string FileName() const;

    // Prefix each line with the local date and time and ": ".
    void SetStampLines(bool stamp);

    // Pass each line to the handler (the log window). The handler runs on the
    // writer's thread with the log's lock held, so it must not write to this
    // log and must hand the line over to its own thread.
    void SetShowLines(bool show, LineHandler handler = {});

    void Write(std::string_view message) noexcept;

    std::string LastMessage() const;

private:
    void OpenFile();
    void CloseFile();

    mutable std::mutex lock_;
    std::string fileName_;
    int fd_ = -1;
    bool createdThisRun_ = false;
    bool stampLines_ = false;
    bool showLines_ = false;
    LineHandler lineHandler_;
    std::string lastMessage_;
};

}  // namespace quillon
