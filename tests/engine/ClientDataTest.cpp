#include "engine/ClientData.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "engine/Downloading.h"
#include "engine/HostileAnswers.h"
#include "engine/LoopbackServer.h"
#include "engine/ParseThread.h"
#include "engine/RawServer.h"
#include "engine/SiteLogin.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::RunLoopUntil;
using test::TRoute;
using test::TSiteFile;
using test::TTestSite;

TSiteFile Served(std::string type, std::string body) {
    TSiteFile file;
    file.ContentType = std::move(type);
    file.Body = std::move(body);
    return file;
}

TSiteFile Page(std::string body) {
    return Served("text/html", std::move(body));
}

TSiteFile Redirect(std::string location) {
    TSiteFile file;
    file.Status = 302;
    file.Location = std::move(location);
    return file;
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Sets a number among the settings for the scope of a test.
class ScopedSetting {
public:
    ScopedSetting(int TSettings::*field, int value) : field_(field), old_(Settings().*field) {
        Settings().*field = value;
    }
    ~ScopedSetting() { Settings().*field_ = old_; }

private:
    int TSettings::*field_;
    int old_;
};

// A job started the way the engine starts one: a real pool and slot, the
// slot's events going to the job, and the file list growing kicking the pool.
class ClientDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        pool_ = std::make_unique<TDownloader>();
        site_.SetName("Test site");
        site_.SetFolder(folder_.Path("site/"));
    }
    // The pool goes before the servers, so that no server waits for its
    // kept-alive connections to time out.
    void TearDown() override {
        StopJob();
        pool_.reset();
    }

    // Servers live as long as the test's pool.
    TTestSite& Web() { return *webs_.emplace_back(std::make_unique<TTestSite>()); }
    LoopbackServer& Serve(std::vector<TRoute> routes) {
        return *servers_.emplace_back(std::make_unique<LoopbackServer>(std::move(routes)));
    }

    TClientData& Start(SiteAction action, bool automated = false) {
        StopJob();
        completed_ = finished_ = false;
        slot_ = &pool_->NewClient();
        job_ = std::make_unique<TClientData>(site_, *pool_, *slot_, action, false, automated);
        TClientData& job = *job_;
        slot_->OnGetURL = [&job](TDownloadClient&, TURLData& data) { return job.GetNextURL(data); };
        slot_->OnFileDone = [&job](TDownloadClient&, const TDownloadResult& result) {
            job.FileDone(result);
        };
        slot_->OnLocationChange = [&job](TDownloadClient&, int connection,
                                         const std::string& address) {
            job.LocationChange(address, connection);
        };
        job.InitialiseDownload();
        job.OnListChanged = [this](TClientData&) { pool_->Kick(); };
        job.OnComplete = [this](TClientData&) { completed_ = true; };
        job.OnSiteFinished = [this](TSite*) { finished_ = true; };
        return job;
    }
    // Lets the pool work until the download part of the run is over.
    void RunToEnd(int connections = 3) {
        pool_->SetThreadCount(connections);
        ASSERT_TRUE(RunLoopUntil([&] { return completed_ || finished_; }, 20000));
    }
    // Waits until the file at address is coming in, then pauses the job.
    void PauseWhileFetching(TClientData& job, const std::string& address) {
        ASSERT_TRUE(RunLoopUntil([&] {
            const int index = job.FileList.IndexOf(address, "");
            return index >= 0 && slot_->BytesReceived > 1000 &&
                   job.FileList.Get(index)->GetStatus() == FileStatus::Downloading;
        }));
        job.QuickPause();
        job.ParseDone(0);
    }
    // As the engine ends a job: the slot goes first, then the job.
    void StopJob() {
        if (slot_ != nullptr) pool_->RemoveClient(*slot_);
        slot_ = nullptr;
        job_.reset();
    }

    std::string SiteFile(const std::string& name) const { return site_.Folder() + name; }
    std::string DataFile(const std::string& name) const { return SiteFile("Quillon/" + name); }

    // The texts of "Strip.log", without their time.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        std::istringstream in(testing::FileText(DataFile("Strip.log")));
        for (std::string line; std::getline(in, line);) {
            const std::size_t mark = line.find(": ");
            texts.push_back(mark == std::string::npos ? line : line.substr(mark + 2));
        }
        return texts;
    }
    int Entry(const std::string& address) const { return job_->FileList.IndexOf(address, ""); }
    TFileDataHandle Get(const std::string& address) const {
        return job_->FileList.Get(Entry(address));
    }

    testing::TempFolder folder_;
    std::vector<std::unique_ptr<TTestSite>> webs_;
    std::vector<std::unique_ptr<LoopbackServer>> servers_;
    TSite site_;
    std::unique_ptr<TDownloader> pool_;
    TDownloadClient* slot_ = nullptr;
    std::unique_ptr<TClientData> job_;
    bool completed_ = false, finished_ = false;
};

