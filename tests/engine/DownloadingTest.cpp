/*
 * Tests the download pool and the ad hoc downloader against a LoopbackServer: how slots are
 * ordered by priority and given connections, how shrinking the thread count waits for busy
 * transfers, how redirects and cookies are handled, and how segmented files are stored as text
 * records, fetched by range and joined. Each test wires a slot's hooks before SetThreadCount opens
 * connections: OnGetURL or OnUnPauseFile hand out work, and OnFileDone collects results. It then
 * spins RunLoopUntil until the results arrive. HeldServer keeps a transfer in flight so busy
 * connections can be seen, and Feeder and SegmentedFile supply the hooks.
 */
#include "engine/Downloading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/AdHocDownloader.h"
#include "engine/LoopbackServer.h"
#include "foundation/Exceptions.h"
#include "foundation/Logging.h"
#include "sitemodel/Cookies.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::RunLoopUntil;
using test::TRoute;

// A server whose one path answers only once Release() was called; the
// destructor releases it, so a failed check does not leave the server waiting.
class HeldServer {
public:
    // The body is captured by value, so the route keeps its own copy. The handler polls released_
    // every 5 ms on the server's thread. Because released_ is declared before server_, it is
    // already initialised when the route can first run.
    explicit HeldServer(std::string body)
        : server_(
              {TRoute("/slow", [this, body](const httplib::Request&, httplib::Response& response) {
                  while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  response.set_content(body, "text/plain");
              })}) {}
    // A destructor body runs before members are destroyed, so a handler still polling sees the
    // flag and returns, and server_ can then shut down without hanging.
    ~HeldServer() { released_ = true; }
    void Release() { released_ = true; }
    std::string Url(const std::string& path) const { return server_.Url(path); }

private:
    // Atomic because the test thread writes it while the server's handler thread reads it.
    std::atomic<bool> released_{false};
    LoopbackServer server_;
};

class DownloadingTest : public ::testing::Test {
protected:
    // Runs before each test, so every test has the application object the pool depends on.
    void SetUp() override { test::EnsureApplication(); }

    // A slot handing out a fixed list of addresses, counting finished transfers.
    struct Feeder {
        std::deque<std::string> Addresses;
        std::vector<TDownloadResult> Results;
    };
    // Addresses are handed out front first, and returning false tells the pool that this slot has
    // no more work. counter_ is shared by all slots in a test, so two slots never write the same
    // file name (f0, f1, ...). The feeder is captured by reference and must outlive the pool's use
    // of the hooks.
    void Feed(TDownloadClient& client, Feeder& feeder) {
        client.OnGetURL = [this, &feeder](TDownloadClient&, TURLData& data) {
            if (feeder.Addresses.empty()) return false;
            data.Address = feeder.Addresses.front();
            feeder.Addresses.pop_front();
            data.TargetFile = (dir_ / ("f" + std::to_string(counter_++))).string();
            return true;
        };
        client.OnFileDone = [&feeder](TDownloadClient&, const TDownloadResult& result) {
            feeder.Results.push_back(result);
        };
    }

    // temp_ is declared before dir_, so Root() is called on a folder that is already constructed.
    testing::TempFolder temp_;
    fs::path dir_ = temp_.Root();
    int counter_ = 0;
};

