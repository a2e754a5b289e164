#pragma once

// The download status on the terminal. With a live console: a block redrawn
// in place at most five times a second with the files done of those known,
// the bytes received and the rate, one line per busy connection and the
// parse queue. Without one: a plain line per finished file (its status and
// address), nothing redrawn.
//
// Main thread only.

#include <QElapsedTimer>
#include <QTimer>
#include <string>
#include <vector>

#include "engine/DLEngine.h"

namespace quillon {

class TConsole;

// Whether a transfer ended well: fetched, not changed since the last run, or
// redirected.
bool FileStatusIsSuccess(FileStatus status);

// The plain line of a finished file: its status text, the server's code and
// reason for a failure, and its address, cleaned for the terminal.
std::string FileDoneLine(FileStatus status, int statusCode, const std::string& reasonPhrase,
                         const std::string& address);

// "1,234,567" as a number; 0 when there are no digits.
long long GroupedNumber(const std::string& text);

// A byte count or rate in B, KB, MB or GB ("12.3 MB").
std::string ByteSize(double bytes);

class TProgressDisplay final : public TEngineObserver {
public:
    explicit TProgressDisplay(TConsole& console);

    // One finished file (the controller's OnFileDone).
    void FileDone(TClientData& job, const TDownloadResult& result);
    // Takes the block off the screen (before a final message).
    void Finish();

    void ConnectionRowChanged(int connection, const TConnectionRow& row) override;
    void ConnectionCountChanged(int count) override;
    void TotalsChanged(const std::string& bytesReceived, const std::string& files,
                       const std::string& toDo) override;
    bool ShowsSite() const override { return false; }
    void ShownSiteChanged(const std::vector<TConnectionRow>& rows, const std::string& bytesReceived,
                          const std::string& files, const std::string& toDo, int priority) override;
    void ParseQueueChanged(int count, const std::string& siteName, int percent) override;
    void SiteNamesChanged(const std::vector<std::string>& names, int shown) override;

private:
    void Changed();
    void Redraw();
    std::vector<std::string> BlockLines();

    TConsole& console_;
    QTimer redraw_;
    QElapsedTimer clock_;
    std::vector<TConnectionRow> rows_;
    std::string bytes_ = "0", files_ = "0", toDo_ = "0";
    int parseCount_ = 0;
    std::string parseSite_;
    int parsePercent_ = 0;
    // The rate over the last samples.
    long long lastBytes_ = 0;
    qint64 lastSampleMs_ = 0;
    double rate_ = 0;
};

}  // namespace quillon