TEST_F(ClientDataTest, DownloadsASiteIntoTempFilesAndRecordsEveryResult) {
    TTestSite& web = Web();
    web.Put("/", Page("<a href=a.html>a</a> <img src=pics/p.gif> <a href=missing.html>m</a>"));
    web.Put("/a.html", Page("<a href=/>home</a> <a href=b.html>b</a>"));
    web.Put("/b.html", Page("b"));
    web.Put("/pics/p.gif", Served("image/gif", "GIF89a"));
    site_.SetFirstStartAddress(web.Url("/"));
    TClientData& job = Start(saStrip);
    RunToEnd();

    EXPECT_EQ(job.State, jsComplete);
    EXPECT_EQ(job.EndStatus, esCompleteWorking);
    // A folder address is stored as its "index.html".
    EXPECT_EQ(job.FileList.Get(0)->GetLocalName(), SiteFile("index.html"));
    // Until the parse pass, files stay under their ".temp" names.
    const std::pair<const char*, const char*> arrived[] = {{"/", "index.html"},
                                                           {"/a.html", "a.html"},
                                                           {"/b.html", "b.html"},
                                                           {"/pics/p.gif", "pics/p.gif"}};
    for (const auto& [path, name] : arrived) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Get(web.Url(path))->GetStatus(), FileStatus::Success);
        EXPECT_TRUE(fs::exists(SiteFile(name) + ".temp"));
        EXPECT_FALSE(fs::exists(SiteFile(name)));
    }
    TFileDataHandle missing = Get(web.Url("/missing.html"));
    EXPECT_EQ(missing->GetStatus(), FileStatus::Failed);
    EXPECT_EQ(missing->GetStatusCode(), 404);
    EXPECT_EQ(missing->GetRetries(), -1);
    EXPECT_EQ(site_.Pages(), 3);
    EXPECT_EQ(site_.NewPages(), 3);

    const std::vector<std::string> log = LogTexts();
    EXPECT_TRUE(Contains(log, "Action=Strip"));
    EXPECT_TRUE(Contains(log, "Done: " + std::to_string(Entry(web.Url("/missing.html"))) + " " +
                                  web.Url("/missing.html") + " Failed"));
    EXPECT_TRUE(Contains(log, ": Fail " + web.Url("/missing.html")));
    EXPECT_TRUE(Contains(log, "EndStatus = CompleteWorking"));
    // Address and local name of every file that arrived, for a repair.
    EXPECT_NE(testing::FileText(DataFile("Recover.log"))
                  .find(web.Url("/a.html") + "\n" + SiteFile("a.html") + "\n"),
              std::string::npos);
}