TEST_F(DownloadingTest, LowerPriorityValueIsServedFirst) {
    LoopbackServer server({TRoute("/a", "a"), TRoute("/b", "b")});
    TDownloader pool;
    // Without SetPriority, late would stay ahead of early because it was registered first.
    TDownloadClient& late = pool.NewClient();  // registered first, larger value
    TDownloadClient& early = pool.NewClient();
    Feeder lateFeed, earlyFeed;
    lateFeed.Addresses = {server.Url("/a"), server.Url("/a"), server.Url("/a")};
    for (int k = 0; k < 6; ++k) earlyFeed.Addresses.push_back(server.Url("/b"));
    Feed(late, lateFeed);
    Feed(early, earlyFeed);
    late.SetPriority(5);
    // SetPriority(5) re-sorted the list, so the slot with the smaller value now leads.
    ASSERT_EQ(pool.Clients.front().get(), &early);

    // The slot with the smaller value is asked again whenever a connection is
    // free, so the other one only gets work once the first has none left.
    std::vector<std::size_t> earlyLeftWhenLateServed;
    // The original hook is kept and wrapped, so handing out work is unchanged and the wrapper only
    // records how many of early's addresses remained.
    auto lateGet = late.OnGetURL;
    late.OnGetURL = [&](TDownloadClient& client, TURLData& data) {
        bool work = lateGet(client, data);
        if (work) earlyLeftWhenLateServed.push_back(earlyFeed.Addresses.size());
        return work;
    };
    pool.SetThreadCount(3);
    // early still has six addresses, so it takes every one of the three new connections.
    EXPECT_EQ(early.ConnectionCount, 3);
    EXPECT_EQ(late.ConnectionCount, 0);

    ASSERT_TRUE(RunLoopUntil(
        [&] { return earlyFeed.Results.size() == 6 && lateFeed.Results.size() == 3; }));
    // Each of late's three transfers began only after early's queue was empty, so three zeros are
    // recorded.
    EXPECT_EQ(earlyLeftWhenLateServed, (std::vector<std::size_t>{0, 0, 0}));
    for (const auto& result : earlyFeed.Results) EXPECT_EQ(result.Status, FileStatus::Success);
    EXPECT_EQ(late.ConnectionCount, 0);
    // Six one-byte "b" bodies plus three one-byte "a" bodies give 9 bytes.
    EXPECT_EQ(pool.BytesReceived, 9);
}

TEST_F(DownloadingTest, EqualPrioritiesKeepRegistrationOrder) {
    TDownloader pool;
    TDownloadClient& first = pool.NewClient();
    TDownloadClient& second = pool.NewClient();
    TDownloadClient& third = pool.NewClient();
    third.SetPriority(0);
    second.SetPriority(1);  // re-inserted after the other slot with 1
    std::vector<TDownloadClient*> order;
    for (auto& client : pool.Clients) order.push_back(client.get());
    // third, set to 0, moves ahead of first. second, given the value first already has, is placed
    // behind first rather than in front of it.
    EXPECT_EQ(order, (std::vector<TDownloadClient*>{&third, &first, &second}));
}

TEST_F(DownloadingTest, ShrinkKeepsBusyConnectionsUntilTheyEnd) {
    HeldServer server("done");
    TDownloader pool;
    int threadsChanged = 0;
    pool.OnThreadsChanged = [&](TDownloader&) { ++threadsChanged; };
    TDownloadClient& client = pool.NewClient();
    Feeder feeder;
    for (int k = 0; k < 4; ++k) feeder.Addresses.push_back(server.Url("/slow"));
    Feed(client, feeder);

    // Five connections open, but the feeder has only four addresses, so four are busy on the held
    // path and one stays idle.
    pool.SetThreadCount(5);
    ASSERT_EQ(pool.ThreadCount(), 5);
    EXPECT_EQ(client.ConnectionCount, 4);
    // A request for zero threads changes neither the thread count nor TargetCount.
    pool.SetThreadCount(0);
    EXPECT_EQ(pool.ThreadCount(), 5);
    EXPECT_EQ(pool.TargetCount, 5);

    pool.SetThreadCount(2);
    // Busy connections are not cut, so only the idle one is closed: 5 becomes 4.
    EXPECT_EQ(pool.ThreadCount(), 4);  // only the idle one went
    EXPECT_EQ(pool.TargetCount, 2);
    // For the whole bounded wait of 300 the four held transfers keep the count at 4, so the wait
    // is expected to time out.
    EXPECT_TRUE(RunLoopUntil([&] { return pool.ThreadCount() < 4; }, 300) == false);

    server.Release();
    ASSERT_TRUE(
        RunLoopUntil([&] { return feeder.Results.size() == 4 && pool.ThreadCount() == 2; }));
    for (const auto& result : feeder.Results) EXPECT_EQ(result.Status, FileStatus::Success);
    EXPECT_EQ(client.ConnectionCount, 0);
    // Five changes for growing to 5, one for the idle connection removed at once, and two as busy
    // connections ended above the target.
    EXPECT_EQ(threadsChanged, 5 + 3);
    // The connections that remain have nothing left to do, so each one reports thIdle.
    for (int i = 0; i < pool.ThreadCount(); ++i) EXPECT_EQ(pool.ThreadInfo(i).State, thIdle);
}

