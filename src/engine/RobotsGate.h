#pragma once

// What a download job asks before it fetches an address: has the address's
// server (scheme, host and port) been asked for its "robots.txt", does the
// file allow the address, and has the server's crawl delay passed since the
// last request to it. The file is fetched once a server and run, through the
// job's own transfers, so proxy, time-outs and agent apply to it as to every
// file. A missing file (4xx) allows everything; one that cannot be read (5xx,
// a network failure, too large, too many redirects) refuses the whole server
// for the run.
//
// Main thread only; owned by the job.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/DownloadTypes.h"
#include "engine/RobotsRules.h"

namespace quillon {

// The transfers of "robots.txt" files carry file indexes from this one
// down: kRobotsFileIndex - n for the n-th server of the run.
inline constexpr int kRobotsFileIndex = -3;
// A longer crawl delay would stall a run for hours; it is cut to this.
inline constexpr double kMaxCrawlDelaySeconds = 30;
// Redirects of a "robots.txt" followed before it counts as missing.
inline constexpr int kMaxRobotsRedirects = 5;
// A "robots.txt" larger than this is not read at all.
inline constexpr std::int64_t kRobotsTransferMaxKB = 2048;

enum TRobotsVerdict {
    rvFetch,        // go ahead
    rvFetchRobots,  // the server's robots.txt comes first: its request is filled in
    rvWait,         // not now: its robots.txt or its crawl delay is awaited
    rvRefuse,       // refused by the server's robots.txt
};

class TRobotsGate {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    struct THost {
        std::function<void(const std::string&)> Log;     // a line of the site's log
        std::function<void(const std::string&)> Notice;  // a line the user must see
        // A new file to receive a robots.txt in; raises when none can be made.
        std::function<std::string()> TempFile;
    };

    explicit TRobotsGate(THost host, TClock clock = &std::chrono::steady_clock::now);

    // The verdict on address; for rvFetchRobots request is filled with the
    // transfer of the server's robots.txt.
    TRobotsVerdict Check(const std::string& address, TURLData& request);
    // A transfer of address (after rvFetch) starts or ended: a server with a
    // crawl delay gets one request at a time, the delay apart.
    void Started(const std::string& address);
    void Ended(const std::string& address);

    static bool IsRobotsTransfer(int fileIndex) { return fileIndex <= kRobotsFileIndex; }
    // The robots.txt transfer with fileIndex was redirected to address.
    void Redirected(int fileIndex, const std::string& address);
    // The robots.txt transfer ended.
    void Result(const TDownloadResult& result);

    // When a server whose crawl delay made Check answer rvWait is free again.
    std::optional<std::chrono::steady_clock::time_point> NextDue() const;

private:
    enum TState { stUnknown, stFetching, stKnown };
    struct TServer {
        std::string Name;  // scheme://host[:port]
        TState State = stUnknown;
        TRobotsRules Rules;
        std::string Redirect;  // the next address to ask for the file
        int Redirects = 0;
        std::string TempFile;
        std::chrono::steady_clock::duration Delay{};
        bool Busy = false;  // a request to a crawl-delayed server is under way
        std::chrono::steady_clock::time_point Due{};
    };

    TServer& ServerOf(const std::string& address);
    TServer* ServerOfTransfer(int fileIndex);
    void Settle(TServer& server, TRobotsRules rules);
    void Unreadable(TServer& server, const std::string& reason);

    THost host_;
    TClock clock_;
    std::vector<TServer> servers_;
    std::map<std::string, std::size_t> byName_;
    mutable std::optional<std::chrono::steady_clock::time_point> waitingFor_;
};

// "scheme://host[:port]" of address, lower-cased, without user info and
// without the scheme's default port.
std::string RobotsServerOf(const std::string& address);

}  // namespace quillon