TEST_F(ClientDataTest, StartAddressesGetTheirLocalNamesAndFaviconEntries) {
    TTestSite& web = Web();
    struct Case {
        std::string start, localName;
        std::vector<std::string> faviconFolders;
    };
    const Case cases[] = {
        {"/a/b/c.html", "c.html", {"/a/b/c/", "/a/b/", "/a/", "/"}},
        {"/docs/", "index.html", {"/docs/", "/"}},
        {"/", "index.html", {"/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        site_.SetFirstStartAddress(web.Url(c.start));
        TClientData& job = Start(saStrip);
        ASSERT_EQ(job.FileList.Count(), 1 + static_cast<int>(c.faviconFolders.size()));
        EXPECT_EQ(job.FileList.Get(0)->GetLocalName(), SiteFile(c.localName));
        EXPECT_EQ(job.FileList.Get(0)->GetFlags() & ffStartAddress, ffStartAddress);
        for (std::size_t i = 0; i < c.faviconFolders.size(); ++i) {
            TFileDataHandle icon = job.FileList.Get(static_cast<int>(i) + 1);
            EXPECT_EQ(icon->GetURL(), web.Url(c.faviconFolders[i] + "favicon.ico"));
            EXPECT_EQ(icon->GetLocalName(), DataFile("favicon0" + std::to_string(i + 1) + ".ico"));
            EXPECT_EQ(icon->GetFlags(), ffNameFixed);
        }
    }
}

TEST_F(ClientDataTest, TimedOutFilesGetAsManyAttemptsAsTheRetriesSetting) {
    // Answers only once the test is over, long after the one-second time-out.
    struct Slow {
        std::atomic<int> requests{0};
        std::atomic<bool> over{false};
    };
    auto answers = std::make_shared<Slow>();
    LoopbackServer& server = Serve(
        {TRoute("/slow.html", [answers](const httplib::Request&, httplib::Response& response) {
            ++answers->requests;
            for (int i = 0; i < 1000 && !answers->over; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("late", "text/html");
        })});
    TConnectionSettings connection;
    connection.TimeOutSeconds = 1;
    pool_->SetConnection(connection);
    for (int retries : {3, 1}) {
        SCOPED_TRACE(retries);
        ScopedSetting setting(&TSettings::Retries, retries);
        answers->requests = 0;
        site_.SetFirstStartAddress(server.Url("/slow.html"));
        TClientData& job = Start(saStrip);
        RunToEnd(2);

        TFileDataHandle slow = job.FileList.Get(0);
        EXPECT_EQ(slow->GetStatus(), FileStatus::TimedOut);
        EXPECT_EQ(slow->GetRetries(), -1);
        EXPECT_EQ(answers->requests.load(), retries);
        const std::vector<std::string> log = LogTexts();
        EXPECT_EQ(
            std::count(log.begin(), log.end(), "Done: 0 " + server.Url("/slow.html") + " TimedOut"),
            retries);
        // A time-out shows a server that answers: the run did start.
        EXPECT_EQ(job.EndStatus, esCompleteWorking);
    }
    answers->over = true;
}

TEST_F(ClientDataTest, OnlyAFirstResultWithoutAnAnswerEndsTheRunAsNotStarted) {
    TTestSite& web = Web();
    struct Case {
        std::string start;
        TEndStatus endStatus;
        int endCode;
    };
    const Case cases[] = {
        {"http://nonexistent.invalid/", esNotStarted, 1002},
        {web.Url("/missing.html"), esCompleteWorking, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        site_.SetFirstStartAddress(c.start);
        TClientData& job = Start(saStrip);
        RunToEnd();
        EXPECT_EQ(job.EndStatus, c.endStatus);
        EXPECT_EQ(job.EndCode, c.endCode);
        if (c.endStatus == esNotStarted) {
            EXPECT_FALSE(job.EndText.empty());
            const std::vector<std::string> log = LogTexts();
            EXPECT_TRUE(Contains(log, "EndStatus = NotStarted: 1002  " + job.EndText));
        }
    }
}

TEST_F(ClientDataTest, QuickPauseKeepsTheListAndContinueFetchesOnlyTheAbortedFile) {
    auto released = std::make_shared<std::atomic<bool>>(false);
    LoopbackServer& server = Serve({
        TRoute("/", "<a href=a.html>a</a> <a href=held.html>h</a> <a href=missing.html>m</a>",
               {{"Content-Type", "text/html"}}),
        TRoute("/a.html", "a", {{"Content-Type", "text/html"}}),
        TRoute("/held.html",
               [released](const httplib::Request&, httplib::Response& response) {
                   for (int i = 0; i < 1000 && !*released; ++i)
                       std::this_thread::sleep_for(std::chrono::milliseconds(10));
                   response.set_content("held", "text/html");
               }),
    });
    site_.SetFirstStartAddress(server.Url("/"));
    TClientData& first = Start(saStrip);
    pool_->SetThreadCount(3);
    auto settled = [&](const std::string& path) {
        const int index = Entry(server.Url(path));
        return index >= 0 && first.FileList.Get(index)->GetRetries() == -1;
    };
    ASSERT_TRUE(RunLoopUntil([&] {
        const int held = Entry(server.Url("/held.html"));
        return settled("/a.html") && settled("/missing.html") && held >= 0 &&
               first.FileList.Get(held)->GetStatus() == FileStatus::Downloading;
    }));

    first.QuickPause();
    EXPECT_TRUE(finished_);
    EXPECT_FALSE(completed_);  // no parse pass
    EXPECT_EQ(first.State, jsPausedNoParse);
    EXPECT_EQ(first.EndStatus, esPaused);
    EXPECT_EQ(site_.PausedState(), psDownloadingNoParse);
    EXPECT_EQ(Get(server.Url("/held.html"))->GetStatus(), FileStatus::Aborted);
    first.ParseDone(0);
    *released = true;

    const std::size_t before = server.Requested().size();
    Start(saContinueStrip);
    RunToEnd();
    const std::vector<std::string> requested = server.Requested();
    EXPECT_EQ(std::vector<std::string>(requested.begin() + static_cast<std::ptrdiff_t>(before),
                                       requested.end()),
              std::vector<std::string>{"/held.html"});
    EXPECT_EQ(Get(server.Url("/held.html"))->GetStatus(), FileStatus::Success);
    EXPECT_TRUE(Contains(LogTexts(), "Was Aborted: " + server.Url("/held.html")));
}

// The value of a request header line, "" when absent.
std::string RequestHeader(const std::string& header, const std::string& name) {
    std::istringstream lines(header);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > name.size() && line[name.size()] == ':' &&
            QString::fromStdString(line.substr(0, name.size()))
                    .compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            return line.substr(line.find_first_not_of(' ', name.size() + 1));
    }
    return "";
}

// A server of one large file, "/big.bin". The first `held` answers for it stop
// half way until released, one Release() each, so that the test can pause the
// job in the middle; later requests meet the answer under test.
class ResumeServer {
public:
    enum Behaviour { Honours, Ignores, Unsatisfiable, OtherStart, RangeUnder200 };

    explicit ResumeServer(Behaviour behaviour, std::size_t held = 1)
        : behaviour_(behaviour),
          held_(held),
          raw_([this](const std::string& header) { return Answer(header); }) {}

    std::string Url(const std::string& path) const { return raw_.Url(path); }
    void Release() { ++released_; }
    // The file changes: another body under another tag.
    void Change(std::string body) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
        tag_ = "\"v2\"";
    }
    // The Range and If-Range headers of every request for the file.
    std::vector<std::pair<std::string, std::string>> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    static std::string Body(char seed) {
        std::string body(256 * 1024, ' ');
        for (std::size_t k = 0; k < body.size(); ++k)
            body[k] = static_cast<char>(seed + (k * 7 + k / 1000) % 26);
        return body;
    }

private:
    test::TRawAnswer Answer(const std::string& header) {
        const std::string path = header.substr(4, header.find(' ', 4) - 4);
        if (path == "/")
            return {Reply("200 OK", "Content-Type: text/html\r\n", "<a href=big.bin>b</a>")};
        if (path != "/big.bin") return {Reply("404 Not Found", "", "")};
        std::lock_guard lock(mutex_);
        const std::string range = RequestHeader(header, "Range");
        requests_.emplace_back(range, RequestHeader(header, "If-Range"));
        const std::string whole = "Content-Type: application/octet-stream\r\nETag: " + tag_ +
                                  "\r\nAccept-Ranges: bytes\r\n";
        const std::size_t number = requests_.size();
        auto hold = [&](test::TRawAnswer answer, std::size_t bodySize) {
            if (number <= held_) {
                answer.HoldAt = answer.Bytes.size() - bodySize / 2;
                answer.Released = [this, number] { return released_ >= number; };
            }
            return answer;
        };
        if (number == 1) return hold(Reply("200 OK", whole, body_), body_.size());
        const std::size_t from =
            range.starts_with("bytes=") ? std::stoul(range.substr(6)) : std::string::npos;
        const bool current = RequestHeader(header, "If-Range") == tag_;
        if (from == std::string::npos || !current || behaviour_ == Ignores)
            return {Reply("200 OK", whole, body_)};
        const std::string total = std::to_string(body_.size());
        if (behaviour_ == Unsatisfiable)
            return {
                Reply("416 Range Not Satisfiable", "Content-Range: bytes */" + total + "\r\n", "")};
        const std::size_t start = behaviour_ == OtherStart ? 0 : from;
        return hold(Reply(behaviour_ == RangeUnder200 ? "200 OK" : "206 Partial Content",
                          whole + "Content-Range: bytes " + std::to_string(start) + "-" +
                              std::to_string(body_.size() - 1) + "/" + total + "\r\n",
                          body_.substr(start)),
                    body_.size() - start);
    }
    static std::string Reply(const std::string& status, const std::string& headers,
                             const std::string& body) {
        return "HTTP/1.1 " + status + "\r\n" + headers +
               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
               body;
    }

    const Behaviour behaviour_;
    std::mutex mutex_;
    std::string body_ = Body('a');
    std::string tag_ = "\"v1\"";
    std::vector<std::pair<std::string, std::string>> requests_;
    const std::size_t held_;
    std::atomic<std::size_t> released_{0};
    test::RawServer raw_;  // last: it answers from the members above
};

TEST_F(ClientDataTest, AFileCutOffByAPauseIsContinuedWithARangeRequest) {
    struct Row {
        const char* name;
        ResumeServer::Behaviour behaviour;
        bool changes;          // the file changes between the pause and the continue
        std::size_t requests;  // for the file, the first one included
    };
    const Row rows[] = {
        {"range honoured", ResumeServer::Honours, false, 2},
        {"range ignored", ResumeServer::Ignores, false, 2},
        {"file changed", ResumeServer::Honours, true, 2},
        {"range not satisfiable", ResumeServer::Unsatisfiable, false, 3},
        {"other bytes than asked for", ResumeServer::OtherStart, false, 3},
        {"a range sent as 200", ResumeServer::RangeUnder200, false, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(site_.Folder());
        ResumeServer server(row.behaviour);
        site_.SetFirstStartAddress(server.Url("/"));
        TClientData& first = Start(saStrip);
        pool_->SetThreadCount(1);
        PauseWhileFetching(first, server.Url("/big.bin"));
        const std::string temp = Get(server.Url("/big.bin"))->GetLocalName() + ".temp";
        ASSERT_TRUE(fs::exists(temp));
        const auto kept = fs::file_size(temp);
        EXPECT_GT(kept, 0u);
        EXPECT_TRUE(fs::exists(DataFile("SegmentChecks.dat")));
        server.Release();
        std::string expected = ResumeServer::Body('a');
        if (row.changes) {
            expected = ResumeServer::Body('A');
            server.Change(expected);
        }

        Start(saContinueStrip);
        RunToEnd(1);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), row.requests);
        EXPECT_EQ(requests[1].first, "bytes=" + std::to_string(kept) + "-");
        EXPECT_EQ(requests[1].second, "\"v1\"");
        if (row.requests == 3) {
            EXPECT_EQ(requests[2].first, "");
        }
        {
            TFileDataHandle big = Get(server.Url("/big.bin"));
            EXPECT_EQ(big->GetStatus(), FileStatus::Success);
            EXPECT_EQ(big->GetStatusCode(), 200);
            EXPECT_EQ(big->GetFileSize(), static_cast<std::int64_t>(expected.size()));
        }
        EXPECT_TRUE(testing::FileText(temp) == expected);
        EXPECT_FALSE(fs::exists(temp + ".1"));
        EXPECT_FALSE(fs::exists(DataFile("SegmentChecks.dat")));
        StopJob();
    }
}

TEST_F(ClientDataTest, AFilePausedTwiceIsJoinedFromItsThreeParts) {
    ResumeServer server(ResumeServer::Honours, 2);
    site_.SetFirstStartAddress(server.Url("/"));
    pool_->SetThreadCount(1);
    PauseWhileFetching(Start(saStrip), server.Url("/big.bin"));
    server.Release();
    PauseWhileFetching(Start(saContinueStrip), server.Url("/big.bin"));
    // Both parts are written: the second continues the first.
    const std::string segments = testing::FileText(DataFile("Segments.dat"));
    EXPECT_EQ(std::count(segments.begin(), segments.end(), '\n'), 12) << segments;
    server.Release();

    Start(saContinueStrip);
    RunToEnd(1);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string temp = Get(server.Url("/big.bin"))->GetLocalName() + ".temp";
    EXPECT_TRUE(testing::FileText(temp) == ResumeServer::Body('a'));
    auto offset = [](const std::string& range) { return std::stoll(range.substr(6)); };
    EXPECT_GT(offset(requests[2].first), offset(requests[1].first));
    EXPECT_GT(offset(requests[1].first), 0);
    EXPECT_EQ(requests[2].second, "\"v1\"");
    EXPECT_EQ(Get(server.Url("/big.bin"))->GetStatus(), FileStatus::Success);
    for (const char* part : {".1", ".2"}) EXPECT_FALSE(fs::exists(temp + part)) << part;
}

TEST_F(ClientDataTest, AContinueThatDiesMidRangeIsFollowedByAWholeFetch) {
    ResumeServer server(ResumeServer::Honours, 2);
    site_.SetFirstStartAddress(server.Url("/"));
    pool_->SetThreadCount(1);
    PauseWhileFetching(Start(saStrip), server.Url("/big.bin"));
    server.Release();
    // The process goes away while the rest comes in: nothing is written.
    Start(saContinueStrip);
    ASSERT_TRUE(RunLoopUntil([&] { return slot_->BytesReceived > 1000; }));
    StopJob();
    EXPECT_FALSE(fs::exists(DataFile("Segments.dat")));
    server.Release();

    Start(saContinueStrip);
    RunToEnd(1);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[1].first, "");
    EXPECT_EQ(requests[2].first, "");
    const std::string temp = Get(server.Url("/big.bin"))->GetLocalName() + ".temp";
    EXPECT_TRUE(testing::FileText(temp) == ResumeServer::Body('a'));
}