TEST_F(DownloadingTest, AdHocFollowsRedirectsWithCookies) {
    // /login answers 302 with a cookie and a Location, /loop redirects to itself forever, and
    // /home echoes the Cookie header it received.
    LoopbackServer server(
        {TRoute("/login", "", {{"Location", "/home"}, {"Set-Cookie", "sid=42; Path=/"}}, 302),
         TRoute("/loop", "", {{"Location", "/loop"}}, 302),
         TRoute("/home", [](const httplib::Request& request, httplib::Response& response) {
             response.set_content("cookie=" + request.get_header_value("Cookie"), "text/html");
         })});
    TDownloader pool;
    TCookieList cookies;
    TAdHocDownloader adHoc(pool);
    adHoc.Cookies = &cookies;
    std::vector<TDownloadResult> done;
    std::vector<std::string> locations, received;
    adHoc.OnDone = [&](const TDownloadResult& result) { done.push_back(result); };
    adHoc.OnLocation = [&](const std::string& address) { locations.push_back(address); };
    adHoc.OnCookie = [&](const std::string& cookie, const std::string&) {
        received.push_back(cookie);
    };
    // The ad hoc downloader's own slot has priority 0.
    EXPECT_EQ(adHoc.Client().Priority(), 0);
    std::vector<std::string> logged;
    std::mutex loggedLock;
    // Captures every event-log line, with a lock because lines may arrive from other threads.
    TLog::EventLog().SetShowLines(true, [&](const std::string& line) {
        std::lock_guard lock(loggedLock);
        logged.push_back(line);
    });

    std::string target = (dir_ / "page.html").string();
    // The 3 passed here is the file index that comes back in the result.
    adHoc.Post(server.Url("/login"), "user=a", 3, target);
    ASSERT_TRUE(RunLoopUntil([&] { return !done.empty(); }));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Status, FileStatus::Success);
    EXPECT_EQ(done[0].FileIndex, 3);
    EXPECT_EQ(locations, (std::vector<std::string>{server.Url("/home")}));
    EXPECT_EQ(received, (std::vector<std::string>{"sid=42; Path=/"}));
    // The cookie set by the 302 answer was stored in cookies and sent on the followed request to
    // /home.
    EXPECT_EQ(testing::FileText(target), "cookie=sid=42");

    adHoc.FollowRedirects = false;
    done.clear();
    adHoc.Get(server.Url("/login"), target, 4);
    ASSERT_TRUE(RunLoopUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done[0].Status, FileStatus::LocationChange);
    // POST /login, GET /home, then one GET /login whose redirect is not followed: three requests.
    EXPECT_EQ(server.Requested().size(), 3u);

    // A redirect loop ends after the bounded number of hops.
    adHoc.FollowRedirects = true;
    done.clear();
    adHoc.Get(server.Url("/loop"), target, 5);
    ASSERT_TRUE(RunLoopUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done[0].Status, FileStatus::LocationChange);
    // The loop adds its first request plus kMaxRedirects followed hops, and then reports
    // LocationChange instead of going on.
    EXPECT_EQ(server.Requested().size(), 3u + 1 + TAdHocDownloader::kMaxRedirects);

    // Cookie values are credentials: the event log names the cookies only.
    TLog::EventLog().SetShowLines(false);
    // Logging is turned off and the lock is held, so no callback can change logged while it is
    // read.
    std::lock_guard lock(loggedLock);
    for (const std::string line : {"RcvdCookie: sid", "Cookies: sid"})
        EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << line;
    // The cookie's value 42 must appear in no logged line.
    for (const std::string& line : logged) EXPECT_EQ(line.find("42"), std::string::npos) << line;
}

