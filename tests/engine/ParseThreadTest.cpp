/*
 * Tests the parse thread, which takes downloaded sites off a shared queue, rewrites their pages,
 * moves each "<name>.temp" file to its final name, and reports progress and the end of each site
 * back on the main thread. DownloadedSite builds a site's file list and its temp files on disk.
 * The fixture starts the thread with callbacks that record every call and whether any arrived off
 * the main thread. Parse pushes a queue item, wakes the thread and spins the event loop until a
 * new end report arrives, so Start must come first. Other cases cover an unreadable file, pauses
 * in the middle of a parse, and pages the workers rewrite from a rewrite record.
 */
#include "engine/ParseThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/HeldFile.h"
#include "engine/LoopbackServer.h"
#include "engine/RewriteRecord.h"
#include "engine/WorkerPool.h"
#include "foundation/Globals.h"
#include "sitemodel/FileLists.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The page the thread copies into "Quillon/protected.html". The test compares that copy against
// this file, and a start with a missing path logs "Unable to copy dial protect file" instead.
const std::string kDialProtectSource =
    std::string(QUILLON_SOURCE_RESOURCES) + "/html/protected.html";

// A downloaded site waiting in "<temp>/<name>/": entries added with Add wait
// as "<local name>.temp".
struct DownloadedSite {
    // Members are initialised in declaration order, so subfolder and folder are ready before files
    // is built from folder, and before site's constructor body uses it.
    DownloadedSite(const TempFolder& temp, const std::string& name)
        : temp(temp), subfolder(name + "/"), folder(temp.Path(subfolder)), files("", folder) {
        site.SetFolder(folder);
        site.SetRemoteRoot("http://host/");
    }

    // Registers a present, successful entry of the given MIME type and writes its content as the
    // ".temp" file the thread reads. Returns the entry's index, which tests compare with
    // NextToParse.
    int Add(const std::string& address, const std::string& name, const std::string& type,
            const std::string& content) {
        const int index = Entry(address, name, FileStatus::Success);
        files.Get(index)->SetFilePresent(true);
        files.Get(index)->SetFileType(type);
        temp.Write(subfolder + name + ".temp", content);
        return index;
    }
    // Writes no file and leaves the file-present flag unset, so only the status decides what the
    // thread does. The first test logs entries made this way with LocationChange or Failed as "Not
    // Success: <address>".
    int Entry(const std::string& address, const std::string& name, FileStatus status) {
        // The local name is folder + name; the pause test checks GetLocalName against exactly this
        // before the thread renames the entry.
        const int index = AddFile(files, address, "", 0, "", -1, 0, 0, 0, folder + name);
        files.Get(index)->SetStatus(status);
        return index;
    }

    // The item points at this object's own site and file list, so the thread's changes to statuses
    // and local names show up here afterwards. dialProtection is copied when the item is made, so
    // it must be set before this call.
    std::unique_ptr<TSiteData> QueueItem() {
        auto item = std::make_unique<TSiteData>();
        item->Site = &site;
        item->Files = &files;
        item->DialProtection = dialProtection;
        return item;
    }