TEST_F(ClientDataTest, ContinueWithoutASavedListStartsFromTheStartAddresses) {
    LoopbackServer& server = Serve({
        TRoute("/", "<a href=a.html>a</a>", {{"Content-Type", "text/html"}}),
        TRoute("/a.html", "a", {{"Content-Type", "text/html"}}),
    });
    site_.SetFirstStartAddress(server.Url("/"));
    ASSERT_FALSE(std::filesystem::exists(DataFile("FileList.dat")));
    Start(saContinueStrip);
    RunToEnd();
    EXPECT_TRUE(Contains(LogTexts(), "***FileList has no entries"));
    EXPECT_EQ(Get(server.Url("/"))->GetStatus(), FileStatus::Success);
    EXPECT_EQ(Get(server.Url("/a.html"))->GetStatus(), FileStatus::Success);
}

TEST_F(ClientDataTest, QuickUpdateRechecksOnlyPagesAndFilesNeverFetched) {
    TTestSite& web = Web();
    web.Put("/", Page("home"));
    web.Put("/old.gif", Served("image/gif", "GIF89a old"));
    web.Put("/new.gif", Served("image/gif", "GIF89a new"));
    site_.SetFirstStartAddress(web.Url("/"));
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick);
        StopJob();  // its checkpoint writer must not write into the folder being removed
        fs::remove_all(site_.Folder());
        {
            // The list a full download left behind.
            TDiskFileList list("", site_.Folder());
            struct Stored {
                const char* path;
                const char* local;
                FileStatus status;
                const char* type;
            };
            for (const Stored& s : {Stored{"/", "index.html", FileStatus::Success, "text/html"},
                                    Stored{"/old.gif", "old.gif", FileStatus::Success, "image/gif"},
                                    Stored{"/new.gif", "new.gif", FileStatus::NewWaiting, ""}}) {
                const int index =
                    AddFile(list, web.Url(s.path), "", 0, "", -1, 0, 0, 0, SiteFile(s.local));
                TFileDataHandle entry = list.Get(index);
                entry->SetStatus(s.status);
                entry->SetFileType(s.type);
                if (s.status == FileStatus::Success) {
                    entry->SetRetries(-1);
                    entry->SetFilePresent(true);
                    folder_.Write("site/" + std::string(s.local), "stored");
                }
            }
            fs::create_directories(DataFile(""));
            list.Save(DataFile("FileList.cfg"));
        }
        site_.SetQuickUpdate(quick);
        const std::size_t before = web.Requested().size();
        Start(saUpdate);
        RunToEnd();
        const std::vector<std::string> all = web.Requested();
        const std::vector<std::string> requested(all.begin() + static_cast<std::ptrdiff_t>(before),
                                                 all.end());
        EXPECT_TRUE(Contains(requested, "/"));
        EXPECT_TRUE(Contains(requested, "/new.gif"));
        EXPECT_EQ(Contains(requested, "/old.gif"), !quick);
        if (quick) {
            // A file kept from before goes back to ".temp" for the parse pass.
            EXPECT_TRUE(fs::exists(SiteFile("old.gif.temp")));
            EXPECT_FALSE(fs::exists(SiteFile("old.gif")));
        }
    }
}