// The byte at k is 'a' + (7k mod 26). Because 7 and 26 share no factor, every run of 26 bytes
// holds each letter once, so an offset error in a join shows up. For example, k=1 gives 'h' and
// k=4 gives 28 mod 26 = 2, which is 'c'.
std::string Body(std::size_t size) {
    std::string body;
    for (std::size_t k = 0; k < size; ++k) body += static_cast<char>('a' + (k * 7) % 26);
    return body;
}

// Binary mode writes \r\n exactly as given, with no newline translation.
void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST_F(DownloadingTest, SegmentsAreFetchedAndJoinedIntoTheRightBytes) {
    const std::string body = Body(300);
    std::vector<std::string> ranges;
    std::mutex rangesLock;
    LoopbackServer server(
        {TRoute("/data", [&](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(rangesLock);
                // Handlers can run on several server threads at once, so the Range headers are
                // collected under a lock.
                ranges.push_back(request.get_header_value("Range"));
            }
            response.set_content(body, "application/octet-stream");
        })});
    const fs::path target = dir_ / "data.bin.temp";
    // Segment records as a paused job leaves them: two parts not started yet,
    // and a third of which 40 bytes had arrived.
    WriteFile(target.string() + ".3", body.substr(200, 40));
    // As SegmentsText writes them elsewhere in this file, each record is the word segment, then
    // file index, start offset, part number, Reserved and state, each ending in \r\n.
    WriteFile(dir_ / "Segments.dat",
              "segment\r\n0\r\n200\r\n3\r\n9\r\npaused\r\n"
              "segment\r\n0\r\n0\r\n1\r\n0\r\nqueued\r\n"
              "segment\r\n0\r\n100\r\n2\r\n0\r\nqueued\r\n"
              "segment\r\n1\r\n0\r\n1\r\n0\r\nqueued\r\n");

    TDownloader pool;
    TDownloadClient& client = pool.NewClient();
    // Paused records go to PausedSegments and queued ones to QueuedSegments.
    client.ReadSegments((dir_ / "Segments.dat").string());
    ASSERT_EQ(client.QueuedSegments.size(), 3u);
    ASSERT_EQ(client.PausedSegments.size(), 1u);
    EXPECT_EQ(client.PausedSegments[0].Reserved, 9);
    client.OnUnPauseFile = [&](TDownloadClient&, int fileIndex, TURLData& data) -> std::int64_t {
        data.Address = server.Url("/data");
        data.TargetFile = target.string();
        data.FileIndex = fileIndex;
        // OnUnPauseFile supplies the address and target when a segment of that file is started,
        // and returns the file's size.
        return fileIndex == 0 ? 300 : 0;  // file 1's size is not known
    };
    std::vector<TDownloadResult> results;
    client.OnFileDone = [&](TDownloadClient&, const TDownloadResult& result) {
        results.push_back(result);
    };

    // Three connections take all three queued segments at once, moving them to ActiveSegments.
    pool.SetThreadCount(3);
    EXPECT_TRUE(client.QueuedSegments.empty());
    EXPECT_EQ(client.ActiveSegments.size(), 3u);
    ASSERT_TRUE(RunLoopUntil([&] { return results.size() == 3; }));
    for (const auto& result : results) EXPECT_EQ(result.Status, FileStatus::Success);
    std::sort(ranges.begin(), ranges.end());
    // Each part ends where the next part of the same file starts: part 1 is 0-99 and part 2 is
    // 100-199. Part 3 continues after its stored 40 bytes, at 200+40=240, with an open end.
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-99", "bytes=100-199", "bytes=240-"}));

    // The parts are joined into the target in order, and their .N files are deleted.
    EXPECT_EQ(testing::FileText(target), body);
    for (int part = 1; part <= 4; ++part)
        EXPECT_FALSE(fs::exists(target.string() + "." + std::to_string(part)));
    EXPECT_TRUE(client.ActiveSegments.empty());
    EXPECT_TRUE(client.ResumedSegments.empty());
    EXPECT_TRUE(client.FinishedSegments.empty());
}

