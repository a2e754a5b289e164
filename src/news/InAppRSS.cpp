/*
 * Runs the in-program news feed for its owner. The constructor wires settings, file names, a
 * filtered iterator, a download pool and a fetcher, loads the cached files and registers the
 * command handler. FetchIfDue starts downloads into ".tmp" files and counts them in pending_.
 * FetchDone counts each one back, checks it by parsing it into a throwaway feed, renames it over
 * the cached file and calls Load again. Read marks live in "rss.dat" as one percent-coded key per
 * line: Load applies them and the destructor writes them back.
 */
#include "news/InAppRSS.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <vector>

#include "engine/HttpFile.h"
#include "foundation/Commands.h"
#include "foundation/Escaping.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"

namespace quillon {
namespace {

// Bytes percent-coded in the keys of "rss.dat": everything that could break a
// line or be read back differently.
constexpr ByteSet kKeyBytes = ByteSet().AddRange(0, 0x20).Add('%').Add('+').AddRange(0x7F, 0xFF);

// Passed to Get as the file index and returned in the result, where FetchDone uses it to pick the
// address and file.
constexpr int kMainFeed = 0;
constexpr int kSecondFeed = 1;

}  // namespace

// For example, major 3 and minor 12 give 312.
int NewsProgramVersion() {
    return QUILLON_VERSION_MAJOR * 100 + QUILLON_VERSION_MINOR;
}

TInAppRSS::TInAppRSS(TCommandManager& commands, TSettings& settings, std::string dataFolder,
                     TClock clock)
    : commands_(commands),
      settings_(settings),
      clock_(std::move(clock)),
      mainAddress_(settings.NewsFeedURL),
      secondAddress_(settings.NewsFeedURL2),
      mainFile_(WithTrailingSlash(dataFolder) + "rss.xml"),
      secondFile_(WithTrailingSlash(dataFolder) + "rss2.xml"),
      readFile_(WithTrailingSlash(dataFolder) + "rss.dat"),
      iterator_(feed_.CreateIterator()),
      pool_(clock_),
      fetcher_(pool_),
      lastFetch_(settings.NewsFeedLastUpdate) {
    // With this set, loaded items are placed by date through InsertItem.
    feed_.KeepNewestFirst = true;
    // Items whose product tags share neither "pro" nor "release" are skipped; items without tags
    // still match.
    iterator_->Products = {"pro", "release"};
    iterator_->Version = NewsProgramVersion();
    pool_.SetConnection(ConnectionSettingsOf(settings_));
    pool_.SetDefaultUserAgent("Marlowe Pro InAppRSS/" QUILLON_VERSION);
    fetcher_.MaxSizeKB = kMaxFeedKB;
    // Set before any Get, so every result reaches FetchDone.
    fetcher_.OnDone = [this](const TDownloadResult& result) { FetchDone(result); };
    // Without a main address nothing is loaded, and the destructor also skips writing "rss.dat".
    if (!mainAddress_.empty()) Load();
    registration_ =
        commands_.AddHandler([this](TCommandManager&, TCommand& command, std::string& result,
                                    bool& handled) { HandleCommand(command, result, handled); },
                             this);
}

TInAppRSS::~TInAppRSS() {
    // The handler is removed and OnDone cleared first, so no command or late result calls into the
    // object while it is being destroyed.
    commands_.RemoveHandler(registration_);
    fetcher_.OnDone = nullptr;
    if (!mainAddress_.empty()) SaveReadKeys();
    settings_.NewsFeedLastUpdate = lastFetch_;
}

// Any exception stops the rest of the load. For example, a broken "rss.xml" also skips "rss2.xml"
// and the read marks. The read marks are applied only after both files have loaded, since MarkRead
// matches only items already present.
void TInAppRSS::Load() {
    try {
        feed_.ClearItems();
        if (IsRegularFile(mainFile_)) feed_.Load(mainFile_, false);
        if (IsRegularFile(secondFile_)) feed_.Load(secondFile_, true);
        std::ifstream read(readFile_, std::ios::binary);
        std::vector<std::string> keys;
        for (std::string line; std::getline(read, line);) {
            // Strips a trailing CR so that keys from CRLF files still match.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Undoes the QuoteChars coding that SaveReadKeys applies.
            keys.push_back(UnQuoteChars(line));
        }
        feed_.MarkRead(keys);
    } catch (const std::exception&) {
        // A broken file leaves fewer (or no) items.
    }
    // After a reload the old index may point at a different item, so the cursor starts again.
    iterator_->First();
}

void TInAppRSS::FetchIfDue() {
    if (mainAddress_.empty() || Fetching()) return;
    const TDateTime now = clock_();
    // Due from midnight after the day of the last fetch, not after a full 24 hours. For example, a
    // last fetch at 100.75 gives floor(101.75) = 101, so any now of 101 or later fetches.
    if (std::floor(lastFetch_ + kFetchIntervalDays) > now) return;
    // Set when the fetch starts, so a failing fetch is not retried until the next interval.
    lastFetch_ = now;
    fetcher_.Get(mainAddress_, mainFile_ + ".tmp", kMainFeed);
    ++pending_;
    if (!secondAddress_.empty()) {
        fetcher_.Get(secondAddress_, secondFile_ + ".tmp", kSecondFeed);
        ++pending_;
    }
}

void TInAppRSS::FetchDone(const TDownloadResult& result) {
    // Decremented first, so Fetching() turns false once every started fetch has reported, whether
    // it succeeded or not.
    --pending_;
    const bool main = result.FileIndex == kMainFeed;
    const std::string& address = main ? mainAddress_ : secondAddress_;
    const std::string& file = main ? mainFile_ : secondFile_;
    const std::string temporary = file + ".tmp";
    std::string problem;
    if (result.Status == FileStatus::TooLarge) {
        problem = "larger than " + std::to_string(kMaxFeedKB) + " KB, cut off";
    } else if (result.Status != FileStatus::Success || result.StatusCode < 200 ||
               result.StatusCode > 299) {
        problem =
            "not fetched (" + std::to_string(result.StatusCode) + " " + result.ReasonPhrase + ")";
    } else {
        try {
            // Load raises on a file that is not a whole feed, so a bad download never replaces the
            // cached one.
            TRSSData check;
            check.Load(temporary, false);
        } catch (const std::exception& error) {
            problem = "not a news feed (" + std::string(error.what()) + ")";
        }
    }
    // Renames only after every check passed. A failed rename counts as a problem like any other.
    if (problem.empty() && std::rename(temporary.c_str(), file.c_str()) != 0)
        problem = "could not replace " + file;
    // On any problem the temporary file is removed and the items already in feed_ stay untouched.
    if (!problem.empty()) {
        DeleteFileIfExists(temporary);
        TLog::EventLog().Write("News feed " + address + ": " + problem +
                               "; the previous news are kept");
        return;
    }
    // Reloads both files, so a success of either feed re-reads the other one as well.
    Load();
}

// Writes only items marked read, so keys of items no longer in the feed disappear. Keys are coded
// with kKeyBytes so that a line break inside a guid cannot split an entry.
void TInAppRSS::SaveReadKeys() const {
    std::string text;
    for (std::size_t i = 0; i < feed_.ItemCount(); ++i)
        if (feed_.Item(i).Read) text += QuoteChars(feed_.Item(i).Key(), kKeyBytes) + "\n";
    std::ofstream out(readFile_, std::ios::binary | std::ios::trunc);
    out << text;  // errors are ignored: read marks are a convenience
}

}  // namespace quillon