TEST_F(ClientDataTest, ARedirectAddsItsTargetThroughLocationChange) {
    TTestSite& web = Web();
    site_.SetFirstStartAddress(web.Url("/"));
    web.Put("/", Redirect(web.Url("/home.html")));
    web.Put("/home.html", Page("<a href=b.html>b</a>"));
    web.Put("/b.html", Page("b"));
    TClientData& job = Start(saStrip);
    RunToEnd();

    TFileDataHandle moved = job.FileList.Get(0);
    EXPECT_EQ(moved->GetStatus(), FileStatus::LocationChange);
    EXPECT_EQ(moved->GetRedirectsTo(), Entry(web.Url("/home.html")));
    EXPECT_EQ(Get(web.Url("/home.html"))->GetStatus(), FileStatus::Success);
    // The target stands in for the start page, so its links are followed.
    ASSERT_GE(Entry(web.Url("/b.html")), 0);
    EXPECT_EQ(Get(web.Url("/b.html"))->GetStatus(), FileStatus::Success);
}

TEST_F(ClientDataTest, AnAutomatedRunThatNeedsTheLoginDialogDoesNotStart) {
    TTestSite& web = Web();
    site_.SetFirstStartAddress(web.Url("/"));
    site_.SetLogin(true);
    site_.SetAuthPrompt(true);
    TClientData& job = Start(saStrip, true);
    RunToEnd();
    EXPECT_EQ(job.EndStatus, esNotStarted);
    EXPECT_EQ(job.EndCode, 2001);
    EXPECT_EQ(job.EndText,
              "Unable to prompt for username and password during automated downloads.");
    EXPECT_TRUE(web.Requested().empty());
}

constexpr char kUser[] = "alice";
constexpr char kPassword[] = "s3cret&x";

bool LogHoldsPassword(const std::vector<std::string>& log) {
    return std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("s3cret") != std::string::npos;
    });
}

TEST_F(ClientDataTest, TheStripLogNeverShowsAPassword) {
    site_.SetPassword(kPassword);
    site_.SetFirstStartAddress("http://alice:hunter2@127.0.0.1/x?pass=s3cret%26x");
    Start(saStrip);
    const std::vector<std::string> log = LogTexts();
    EXPECT_TRUE(Contains(log, "URL=http://alice:****@127.0.0.1/x?pass=****"));
    EXPECT_FALSE(LogHoldsPassword(log));
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("hunter2") != std::string::npos;
    }));
}

TEST_F(ClientDataTest, RewritingHttpsNeverMovesAFormsDataOffHttps) {
    TTestSite& web = Web();
    web.Put("/", Page("home"));
    site_.SetFirstStartAddress(web.Url("/"));
    site_.SetRewriteHttps(true);
    site_.SetPrimaryOnlySubs(false);
    TClientData& job = Start(saStrip);
    const std::string secure = "https" + web.Url("").substr(4);
    job.AddURL(secure + "/page.html", "", "", ffNone, ltEmbedded, 0, site_.Folder());
    job.AddURL(secure + "/login", "user=a&pass=b", "", ffNone, ltEmbedded, 0, site_.Folder());
    EXPECT_GE(job.FileList.IndexOf(web.Url("/page.html"), ""), 0);
    EXPECT_GE(job.FileList.IndexOf(secure + "/login", "user=a&pass=b"), 0);
    EXPECT_LT(job.FileList.IndexOf(web.Url("/login"), "user=a&pass=b"), 0);
}