// A slot whose file 0 is served from one address in segments.
struct SegmentedFile {
    std::string Address;
    fs::path Target;
    std::vector<TDownloadResult> Results;

    // Every unpause answers with the same address and target and a size of 300.
    void Attach(TDownloadClient& client) {
        client.OnUnPauseFile = [this](TDownloadClient&, int fileIndex, TURLData& data) {
            data.Address = Address;
            data.TargetFile = Target.string();
            data.FileIndex = fileIndex;
            return std::int64_t{300};
        };
        client.OnFileDone = [this](TDownloadClient&, const TDownloadResult& result) {
            Results.push_back(result);
        };
    }
};

// True only when all five segment lists are empty.
bool NoSegments(const TDownloadClient& client) {
    return client.ActiveSegments.empty() && client.QueuedSegments.empty() &&
           client.PausedSegments.empty() && client.ResumedSegments.empty() &&
           client.FinishedSegments.empty();
}

TEST_F(DownloadingTest, RangeRefusedFetchesTheWholeFileOnce) {
    const std::string body = Body(300);
    // A streamed answer: the server cannot cut a range out of it.
    LoopbackServer server(
        {TRoute("/data", [&body](const httplib::Request&, httplib::Response& response) {
            // A chunked provider sends no length, so the answer cannot serve a byte range.
            response.status = 200;
            response.set_chunked_content_provider("application/octet-stream",
                                                  [&body](std::size_t, httplib::DataSink& sink) {
                                                      sink.write(body.data(), body.size());
                                                      sink.done();
                                                      return true;
                                                  });
        })});
    TDownloader pool;
    TDownloadClient& client = pool.NewClient();
    SegmentedFile file{server.Url("/data"), dir_ / "data.bin.temp", {}};
    file.Attach(client);
    // A leftover part file from an earlier run, which must not survive.
    WriteFile(file.Target.string() + ".3", "stale");
    // Three queued parts of file 0 starting at 0, 100 and 200, with part numbers 1 to 3 and a last
    // field of 0.
    client.QueuedSegments = {{0, 0, 1, 0}, {0, 100, 2, 0}, {0, 200, 3, 0}};

    pool.SetThreadCount(3);
    // Also waits for every connection to close, so no late part can add a result after the check.
    ASSERT_TRUE(RunLoopUntil([&] { return !file.Results.empty() && client.ConnectionCount == 0; }));
    // Only one result: the whole file was fetched once, not three times.
    ASSERT_EQ(file.Results.size(), 1u);
    EXPECT_EQ(file.Results[0].Status, FileStatus::Success);
    EXPECT_EQ(testing::FileText(file.Target), body);
    for (int part = 1; part <= 3; ++part)
        EXPECT_FALSE(fs::exists(file.Target.string() + "." + std::to_string(part))) << part;
    EXPECT_TRUE(NoSegments(client));
}

TEST_F(DownloadingTest, FailedSegmentDropsThePartsOfItsFile) {
    // Every request is answered with status 500.
    LoopbackServer server({TRoute("/data", "gone", {}, 500)});
    TDownloader pool;
    TDownloadClient& client = pool.NewClient();
    SegmentedFile file{server.Url("/data"), dir_ / "data.bin.temp", {}};
    file.Attach(client);
    WriteFile(file.Target.string() + ".2", "partial");
    client.QueuedSegments = {{0, 0, 1, 0}};
    // The paused part belongs to the same file 0, so the failure of part 1 must also discard it.
    client.PausedSegments = {{0, 100, 2, 0}};

    pool.SetThreadCount(1);
    ASSERT_TRUE(RunLoopUntil([&] { return !file.Results.empty(); }));
    ASSERT_EQ(file.Results.size(), 1u);
    EXPECT_EQ(file.Results[0].Status, FileStatus::Failed);
    EXPECT_TRUE(NoSegments(client));
    EXPECT_FALSE(fs::exists(file.Target.string() + ".1"));
    EXPECT_FALSE(fs::exists(file.Target.string() + ".2"));
    // No part file remains, and neither does a target.
    EXPECT_FALSE(fs::exists(file.Target));
}