    std::string Read(const std::string& name) const { return temp.Read(subfolder + name); }
    bool Exists(const std::string& name) const { return fs::exists(folder + name); }
    std::vector<std::string> LogLines() const {
        // The log lives inside the site folder; it is split into lines so tests can count and
        // match entries in order.
        std::istringstream log(Read("Quillon/Parse.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }

    const TempFolder& temp;
    const std::string subfolder;
    const std::string folder;
    TDiskFileList files;
    TSite site;
    TDialProtection dialProtection = dpNone;  // of the settings the job ran with
};

// What the thread told the main thread, in order.
struct Finished {
    TSite* site;
    int code;
    int nextToParse;
};

class ParseThreadTest : public ::testing::Test {
protected:
    // A QCoreApplication must exist, because the callbacks compare the current thread with the
    // application's thread.
    ParseThreadTest() { test::EnsureApplication(); }

    // offMainThread_ is OR'd in, so one callback on another thread stays recorded even if every
    // later one is on the main thread.
    void Start(std::string dialProtectSource = kDialProtectSource) {
        TParseEvents events;
        events.Progress = [this] {
            offMainThread_ |= QThread::currentThread() != QCoreApplication::instance()->thread();
            calls_.push_back("progress");
        };
        events.SiteFinished = [this](TSite* site, int code) {
            offMainThread_ |= QThread::currentThread() != QCoreApplication::instance()->thread();
            calls_.push_back("finished");
            finished_.push_back({site, code, site->NextToParse()});
        };
        thread_ = std::make_unique<TParseThread>(queue_, &context_, std::move(events),
                                                 std::move(dialProtectSource));
    }

    // Counting the reports before the push makes the wait end on this site's report rather than an
    // earlier one. The loop has to run because reports arrive on the main thread. A failed ASSERT
    // only leaves this helper, so callers check finished_ themselves.
    void Parse(DownloadedSite& site) {
        const std::size_t before = finished_.size();
        queue_.Push(site.QueueItem());
        thread_->Wake();
        ASSERT_TRUE(test::RunLoopUntil([&] { return finished_.size() > before; }));
    }

    TempFolder temp_;
    QObject context_;
    TParseQueue queue_;
    std::vector<std::string> calls_;
    std::vector<Finished> finished_;
    bool offMainThread_ = false;
    std::unique_ptr<TParseThread> thread_;  // ended before the queue and context go
};

// index.html links a stylesheet, an image, a redirect to new.html, a Failed page and, in a script
// string, another host. With dpMedium that script link is pointed at the copied protect page with
// the address after "#link=". The failed link becomes absolute, and the failed page's partial temp
// file is removed without being kept.
TEST_F(ParseThreadTest, RewritesADownloadedSiteAndReportsBackInTheMainThread) {
    DownloadedSite s(temp_, "site");
    s.dialProtection = dpMedium;
    s.Add("http://host/", "index.html", "text/html",
          "<link rel=stylesheet href=\"style.css\"><img src=\"logo.png\">"
          "<a href=\"old\">o</a><a href=\"missing.html\">m</a>"
          "<script>var away = \"http://other/y.html\";</script>");
    s.Add("http://host/style.css", "style.css", "text/css", "p { background: url(logo.png) }");
    s.Add("http://host/logo.png", "logo.png", "image/png", "PNG");
    const int old = s.Entry("http://host/old", "old", FileStatus::LocationChange);
    const int target = s.Add("http://host/new.html", "new.html", "text/html", "new");
    s.files.Get(old)->SetRedirectsTo(target);
    s.Entry("http://host/missing.html", "missing.html", FileStatus::Failed);
    s.temp.Write("site/missing.html.temp", "partial");
    // Entry 0 is where the pass starts. A report of 0 after the run means it went to the end,
    // unlike the pause case, which reports the entry it stopped before.
    s.site.SetNextToParse(0);

    Start();
    Parse(s);

    ASSERT_EQ(finished_.size(), 1u);
    EXPECT_EQ(finished_[0].site, &s.site);
    EXPECT_EQ(finished_[0].code, 0);
    EXPECT_EQ(finished_[0].nextToParse, 0);
    EXPECT_FALSE(offMainThread_);
    // The first call is progress, and the last two are a progress call and then the end report, so
    // the list holds at least three calls.
    EXPECT_EQ(calls_.front(), "progress");
    ASSERT_GE(calls_.size(), 3u);
    EXPECT_EQ(calls_[calls_.size() - 2], "progress");
    EXPECT_EQ(calls_.back(), "finished");
    EXPECT_EQ(thread_->Progress(), 100);
    EXPECT_EQ(queue_.Count(), 0);

    const std::string index = s.Read("index.html");
    EXPECT_NE(index.find("href=\"new.html\""), std::string::npos) << index;
    EXPECT_NE(index.find("href=\"http://host/missing.html\""), std::string::npos) << index;
    EXPECT_NE(index.find("\"Quillon/protected.html#link=http://other/y.html\""), std::string::npos)
        << index;
    EXPECT_EQ(s.Read("style.css"), "p { background: url(logo.png) }");
    EXPECT_EQ(s.Read("logo.png"), "PNG");
    EXPECT_EQ(s.Read("new.html"), "new");
    for (const char* name : {"index.html", "style.css", "logo.png", "new.html", "missing.html"}) {
        EXPECT_FALSE(s.Exists(std::string(name) + ".temp")) << name;
    }
    EXPECT_FALSE(s.Exists("missing.html"));
    EXPECT_EQ(s.Read("Quillon/protected.html"), testing::FileText(kDialProtectSource));

    const std::vector<std::string> lines = s.LogLines();
    // One line opens the log, one line per file-list entry follows in index order, and a final
    // line reads "Parsing complete": 1 + 6 + 1 = 8. Successful entries are logged by local path,
    // the others by address.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(lines.front().ends_with("Log file opened")) << lines.front();
    EXPECT_TRUE(lines.back().ends_with(" Parsing complete")) << lines.back();
    const std::vector<std::string> entries(lines.begin() + 1, lines.end() - 1);
    const std::vector<std::string> expected = {
        s.folder + "index.html Success", s.folder + "style.css Success",
        s.folder + "logo.png Success",   "Not Success: http://host/old",
        s.folder + "new.html Success",   "Not Success: http://host/missing.html"};
    EXPECT_EQ(entries, expected);
}

// Removing the temp file leaves index.html with nothing to read. The site ends with
// kParseErrorCode, and the entry is set back to NewWaiting so it is fetched again. a.png is still
// moved into place.
TEST_F(ParseThreadTest, AFileThatCannotBeProcessedMarksTheSiteAndIsFetchedAgain) {
    DownloadedSite s(temp_, "site");
    const int lost = s.Add("http://host/", "index.html", "text/html", "");
    fs::remove(s.folder + "index.html.temp");
    s.Add("http://host/a.png", "a.png", "image/png", "A");

    Start("/nonexistent/protected.html");
    Parse(s);

    ASSERT_EQ(finished_.size(), 1u);
    EXPECT_EQ(finished_[0].code, kParseErrorCode);
    EXPECT_EQ(s.files.Get(lost)->GetStatus(), FileStatus::NewWaiting);
    EXPECT_EQ(s.Read("a.png"), "A");  // the rest of the site goes on
    const std::vector<std::string> lines = s.LogLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Unable to copy dial protect file");
    EXPECT_TRUE(lines[3].starts_with("Parsing error: ")) << lines[3];
    EXPECT_TRUE(lines[3].ends_with(" on " + s.folder + "index.html (Success)")) << lines[3];
}

// RemoveForPause returns 0 for a site not in the queue, 2 when it takes out a waiting site, and 1
// for the site at the front. The front site stays queued until the thread has stopped. A second
// call for a site already taken out gives 0.
TEST(ParseQueue, APauseStopsTheSiteBeingParsedOrTakesOutOneWaiting) {
    TSite parsed, waiting, absent;
    TParseQueue queue;
    EXPECT_EQ(queue.RemoveForPause(&parsed), 0);
    for (TSite* site : {&parsed, &waiting}) {
        auto item = std::make_unique<TSiteData>();
        item->Site = site;
        queue.Push(std::move(item));
    }
    EXPECT_EQ(queue.RemoveForPause(&absent), 0);
    EXPECT_EQ(queue.RemoveForPause(&waiting), 2);
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.RemoveForPause(&waiting), 0);
    EXPECT_EQ(queue.RemoveForPause(&parsed), 1);
    EXPECT_EQ(queue.Count(), 1);  // the thread takes it out when it has stopped
    EXPECT_EQ(queue.FrontSite(), &parsed);
}

// Entries are index 0, slow 1, list 2 and a.png 3. HeldFile keeps the thread blocked reading entry
// 1 while both sites are paused. After release it finishes that entry and reports nextToParse =
// list. index.html already links "list.php.html", but list.php keeps its temp file and old local
// name until the next run starts there.
TEST_F(ParseThreadTest, APauseDuringTheParseLeavesTheRestForTheNextRun) {
    DownloadedSite s(temp_, "site");
    DownloadedSite next(temp_, "next");
    s.Add("http://host/", "index.html", "text/html", "<a href=\"list.php\">l</a>");
    const int slow = s.Entry("http://host/slow.html", "slow.html", FileStatus::Success);
    s.files.Get(slow)->SetFilePresent(true);
    test::HeldFile held(s.folder + "slow.html.temp", "<p>slow</p>");
    // Served as HTML: stored as "list.php.html" once it has been processed.
    const int list = s.Add("http://host/list.php", "list.php", "text/html", "<a href=\"/\">i</a>");
    s.Add("http://host/a.png", "a.png", "image/png", "A");
    next.Add("http://host/", "index.html", "text/html", "");

    Start();
    queue_.Push(s.QueueItem());
    queue_.Push(next.QueueItem());
    thread_->Wake();
    ASSERT_TRUE(test::RunLoopUntil([&] { return held.ReaderWaiting(); }));  // inside entry 1
    EXPECT_EQ(queue_.RemoveForPause(&next.site), 2);
    EXPECT_EQ(queue_.RemoveForPause(&s.site), 1);
    held.Release();
    ASSERT_TRUE(test::RunLoopUntil([&] { return !finished_.empty(); }));

    ASSERT_EQ(finished_.size(), 1u);
    EXPECT_EQ(finished_[0].site, &s.site);
    EXPECT_EQ(finished_[0].code, 0);
    EXPECT_EQ(finished_[0].nextToParse, list);
    EXPECT_EQ(s.Read("slow.html"), "<p>slow</p>");
    EXPECT_TRUE(s.Exists("list.php.temp"));
    EXPECT_EQ(s.files.Get(list)->GetLocalName(), s.folder + "list.php");
    EXPECT_NE(s.Read("index.html").find("href=\"list.php.html\""), std::string::npos);
    EXPECT_TRUE(next.Exists("index.html.temp"));  // taken out of the queue, never parsed

    // The second run resumes at entry 2, renames it to list.php.html, rewrites its link to "/" as
    // "index.html", and reports 0 because it went to the end.
    Parse(s);
    ASSERT_EQ(finished_.size(), 2u);
    EXPECT_EQ(finished_[1].code, 0);
    EXPECT_EQ(finished_[1].nextToParse, 0);
    EXPECT_EQ(s.files.Get(list)->GetLocalName(), s.folder + "list.php.html");
    EXPECT_NE(s.Read("list.php.html").find("href=\"index.html\""), std::string::npos);
    EXPECT_EQ(s.Read("a.png"), "A");
    EXPECT_FALSE(s.Exists("list.php.temp"));
    EXPECT_FALSE(offMainThread_);
}

// Each pass uses its own site folder. page.html already holds "as written", and the record answers
// gone.js with a local path although gone.js never downloaded. When the record's last list names
// that address, the written page is left alone. When the list is empty, the page is replaced from
// its temp file with the script string unchanged. Both ways, the temp file is removed.
TEST_F(ParseThreadTest, APageWrittenAsAnAbsoluteAnswerWouldWriteItIsLeftWhenItsLinkFails) {
    Start();
    for (const bool alike : {true, false}) {
        SCOPED_TRACE(alike ? "written as answered absolute" : "written as answered local");
        DownloadedSite s(temp_, alike ? "alike" : "local");
        fs::create_directories(s.folder);
        // Written while the site downloaded, with its script string left as
        // it stands for a target that then failed.
        const int page = s.Add("http://host/page.html", "page.html", "text/html",
                               "<script>var a = 'gone.js';</script>");
        temp_.Write(s.subfolder + "page.html", "as written");
        TRewriteRecord record;
        record.AddPage(
            page, "http://host/", s.folder + "page.html",
            {{record.KeyOf("http://host/gone.js", "", s.folder + "gone.js"),
              record.AnswerOf(s.folder + "gone.js")}},
            alike ? std::vector<std::string>{"http://host/gone.js"} : std::vector<std::string>{});
        // The record and pool are only pointed to by the item. They live until the end of this
        // iteration, which outlasts the wait for the site's report.
        TWorkerPool workers(2);
        auto item = s.QueueItem();
        item->Rewrites = &record;
        item->Workers = &workers;
        const std::size_t before = finished_.size();
        queue_.Push(std::move(item));
        thread_->Wake();
        ASSERT_TRUE(test::RunLoopUntil([&] { return finished_.size() > before; }));

        EXPECT_EQ(finished_.back().code, 0);
        EXPECT_FALSE(s.Exists("page.html.temp"));
        EXPECT_EQ(s.Read("page.html"),
                  alike ? "as written" : "<script>var a = 'gone.js';</script>");
    }
}

// While the thread is held on entry 0, the single worker rewrites later.html from the record; the
// second wait sees that file appear. The pause then stops the pass before entry 1, so later.html's
// temp file stays. The next run reads it again, deletes it and writes the same absolute link.
TEST_F(ParseThreadTest, PagesRewrittenAgainPastAPauseKeepTheirTempFileForTheNextRun) {
    DownloadedSite s(temp_, "site");
    fs::create_directories(s.folder);
    const int slow = s.Entry("http://host/slow.html", "slow.html", FileStatus::Success);
    s.files.Get(slow)->SetFilePresent(true);
    test::HeldFile held(s.folder + "slow.html.temp", "<p>slow</p>");
    // Written while the site downloaded, with a target that then failed: the
    // workers rewrite it again from the start of the pass.
    const std::string page = "<a href=\"gone.html\">gone</a>";
    const int later = s.Add("http://host/later.html", "later.html", "text/html", page);
    TRewriteRecord record;
    record.AddPage(later, "http://host/", s.folder + "later.html",
                   {{record.KeyOf("http://host/gone.html", "", s.folder + "gone.html"),
                     record.AnswerOf(s.folder + "gone.html")}},
                   {});
    TWorkerPool workers(1);
    auto item = s.QueueItem();
    item->Rewrites = &record;
    item->Workers = &workers;

    Start();
    queue_.Push(std::move(item));
    thread_->Wake();
    ASSERT_TRUE(test::RunLoopUntil([&] { return held.ReaderWaiting(); }));  // inside entry 0
    ASSERT_TRUE(test::RunLoopUntil([&] { return s.Exists("later.html"); }));
    EXPECT_EQ(queue_.RemoveForPause(&s.site), 1);
    held.Release();
    ASSERT_TRUE(test::RunLoopUntil([&] { return !finished_.empty(); }));

    EXPECT_EQ(finished_[0].nextToParse, later);
    EXPECT_NE(s.Read("later.html").find("href=\"http://host/gone.html\""), std::string::npos);
    // The next run starts at that entry and reads the page again.
    EXPECT_EQ(s.Read("later.html.temp"), page);
    Parse(s);
    EXPECT_EQ(finished_[1].code, 0);
    EXPECT_FALSE(s.Exists("later.html.temp"));
    EXPECT_NE(s.Read("later.html").find("href=\"http://host/gone.html\""), std::string::npos);
}

}  // namespace
}  // namespace quillon