// An address offered again is settled from what the job remembers of it: the
// same entry, the link list forgetting a refusal recorded since (as the
// admission of a listed address does), and nothing remembered when the site
// starts ignoring queries, which lists the address under another entry.
TEST_F(ClientDataTest, AnAddressOfferedAgainGetsWhatAdmissionGives) {
    TTestSite& web = Web();
    web.Put("/", Page("home"));
    site_.SetFirstStartAddress(web.Url("/"));
    TClientData& job = Start(saStrip);
    const auto offer = [&job, this](const std::string& address) {
        return job.AddURL(address, "", "", ffNone, ltPage, 0, site_.Folder());
    };
    const int page = offer(web.Url("/page.html"));
    const int query = offer(web.Url("/page.html?a=1"));
    ASSERT_GE(page, 0);
    ASSERT_GE(query, 0);
    ASSERT_NE(page, query);
    const int count = job.FileList.Count();

    job.LinkList.Enter(web.Url("/page.html"), rrTooLarge);
    job.LastAdded2 = 7;
    EXPECT_EQ(offer(web.Url("/page.html")), page);
    EXPECT_EQ(job.LinkList.Find(web.Url("/page.html")), nullptr);
    EXPECT_EQ(job.LastAdded, page);
    EXPECT_EQ(job.LastAdded2, -1);
    EXPECT_EQ(offer(web.Url("/page.html#part")), page);
    EXPECT_EQ(offer(web.Url("/page.html?a=1")), query);

    site_.SetIgnoreQuery(true);
    EXPECT_EQ(offer(web.Url("/page.html?a=1")), page);
    EXPECT_EQ(offer(web.Url("/page.html?b=2")), page);
    EXPECT_EQ(job.FileList.Count(), count);
}

TEST_F(ClientDataTest, AFormLoginIsPostedAndItsCookieOpensTheSite) {
    struct Posts {
        std::mutex mutex;
        std::vector<std::string> bodies;
    };
    auto posts = std::make_shared<Posts>();
    LoopbackServer& server = Serve({
        TRoute("/",
               "<form action=/do_login method=post><input type=text name=user>"
               "<input type=password name=pass><input type=submit name=go value=Go></form>",
               {{"Content-Type", "text/html"}}),
        TRoute("/do_login",
               [posts](const httplib::Request& request, httplib::Response& response) {
                   if (request.method != "POST") {
                       response.set_content("log in first", "text/html");
                       return;
                   }
                   std::lock_guard lock(posts->mutex);
                   posts->bodies.push_back(request.body);
                   response.set_header("Set-Cookie", "session=open; path=/");
                   response.set_content("<a href=members.html>members</a>", "text/html");
               }),
        TRoute("/members.html",
               [](const httplib::Request& request, httplib::Response& response) {
                   const bool open =
                       request.get_header_value("Cookie").find("session=open") != std::string::npos;
                   response.status = open ? 200 : 403;
                   response.set_content(open ? "welcome" : "closed", "text/html");
               }),
    });
    site_.SetFirstStartAddress(server.Url("/"));
    site_.SetLogin(true);
    site_.SetUserName(kUser);
    site_.SetPassword(kPassword);
    TClientData& job = Start(saStrip);
    RunToEnd();

    {
        std::lock_guard lock(posts->mutex);
        ASSERT_EQ(posts->bodies.size(), 1u);
        EXPECT_NE(posts->bodies.front().find("user=alice&pass=s3cret%26x"), std::string::npos);
    }
    ASSERT_GE(Entry(server.Url("/members.html")), 0);
    EXPECT_EQ(Get(server.Url("/members.html"))->GetStatus(), FileStatus::Success);
    EXPECT_FALSE(LogHoldsPassword(LogTexts()));

    // The login's temporary files go with the job.
    const std::vector<std::string> temporary = job.TempFiles;
    ASSERT_FALSE(temporary.empty());
    StopJob();
    for (const std::string& file : temporary) EXPECT_FALSE(fs::exists(file)) << file;
}