TEST_F(DownloadingTest, AbortedSegmentIsParkedForTheNextRun) {
    HeldServer server("late");
    TDownloader pool;
    TDownloadClient& client = pool.NewClient();
    SegmentedFile file{server.Url("/slow"), dir_ / "data.bin.temp", {}};
    file.Attach(client);
    // Start 100, part 2, Reserved 7, so the test can check that these survive the abort.
    client.QueuedSegments = {{0, 100, 2, 7}};
    pool.SetThreadCount(1);
    ASSERT_EQ(client.ActiveSegments.size(), 1u);

    // Index 3 is past the only thread, so nothing is aborted.
    pool.AbortThread(3);  // outside the pool: only logged
    pool.AbortThread(0);
    ASSERT_TRUE(RunLoopUntil([&] { return !file.Results.empty(); }));
    EXPECT_EQ(file.Results[0].Status, FileStatus::Aborted);
    // The aborted result carries status code 1001.
    EXPECT_EQ(file.Results[0].StatusCode, 1001);
    EXPECT_TRUE(client.ActiveSegments.empty());
    ASSERT_EQ(client.PausedSegments.size(), 1u);
    EXPECT_EQ(client.PausedSegments[0].Start, 100);
    // The aborted part goes back to PausedSegments with its start and Reserved unchanged.
    EXPECT_EQ(client.PausedSegments[0].Reserved, 7);

    // A pausing owner writes the list before the timer would resume it.
    EXPECT_EQ(client.SegmentsText(), "segment\r\n0\r\n100\r\n2\r\n7\r\npaused\r\n");
}

TEST_F(DownloadingTest, AnOwnerTakingNoWorkKeepsWhatItParked) {
    const std::string body = Body(300);
    LoopbackServer server(
        {TRoute("/data", [&body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "application/octet-stream");
        })});
    const fs::path target = dir_ / "data.bin.temp";
    struct TCase {
        const char* Parked;
        std::function<void(TDownloadClient&)> Park;
    };
    // Each row parks work in a different list, and each must survive a fill in which the owner
    // returns no work.
    const TCase cases[] = {
        {"a whole file cut off by a pause",
         [&](TDownloadClient& client) {
             WriteFile(target, body.substr(0, 120));
             client.PausedSegments = {{0, 0, 0, 0}};
             client.PausedSegments[0].FileSize = 300;
             client.PausedSegments[0].Validator = "\"v1\"";
         }},
        {"a queued part", [](TDownloadClient& client) { client.QueuedSegments = {{0, 0, 1, 0}}; }},
        {"a file to fetch again", [](TDownloadClient& client) { client.RefetchFiles = {0}; }},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Parked);
        // Each row starts without the previous row's target file.
        fs::remove(target);
        TDownloader pool;
        TDownloadClient& client = pool.NewClient();
        bool taking = false;
        client.OnUnPauseFile = [&](TDownloadClient&, int fileIndex, TURLData& data) {
            // Returning 0 with no address tells the pool that there is no work for this file now.
            if (!taking) return std::int64_t{0};  // as a paused or stopping job answers
            data.Address = server.Url("/data");
            data.TargetFile = target.string();
            data.FileIndex = fileIndex;
            return std::int64_t{300};
        };
        std::vector<TDownloadResult> results;
        client.OnFileDone = [&](TDownloadClient&, const TDownloadResult& result) {
            results.push_back(result);
        };
        row.Park(client);
        // A snapshot of both record texts, compared after the refill to prove nothing was dropped
        // or started.
        const std::string parked = client.SegmentsText() + client.SegmentChecksText();
        const std::vector<int> refetch = client.RefetchFiles;

        // A refill while the job is paused starts nothing and loses nothing.
        pool.SetThreadCount(2);
        // Two threads exist, but the owner gave no work, so no connection was taken.
        EXPECT_EQ(client.ConnectionCount, 0);
        EXPECT_TRUE(results.empty());
        EXPECT_EQ(client.SegmentsText() + client.SegmentChecksText(), parked);
        EXPECT_EQ(client.RefetchFiles, refetch);

        // The run that continues the job completes the file.
        taking = true;
        // Asks the pool to fill its connections again, now that the hook hands out the file.
        pool.Kick();
        ASSERT_TRUE(RunLoopUntil([&] { return !results.empty() && client.ConnectionCount == 0; }));
        EXPECT_EQ(results[0].Status, FileStatus::Success);
        EXPECT_EQ(testing::FileText(target), body);
        EXPECT_TRUE(NoSegments(client));
        // A file that is fetched again is removed from RefetchFiles once it completes.
        EXPECT_TRUE(client.RefetchFiles.empty());
    }
}

