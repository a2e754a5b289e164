/*
 * Formats per-file result lines and drives the live status block. Engine callbacks store
 * connection rows, totals and the parse queue, then call Changed, which schedules Redraw on a
 * single-shot timer no sooner than 200 ms after the last redraw. Redraw samples the received bytes
 * to update a smoothed rate and hands BlockLines to the console. Without a live console only
 * finished files are printed, one line each, and the block is never drawn.
 */
#include "cli/ProgressDisplay.h"

#include <algorithm>
#include <cstdio>

#include "cli/Console.h"
#include "cli/TerminalText.h"
#include "engine/HttpStatusText.h"
#include "engine/RunSummary.h"

namespace quillon {
namespace {

// At most five redraws a second.
constexpr int kRedrawIntervalMs = 200;
// Rows and parse sites carrying this text have no work and are left out of the block.
constexpr std::string_view kIdle = "[Idle]";

}  // namespace

bool FileStatusIsSuccess(FileStatus status) {
    // TooOld and LocationChange count as success, so their lines carry no server code.
    return status == FileStatus::Success || status == FileStatus::TooOld ||
           status == FileStatus::LocationChange;
}

std::string FileDoneLine(FileStatus status, int statusCode, const std::string& reasonPhrase,
                         const std::string& address) {
    std::string line(FileStatusSummaryText(status));
    // A 404 with "Not Found" gives the status text, then " (404 Not Found): " and the address.
    if (!FileStatusIsSuccess(status) && statusCode > 0) {
        line += " (" + std::to_string(statusCode);
        if (!reasonPhrase.empty()) line += " " + CleanForTerminal(reasonPhrase);
        line += ")";
    }
    return line + ": " + CleanForTerminal(address);
}

// Digits are kept and all else dropped, so "1,234,567" gives 1234567 and an empty text gives 0.
long long GroupedNumber(const std::string& text) {
    long long value = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    }
    return value;
}

std::string ByteSize(double bytes) {
    static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
    int unit = 0;
    // Divides by 1024 up to GB: 1536 gives "1.5 KB", 1023 gives "1023 B", and larger values stay
    // in GB.
    while (bytes >= 1024 && unit < 3) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

TProgressDisplay::TProgressDisplay(TConsole& console) : console_(console) {
    // A single shot lets each Redraw set when the next one runs.
    redraw_.setSingleShot(true);
    QObject::connect(&redraw_, &QTimer::timeout, [this] { Redraw(); });
    clock_.start();
}

void TProgressDisplay::FileDone(TClientData& job, const TDownloadResult& result) {
    // With a live block per-file lines are not printed; the block shows the progress.
    if (console_.Live()) return;
    // A result whose index lies outside the file list is ignored.
    if (result.FileIndex < 0 || result.FileIndex >= job.FileList.Count()) return;
    const std::string address = job.FileList.Get(result.FileIndex)->GetURL();
    console_.Line(FileDoneLine(result.Status, result.StatusCode, result.ReasonPhrase, address));
}

void TProgressDisplay::Finish() {
    redraw_.stop();
    console_.ClearBlock();
}

void TProgressDisplay::ConnectionRowChanged(int connection, const TConnectionRow& row) {
    if (connection < 0) return;
    // Rows grow to the highest connection number seen; rows in the gaps keep an empty Site and are
    // skipped when drawn.
    if (static_cast<std::size_t>(connection) >= rows_.size())
        rows_.resize(static_cast<std::size_t>(connection) + 1);
    rows_[static_cast<std::size_t>(connection)] = row;
    Changed();
}

void TProgressDisplay::ConnectionCountChanged(int count) {
    // Only shrinks; a larger count waits for its rows from ConnectionRowChanged.
    if (count >= 0 && static_cast<std::size_t>(count) < rows_.size())
        rows_.resize(static_cast<std::size_t>(count));
    Changed();
}

void TProgressDisplay::TotalsChanged(const std::string& bytesReceived, const std::string& files,
                                     const std::string& toDo) {
    bytes_ = bytesReceived;
    // When the last site download ends the engine counts no files any more:
    // its figures stay on show for the last frame.
    if (GroupedNumber(files) > 0 || files_.empty()) {
        files_ = files;
        toDo_ = toDo;
    }
    Changed();
}

// The block shows every connection and the totals of all sites.
void TProgressDisplay::ShownSiteChanged(const std::vector<TConnectionRow>&, const std::string&,
                                        const std::string&, const std::string&, int) {}

void TProgressDisplay::ParseQueueChanged(int count, const std::string& siteName, int percent) {
    parseCount_ = count;
    parseSite_ = siteName;
    parsePercent_ = percent;
    Changed();
}

void TProgressDisplay::SiteNamesChanged(const std::vector<std::string>&, int) {
    // Each connection line names its site.
}

void TProgressDisplay::Changed() {
    if (!console_.Live()) return;
    // due is the time left until 200 ms after the last redraw, never negative: last at 1000 ms and
    // now 1150 ms gives 50 ms. The timer is restarted only when idle or due to fire later than
    // that, so the pending one-second tick is brought forward but frequent changes never push a
    // redraw back.
    const qint64 due = std::max<qint64>(0, lastSampleMs_ + kRedrawIntervalMs - clock_.elapsed());
    if (!redraw_.isActive() || redraw_.remainingTime() > due) redraw_.start(static_cast<int>(due));
}

void TProgressDisplay::Redraw() {
    const qint64 now = clock_.elapsed();
    const long long bytes = GroupedNumber(bytes_);
    // No rate is taken when no time has passed, which avoids a division by zero. The first sample
    // is used as it is; after that, rate 1000 and a current 2000 give 1300.
    if (now > lastSampleMs_) {
        const double current = static_cast<double>(bytes - lastBytes_) * 1000.0 /
                               static_cast<double>(now - lastSampleMs_);
        rate_ = rate_ == 0 ? current : 0.7 * rate_ + 0.3 * current;
    }
    lastBytes_ = bytes;
    lastSampleMs_ = now;
    console_.DrawBlock(BlockLines());
    // Keep the rate moving while transfers stall.
    redraw_.start(1000);
}

std::vector<std::string> TProgressDisplay::BlockLines() {
    std::vector<std::string> lines;
    // files_ counts every file known so far, toDo_ those not done yet.
    const long long known = GroupedNumber(files_), left = GroupedNumber(toDo_);
    // With 50 files known and 8 left this reads "Files: 42 of 50 done"; a negative rate is shown
    // as 0.
    lines.push_back("Files: " + std::to_string(known - left) + " of " + std::to_string(known) +
                    " done   Received: " + ByteSize(static_cast<double>(GroupedNumber(bytes_))) +
                    "   Rate: " + ByteSize(rate_ < 0 ? 0 : rate_) + "/s");
    for (const TConnectionRow& row : rows_) {
        if (row.Site.empty() || row.Site == kIdle) continue;
        lines.push_back("  " + row.Site + "  try " + row.Attempt + "  " + row.Percent + "  " +
                        row.File);
    }
    // The parse line appears only while files are queued or a site is being parsed.
    if (parseCount_ > 0 || (!parseSite_.empty() && parseSite_ != kIdle)) {
        std::string parse = "Parse queue: " + std::to_string(parseCount_);
        if (!parseSite_.empty() && parseSite_ != kIdle)
            parse += "   parsing " + parseSite_ + " " + std::to_string(parsePercent_) + "%";
        lines.push_back(parse);
    }
    return lines;
}

}  // namespace quillon