TEST_F(ClientDataTest, LoginCredentialsNeverGoToAnotherServer) {
    // One server under two names: "127.0.0.1" is the site's, "localhost" the
    // other server. Every request is recorded with the host it was sent to.
    struct Seen {
        std::mutex mutex;
        std::vector<std::string> passwordHosts;  // hosts that received the password
        std::vector<std::string> collectHosts;   // hosts asked for /collect
    };
    auto seen = std::make_shared<Seen>();
    std::string other;  // "http://localhost:<port>", known once the server runs
    const auto form = [](const std::string& action, const std::string& method) {
        return "<form action=\"" + action + "\" method=" + method +
               "><input name=user><input type=password name=pass>"
               "<input type=submit name=go value=Go></form>";
    };
    LoopbackServer& server =
        Serve({TRoute(R"(/.*)", [seen, &other, form](const httplib::Request& request,
                                                     httplib::Response& response) {
            const std::string host = request.get_header_value("Host");
            {
                std::lock_guard lock(seen->mutex);
                if (request.body.find("s3cret") != std::string::npos ||
                    request.get_param_value("pass").find("s3cret") != std::string::npos)
                    seen->passwordHosts.push_back(host);
                if (request.path == "/collect") seen->collectHosts.push_back(host);
            }
            if (request.path == "/own/post-away") {
                response.set_content(form(other + "/collect", "post"), "text/html");
            } else if (request.path == "/own/get-away") {
                response.set_content(form(other + "/collect", "get"), "text/html");
            } else if (request.path == "/own/moves") {
                response.status = 302;
                response.set_header("Location", other + "/login");
            } else if (request.path == "/login") {
                response.set_content(form("/collect", "post"), "text/html");
            } else {
                response.set_content("<html>page</html>", "text/html");
            }
        })});
    const std::string own = server.Url("");
    other = "http://localhost" + own.substr(own.rfind(':'));
    const std::string otherHost = other.substr(7);

    struct Case {
        const char* name;
        std::string start, loginUrl;
        bool refused;
    };
    const Case cases[] = {
        {"a POST form to another server", own + "/own/post-away", "", true},
        {"a GET form to another server", own + "/own/get-away", "", true},
        {"a login page that moves to another server", own + "/own/moves", "", true},
        {"a dedicated login page whose form posts away", own + "/own/index.html",
         own + "/own/post-away", true},
        // The user named the login page's server; its form may post there.
        {"a dedicated login page on a server the user named", own + "/own/index.html",
         other + "/login", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(seen->mutex);
            seen->passwordHosts.clear();
            seen->collectHosts.clear();
        }
        site_.SetFirstStartAddress(c.start);
        site_.SetLogin(true);
        site_.SetUserName(kUser);
        site_.SetPassword(kPassword);
        site_.SetUseLoginUrl(!c.loginUrl.empty());
        site_.SetLoginUrl(c.loginUrl);
        TClientData& job = Start(saStrip);
        RunToEnd();
        const std::vector<std::string> log = LogTexts();
        EXPECT_FALSE(LogHoldsPassword(log));
        std::lock_guard lock(seen->mutex);
        if (!c.refused) {
            EXPECT_EQ(seen->passwordHosts, std::vector<std::string>{otherHost});
            EXPECT_EQ(job.EndStatus, esCompleteWorking);
            continue;
        }
        EXPECT_TRUE(seen->passwordHosts.empty()) << seen->passwordHosts.front();
        EXPECT_TRUE(seen->collectHosts.empty());
        EXPECT_EQ(job.EndStatus, esNotStarted);
        EXPECT_EQ(job.EndCode, kLoginRefusedCode);
        const std::string refusal = std::string(kLoginRefusedText) + otherHost;
        EXPECT_EQ(job.EndText, refusal);
        EXPECT_TRUE(Contains(log, refusal));
        EXPECT_FALSE(Contains(log, "Downloading: 0 " + c.start));
    }
}

TEST_F(ClientDataTest, HttpCredentialsGoToTheSiteServerOnly) {
    struct Seen {
        std::atomic<int> wrongCredentials{0};
        std::atomic<int> otherRequests{0};
        std::atomic<int> otherAuthorised{0};
    };
    auto seen = std::make_shared<Seen>();
    const std::string expected = "Basic " + QByteArray("alice:s3cret&x").toBase64().toStdString();
    auto guarded = [expected, seen](std::string body) {
        return
            [expected, seen, body](const httplib::Request& request, httplib::Response& response) {
                if (request.get_header_value("Authorization") != expected) {
                    if (request.has_header("Authorization")) ++seen->wrongCredentials;
                    response.status = 401;
                    response.set_header("WWW-Authenticate", "Basic realm=\"test\"");
                    return;
                }
                response.set_content(body, "text/html");
            };
    };
    LoopbackServer& other = Serve(
        {TRoute("/pic.gif", [seen](const httplib::Request& request, httplib::Response& response) {
            ++seen->otherRequests;
            if (request.has_header("Authorization")) ++seen->otherAuthorised;
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"other\"");
        })});
    LoopbackServer& server = Serve({
        TRoute("/",
               guarded("<a href=inner.html>in</a> <img src=\"" + other.Url("/pic.gif") + "\">")),
        TRoute("/inner.html", guarded("inner")),
    });
    site_.SetFirstStartAddress(server.Url("/"));
    site_.SetHttpLogin(true);
    site_.SetUserName(kUser);
    site_.SetPassword(kPassword);
    Start(saStrip);
    RunToEnd();

    EXPECT_EQ(Get(server.Url("/inner.html"))->GetStatus(), FileStatus::Success);
    EXPECT_EQ(seen->wrongCredentials.load(), 0);
    // The other server asked for credentials and got none.
    EXPECT_GT(seen->otherRequests.load(), 0);
    EXPECT_EQ(seen->otherAuthorised.load(), 0);
    EXPECT_TRUE(slot_->UserName.empty());
    const std::vector<std::string> log = LogTexts();
    EXPECT_TRUE(Contains(log, "Login: Using HTTP Login protocol"));
    EXPECT_FALSE(LogHoldsPassword(log));
}