TEST_F(DownloadingTest, AbortingOrRemovingASlotFreesItsConnections) {
    HeldServer server("late");
    TDownloader pool;
    TDownloadClient& first = pool.NewClient();
    TDownloadClient& second = pool.NewClient();
    Feeder firstFeed, secondFeed;
    firstFeed.Addresses = {server.Url("/slow"), server.Url("/slow")};
    Feed(first, firstFeed);
    Feed(second, secondFeed);
    // second gets a larger value, so first, which has work, takes both connections.
    second.SetPriority(2);
    pool.SetThreadCount(2);
    ASSERT_EQ(first.ConnectionCount, 2);

    // An aborted transfer is reported and its connection waits for the timer.
    first.Abort();
    ASSERT_TRUE(RunLoopUntil([&] { return firstFeed.Results.size() == 2; }));
    for (const auto& result : firstFeed.Results) {
        EXPECT_EQ(result.Status, FileStatus::Aborted);
        EXPECT_EQ(result.StatusCode, 1001);
    }
    // Both aborted transfers were reported, and first holds no connection now.
    EXPECT_EQ(first.ConnectionCount, 0);

    // Removing the slot stops its transfers without reporting them; the
    // connections then serve the other slot.
    firstFeed.Addresses = {server.Url("/slow"), server.Url("/slow")};
    // The connections waiting for the timer pick up first's two new addresses.
    ASSERT_TRUE(RunLoopUntil([&] { return first.ConnectionCount == 2; }));
    firstFeed.Results.clear();
    secondFeed.Addresses = {server.Url("/slow"), server.Url("/slow")};
    // first is dropped from Clients, and its held transfers end without calling OnFileDone.
    pool.RemoveClient(first);
    EXPECT_EQ(pool.Clients.size(), 1u);
    // The freed connections move straight to second, which now has two addresses.
    EXPECT_EQ(second.ConnectionCount, 2);
    // Lets the held handlers answer, so second's transfers can finish.
    server.Release();
    ASSERT_TRUE(RunLoopUntil([&] { return secondFeed.Results.size() == 2; }));
    EXPECT_TRUE(firstFeed.Results.empty());
    for (const auto& result : secondFeed.Results) EXPECT_EQ(result.Status, FileStatus::Success);
}

TEST_F(DownloadingTest, SegmentsAreWrittenPausedFirst) {
    TDownloader pool;
    TDownloadClient& client = pool.NewClient();
    // Pushed onto separate lists, so the text order comes from SegmentsText, not from the order of
    // insertion.
    client.PausedSegments.push_back({5, 1000, 2, 0});
    client.QueuedSegments.push_back({6, 0, 1, 4});
    EXPECT_EQ(client.SegmentsText(),
              "segment\r\n5\r\n1000\r\n2\r\n0\r\npaused\r\n"
              "segment\r\n6\r\n0\r\n1\r\n4\r\nqueued\r\n");
}

