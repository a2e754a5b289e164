#pragma once

// The in-program news feed: product news fetched at most once a day, merged
// with an optional second feed, filtered for this edition and version, kept
// as read or unread between runs and offered to the program's pages through
// app:// commands.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/AdHocDownloader.h"
#include "engine/Downloading.h"
#include "foundation/DateTime.h"
#include "news/RSSData.h"
#include "news/RSSIterator.h"

namespace quillon {

class TCommand;
class TCommandManager;
struct TDownloadResult;
struct TSettings;

// The program's version as the feed's targeting compares it: major * 100 + minor.
int NewsProgramVersion();

// Main thread only: the fetches run on the feed's own connection pool on the
// Qt loop and report there. The settings and the dispatcher must outlive it.
class TInAppRSS {
public:
    using TClock = std::function<TDateTime()>;

    // The largest feed fetched; a larger answer is cut off and the news kept.
    static constexpr std::int64_t kMaxFeedKB = 2 * 1024;
    static constexpr int kFetchIntervalDays = 1;

    // Reads the addresses, the connection settings and the last fetch time
    // from settings, loads the files of dataFolder and registers the commands.
    TInAppRSS(TCommandManager& commands, TSettings& settings, std::string dataFolder,
              TClock clock = &Now);
    // Writes "rss.dat" (errors ignored), hands the last fetch time back to
    // the settings and unregisters the commands.
    ~TInAppRSS();
    TInAppRSS(const TInAppRSS&) = delete;
    TInAppRSS& operator=(const TInAppRSS&) = delete;

    // Starts the fetches when a day has passed since the last one; returns
    // at once. No address, no fetch.
    void FetchIfDue();
    // Whether fetches started by FetchIfDue have not yet ended.
    bool Fetching() const { return pending_ > 0; }

    TRSSData& Feed() { return feed_; }
    TRSSIterator& Iterator() { return *iterator_; }
    TDateTime LastFetch() const { return lastFetch_; }

private:
    void Load();
    void FetchDone(const TDownloadResult& result);
    void SaveReadKeys() const;
    void HandleCommand(TCommand& command, std::string& result, bool& handled);
    std::string ItemCommand(const std::string& name, TCommand& command, bool& handled);
    void DescribeCommands();

    TCommandManager& commands_;
    TSettings& settings_;
    TClock clock_;
    std::string mainAddress_, secondAddress_;
    std::string mainFile_, secondFile_, readFile_;
    TRSSData feed_;
    std::unique_ptr<TRSSIterator> iterator_;
    TDownloader pool_;
    TAdHocDownloader fetcher_;  // after the pool, which it uses
    TDateTime lastFetch_ = 0;
    int pending_ = 0;
    int howManyLeft_ = 0;
    int registration_ = 0;
};

}  // namespace quillon