TEST_F(ClientDataTest, ParseDoneAfterTheParsePassWritesTheSiteData) {
    const std::string future = "Wed, 09 Jun 2100 10:18:14 GMT";
    LoopbackServer& server = Serve({
        TRoute("/", "<a href=\"file:///etc/hosts\">local</a> <a href=a.html>a</a>",
               {{"Content-Type", "text/html"},
                {"Set-Cookie", "kept=1; path=/; expires=" + future},
                {"Set-Cookie", "session=2; path=/"}}),
        TRoute("/a.html", "a", {{"Content-Type", "text/html"}}),
        TRoute("/favicon.ico", "icon", {{"Content-Type", "image/x-icon"}}),
    });
    site_.SetFirstStartAddress(server.Url("/"));
    TClientData& job = Start(saStrip);

    // The engine's part: queue the site for the parse thread when the download
    // is over, and finish the job when the thread is done with it.
    QObject context;
    TParseQueue queue;
    bool parseDone = false;
    TParseThread thread(queue, &context, {[&](TSite*, int code) { job.ParseDone(code); }, [] {}});
    job.OnComplete = [&](TClientData& done) {
        auto item = std::make_unique<TSiteData>();
        item->Site = &done.Site;
        item->Files = &done.FileList;
        item->Action = done.Action;
        queue.Push(std::move(item));
        thread.Wake();
    };
    job.OnParseDone = [&](TClientData&) { parseDone = true; };
    pool_->SetThreadCount(2);
    ASSERT_TRUE(RunLoopUntil([&] { return parseDone; }, 20000));

    EXPECT_TRUE(fs::exists(SiteFile("index.html")));
    EXPECT_EQ(site_.RootFile(), SiteFile("index.html"));
    EXPECT_EQ(site_.IconFile(), DataFile("favicon01.ico"));
    EXPECT_FALSE(fs::exists(DataFile("Recover.log")));
    EXPECT_NE(testing::FileText(DataFile("LinkList.dat")).find("Wp;file:///etc/hosts\r\n"),
              std::string::npos);
    EXPECT_NE(testing::FileText(DataFile("FileList.dat")).find(server.Url("/a.html")),
              std::string::npos);
    // Only the cookie that outlives the run is kept.
    const std::string cookies = testing::FileText(DataFile("Cookies.dat"));
    EXPECT_NE(cookies.find("kept"), std::string::npos);
    EXPECT_EQ(cookies.find("session"), std::string::npos);
}

TEST_F(ClientDataTest, WithoutASiteLimitTheDefaultOneHoldsAndTheGuessedFaviconHasItsOwn) {
    const std::string icon = test::GzippedZeros(3 << 20);
    LoopbackServer& server = Serve({
        TRoute("/icon/", "no links", {{"Content-Type", "text/html"}}),
        TRoute("/icon/favicon.ico",
               [&icon](const httplib::Request&, httplib::Response& response) {
                   response.set_header("Content-Encoding", "gzip");
                   response.set_content(icon, "image/x-icon");
               }),
        TRoute("/endless/", "<a href=data.bin>data</a>", {{"Content-Type", "text/html"}}),
        TRoute("/endless/data.bin", test::EndlessBody("application/octet-stream")),
        TRoute("/half/", "<a href=data.bin>data</a>", {{"Content-Type", "text/html"}}),
        TRoute("/half/data.bin", std::string(512 * 1024, 'h'),
               {{"Content-Type", "application/octet-stream"}}),
    });
    struct Row {
        const char* Start;
        int SiteLimitKB, DefaultLimitKB;
        const char* Checked;
        FileStatus Expected;
    };
    // Limits in kilobytes; negative ones are switched off.
    const Row rows[] = {
        {"/icon/", -100, 2 * 1024 * 1024, "/icon/favicon.ico", FileStatus::TooLarge},
        {"/endless/", -100, 256, "/endless/data.bin", FileStatus::TooLarge},
        {"/half/", 1024, 256, "/half/data.bin", FileStatus::Success},
        {"/half/", -100, -256, "/half/data.bin", FileStatus::Success},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Checked);
        ScopedSetting defaultLimit(&TSettings::DefaultMaxFileSize, row.DefaultLimitKB);
        site_.SetMaxFileSize(row.SiteLimitKB);
        site_.SetFirstStartAddress(server.Url(row.Start));
        Start(saStrip);
        RunToEnd();
        EXPECT_EQ(Get(server.Url(row.Start))->GetStatus(), FileStatus::Success);
        TFileDataHandle checked = Get(server.Url(row.Checked));
        EXPECT_EQ(checked->GetStatus(), row.Expected);
        const std::string temp = checked->GetLocalName() + ".temp";
        EXPECT_EQ(fs::exists(temp), row.Expected == FileStatus::Success);
        fs::remove(temp);
    }
}

TEST_F(ClientDataTest, AnEndlessLoginPageStopsAtTheSizeLimit) {
    // Random bytes, so that no compression on the way turns the answer into
    // one the decompression guard would stop; about 1 MB a second.
    std::string noise(64 * 1024, ' ');
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>('a' + random() % 26);
    LoopbackServer& server = Serve({
        TRoute("/login",
               [noise](const httplib::Request&, httplib::Response& response) {
                   response.set_chunked_content_provider(
                       "text/html", [noise](std::size_t, httplib::DataSink& sink) {
                           std::this_thread::sleep_for(std::chrono::milliseconds(50));
                           return sink.write(noise.data(), noise.size());
                       });
               }),
        TRoute("/index.html", "<html>page</html>", {{"Content-Type", "text/html"}}),
    });
    ScopedSetting timeOut(&TSettings::TimeOut, 2);
    ScopedSetting defaultLimit(&TSettings::DefaultMaxFileSize, 256);
    // The login page is received into a temporary file of its own.
    testing::TempFolder temporary;
    testing::ScopedEnv temporaryFolder("TMPDIR", temporary.Root());
    site_.SetMaxFileSize(-100);
    site_.SetFirstStartAddress(server.Url("/index.html"));
    site_.SetLogin(true);
    site_.SetUserName(kUser);
    site_.SetPassword(kPassword);
    site_.SetUseLoginUrl(true);
    site_.SetLoginUrl(server.Url("/login"));
    Start(saStrip);
    RunToEnd();
    EXPECT_TRUE(Contains(LogTexts(), "Login fetch: " + server.Url("/login")));
    std::uintmax_t stored = 0;
    for (const std::string& folder : {site_.Folder(), temporary.Root()})
        for (const auto& file : fs::recursive_directory_iterator(folder))
            if (file.is_regular_file()) stored += file.file_size();
    EXPECT_LT(stored, 1024u * 1024u);
}

}  // namespace
}  // namespace quillon