TEST_F(DownloadingTest, SegmentChecksTravelBesideTheSegmentRecords) {
    TDownloader pool;
    TDownloadClient& client = pool.NewClient();
    client.PausedSegments = {{3, 0, 0, 0}, {3, 500, 1, 0}, {4, 0, 0, 0}};
    // Only records with a file size or a validator have something to store in the checks text.
    client.PausedSegments[0].FileSize = 900;
    client.PausedSegments[0].Validator = "\"tag\"";
    client.PausedSegments[1].FileSize = 900;
    // Segments and checks go to two files, so a reader of the segment file alone still sees the
    // same records.
    WriteFile(dir_ / "Segments.dat", client.SegmentsText());
    WriteFile(dir_ / "SegmentChecks.dat", client.SegmentChecksText());
    // The segment records stay as they always were.
    EXPECT_EQ(testing::FileText(dir_ / "Segments.dat"),
              "segment\r\n3\r\n0\r\n0\r\n0\r\npaused\r\n"
              "segment\r\n3\r\n500\r\n1\r\n0\r\npaused\r\n"
              "segment\r\n4\r\n0\r\n0\r\n0\r\npaused\r\n");

    TDownloadClient& next = pool.NewClient();
    // A new slot reads both files back, and the checks are matched to the paused records already
    // loaded.
    next.ReadSegments((dir_ / "Segments.dat").string());
    next.ReadSegmentChecks((dir_ / "SegmentChecks.dat").string());
    ASSERT_EQ(next.PausedSegments.size(), 3u);
    EXPECT_EQ(next.PausedSegments[0].FileSize, 900);
    EXPECT_EQ(next.PausedSegments[0].Validator, "\"tag\"");
    EXPECT_EQ(next.PausedSegments[1].FileSize, 900);
    // A record with a size but no validator reads back an empty validator, and one with neither
    // keeps size 0.
    EXPECT_EQ(next.PausedSegments[1].Validator, "");
    EXPECT_EQ(next.PausedSegments[2].FileSize, 0);

    // A value that would add a line to a request, or a broken record, is refused.
    for (const char* text :
         {"check\r\n3\r\n0\r\n0\r\n900\r\n\"a\"\x01X-Evil: 1\r\n", "check\r\n3\r\n0\r\n0\r\n",
          "segment\r\n3\r\n0\r\n0\r\n900\r\nx\r\n", "check\r\n3\r\n0\r\n0\r\n-5\r\nx\r\n"}) {
        // Each bad text must throw with the checks-file message. Reaching ADD_FAILURE means
        // nothing was thrown.
        WriteFile(dir_ / "bad.dat", text);
        try {
            next.ReadSegmentChecks((dir_ / "bad.dat").string());
            ADD_FAILURE() << text;
        } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), "Error in segment checks file") << text;
        }
    }
}

TEST_F(DownloadingTest, SegmentFileErrors) {
    TDownloader pool;
    TDownloadClient& client = pool.NewClient();
    // A missing segment file is not an error and leaves the lists empty.
    client.ReadSegments((dir_ / "missing.dat").string());
    EXPECT_TRUE(client.QueuedSegments.empty());
    for (const char* text :
         {"queued\r\n", "segment\r\n1\r\n", "segment\r\nx\r\n0\r\n0\r\n0\r\nqueued\r\n"}) {
        // An unknown first tag, a record cut short, and a non-numeric file index each throw the
        // segment-file message.
        WriteFile(dir_ / "bad.dat", text);
        try {
            client.ReadSegments((dir_ / "bad.dat").string());
            ADD_FAILURE() << text;
        } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), "Error in Segment file") << text;
        }
    }

    // Without the owner's hook a queued segment cannot be started: the fill
    // loop logs it and goes on.
    client.QueuedSegments.push_back({0, 0, 1, 0});
    // With no OnUnPauseFile hook the queued segment cannot start, yet SetThreadCount still returns
    // without throwing.
    pool.SetThreadCount(1);
    // Calling FillThread directly lets the exception escape, and no connection is taken.
    EXPECT_THROW(pool.FillThread(0), Exception);
    EXPECT_EQ(client.ConnectionCount, 0);
}

}  // namespace
}  // namespace quillon
