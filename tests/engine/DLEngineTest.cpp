/*
 * Integration tests for TDLEngine, which copies a site served by a local TTestSite into a folder
 * and rewrites its pages for offline browsing. The fixture serves a site with stylesheets, an
 * import, a script, frames, a redirect, a query page, an off-site link and a file: link, and sets
 * up a TSite at primary depth 2. Start registers an OnSiteDone callback that copies the job's file
 * list into entries_ and stores its end status; WaitForEnd then spins the loop until that status
 * is set. The tests cover a full copy, an update, stopping and continuing a run, a pause inside
 * the parse pass, settings and clock given by the host, connection checks, two sites sharing one
 * connection, and observer notifications.
 */
#include "engine/DLEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <tuple>

#include "engine/HeldFile.h"
#include "engine/SiteGlobals.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "foundation/HttpDate.h"
#include "foundation/SysUtil2.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::RunLoopUntil;
using test::TSiteFile;
using test::TTestSite;

std::string ReadAll(const fs::path& file) {
    // Reads the file as raw bytes. A file that cannot be opened yields an empty string, which
    // ExpectLinksResolve asserts against.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on '\n' and drops one trailing '\r' per line, so CRLF-terminated lines compare as plain
// text. A last line with no newline is still kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Wraps body in a minimal html/body document served as text/html.
TSiteFile Page(std::string body) {
    return test::File("text/html", "<html><body>" + std::move(body) + "</body></html>");
}

// A site with every kind of link a copier meets.
void BuildSite(TTestSite& site) {
    // index.html links one of each kind: a stylesheet that imports more.css and uses a background
    // url, a script, page1.html (whose link to deep/page2.html the tests expect to be refused), a
    // frameset, a 301 redirect, a path the site does not serve, a query address, a page on the
    // other origin and a file: address.
    site.Put("/index.html",
             Page("<link rel=\"stylesheet\" href=\"style.css\"><script src=\"script.js\"></script>"
                  "<a href=\"page1.html\">one</a><img src=\"img/logo.png\">"
                  "<a href=\"frames.html\">frames</a><a href=\"old.html\">moved</a>"
                  "<a href=\"missing.html\">gone</a><a href=\"list.php?id=1\">query</a>"
                  "<a href=\"" +
                  site.OtherOrigin() +
                  "/other.html\">elsewhere</a>"
                  "<a href=\"file:///etc/passwd\">local</a>"));
    site.Put("/page1.html", Page("<a href=\"index.html\">home</a><a href=\"deep/page2.html\">deeper"
                                 "</a><img src=\"img/p1.png\">"));
    site.Put("/deep/page2.html", Page("too deep"));
    site.Put("/style.css",
             test::File("text/css", "@import \"more.css\";\nbody { background: url(img/bg.png) }"));
    site.Put("/more.css", test::File("text/css", "p { color: red }"));
    site.Put("/script.js", test::File("application/javascript", "var x = 1;"));
    site.Put(
        "/frames.html",
        test::File("text/html", "<html><frameset><frame src=\"frame1.html\"></frameset></html>"));
    site.Put("/frame1.html", Page("in a frame"));
    site.Put("/old.html", test::Redirect(301, "/new.html"));
    site.Put("/new.html", Page("moved here"));
    site.Put("/list.php?id=1", Page("a query page"));
    site.Put("/img/logo.png", test::File("image/png", std::string("\x89PNG logo", 9)));
    site.Put("/img/bg.png", test::File("image/png", std::string("\x89PNG back", 9)));
    site.Put("/img/p1.png", test::File("image/png", std::string("\x89PNG p1", 7)));
    site.Put("/other.html", Page("another server"));
}

// Every local link of the page (relative, no scheme) names a file that exists.
void ExpectLinksResolve(const std::string& page) {
    const std::string text = ReadAll(page);
    ASSERT_FALSE(text.empty()) << page;
    const fs::path folder = fs::path(page).parent_path();
    // The value may not contain '#' or ':', so absolute addresses, other schemes and fragment
    // links are skipped; only relative paths are checked against the page's own folder.
    std::regex link("(href|src)=\"([^\"#:]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link);
         it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(fs::exists(folder / (*it)[2].str())) << page << ": " << (*it)[2].str();
}

// The files of a copy by their path in it, without the program's data folder.
std::map<std::string, std::string> CopiedFiles(const std::string& folder) {
    // Keys are paths relative to folder with '/' separators; std::map keeps them sorted.
    // Everything under Quillon/ is left out, so the logs and lists there may differ between
    // copies.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_regular_file() && !name.starts_with("Quillon/"))
            files[name] = ReadAll(entry.path());
    }
    return files;
}

// A page parsed before the files it links to had arrived has those links
// written as absolute addresses. Parsed again once the files are there, the
// kept original of such a link ("quillonwas") is that absolute address rather
// than the text the page had; both name the same file. For pages in the root
// of the site at origin, this maps the one to the other.
std::string WithRelativeOriginals(const std::string& text, const std::string& origin) {
    // Strips the origin only where it directly follows quillonwas=". For example,
    // quillonwas="<origin>/page1.html" becomes quillonwas="page1.html"; a subfolder part such as
    // img/ stays.
    return ReplaceString(text, "quillonwas=\"" + origin + "/", "quillonwas=\"");
}

// Compares two copies file by file; normalize is applied to both sides.
void ExpectSameCopy(
    const std::string& expected, const std::string& actual,
    const std::function<std::string(const std::string&)>& normalize = [](const std::string& text) {
        return text;
    }) {
    const auto want = CopiedFiles(expected);
    const auto got = CopiedFiles(actual);
    // The sorted name lists are compared first, so a missing or extra file fails before any
    // content check, and got.at below cannot throw.
    std::vector<std::string> wantNames, gotNames;
    for (const auto& [name, text] : want) wantNames.push_back(name);
    for (const auto& [name, text] : got) gotNames.push_back(name);
    ASSERT_EQ(gotNames, wantNames);
    for (const auto& [name, text] : want)
        EXPECT_EQ(normalize(got.at(name)), normalize(text)) << name;
}

// A file list entry as it stood when its site was done.
struct TEntry {
    // Present holds GetFilePresent, meaning the file was written locally; the parse tests skip
    // entries without it.
    std::string Url, LocalName;
    FileStatus Status;
    bool Present;
};

// The row every connection shows with no transfer: "[Idle]" and three empty fields. It is expected
// when connections are created and again after a run ends.
const TConnectionRow kIdleRow{"[Idle]", "", "", ""};

// Keeps what the engine published.
class TRecordingObserver : public TEngineObserver {
public:
    // Keeps only the latest row per connection number. ParseQueue, by contrast, keeps every
    // notification in order, so tests read its back for the most recent one.
    void ConnectionRowChanged(int connection, const TConnectionRow& row) override {
        Rows[connection] = row;
    }
    void ConnectionCountChanged(int count) override { Count = count; }
    void TotalsChanged(const std::string& bytes, const std::string& files,
                       const std::string& toDo) override {
        Totals = {bytes, files, toDo};
    }
    void ShownSiteChanged(const std::vector<TConnectionRow>&, const std::string&,
                          const std::string&, const std::string&, int) override {}
    void ParseQueueChanged(int count, const std::string& siteName, int percent) override {
        ParseQueue.emplace_back(count, siteName, percent);
    }
    void SiteNamesChanged(const std::vector<std::string>& names, int shown) override {
        SiteNames = {names, shown};
    }

    // The row showing the transfer of address; null when none does.
    const TConnectionRow* RowOf(const std::string& address) const {
        // Returns the first match in connection-number order.
        for (const auto& [connection, row] : Rows)
            if (row.File == address) return &row;
        return nullptr;
    }

    std::map<int, TConnectionRow> Rows;
    int Count = 0;
    std::tuple<std::string, std::string, std::string> Totals;
    std::vector<std::tuple<int, std::string, int>> ParseQueue;
    std::pair<std::vector<std::string>, int> SiteNames;
};

class DLEngineTest : public ::testing::Test {
protected:
    // The program-wide state is started in a fresh temp folder before any engine exists. Each test
    // then gets the same served site, with site_ set to start at /index.html.
    void SetUp() override {
        folders_ = std::make_unique<testing::TempFolder>();
        test::StartSiteGlobals(*folders_, 3, 3);
        BuildSite(server_);
        Configure(site_, "Test site", "site", "/index.html");
    }

    void Configure(TSite& site, const std::string& name, const std::string& folder,
                   const std::string& start) {
        site.SetName(name);
        // The trailing '/' is needed because SiteFile and LogTexts append names directly to
        // Folder(). Primary depth 2 with server and other depths 0 is the setup under which
        // FullDownloadBrowsesOffline expects deep/page2.html and the other origin's page to stay
        // out of the copy.
        site.SetFolder(folders_->Path(folder) + "/");
        site.SetFirstStartAddress(server_.Url(start));
        site.SetPrimaryDepth(2);
        site.SetServerDepth(0);
        site.SetOtherDepth(0);
    }

    // Starts a run of site; WaitForEnd waits for its OnSiteDone.
    void Start(TDLEngine& engine, TSite& site, SiteAction action) {
        // WaitForEnd treats any value >= 0 as the end of the run, so the reset has to happen
        // before AddSite.
        endStatus_ = -1;
        entries_.clear();
        // OnSiteDone is replaced on every Start, so entries_ only ever holds the latest run. It
        // copies each entry's address, local name, status and presence in file-list order.
        engine.OnSiteDone = [this](TClientData& job) {
            for (int i = 0; i < job.FileList.Count(); ++i) {
                TFileDataHandle entry = job.FileList.Get(i);
                entries_.push_back({entry->GetURL(), entry->GetLocalName(), entry->GetStatus(),
                                    entry->GetFilePresent()});
            }
            endStatus_ = job.EndStatus;
        };
        engine.AddSite(site, action, false, true);
    }
    bool WaitForEnd() {
        // Waits at most 20 s of loop time.
        return RunLoopUntil([&] { return endStatus_ >= 0; }, 20000);
    }
    // Runs site to its end; the job's end status.
    int Run(TDLEngine& engine, TSite& site, SiteAction action) {
        Start(engine, site, action);
        EXPECT_TRUE(WaitForEnd());
        return endStatus_;
    }

    const TEntry& EntryOf(const std::string& address) const {
        // Throws rather than returning end, so a missing address fails the test with its name. If
        // the list held an address twice, the first one would win.
        auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const TEntry& entry) { return entry.Url == address; });
        if (found == entries_.end()) throw std::runtime_error("not listed: " + address);
        return *found;
    }
    int IndexOf(const std::string& address) const {
        // entries_ was filled in file-list order, so the pointer difference is the entry's index
        // in the job's list.
        return static_cast<int>(&EntryOf(address) - entries_.data());
    }

    std::string SiteFile(const std::string& name) const { return site_.Folder() + name; }
    // The texts of the site's "Strip.log", without their time.
    static std::vector<std::string> LogTexts(const TSite& site) {
        std::vector<std::string> texts;
        for (const std::string& line : Lines(ReadAll(site.Folder() + "Quillon/Strip.log"))) {
            // Keeps the text after the first ": " and drops the stamp before it; a line without ":
            // " is kept whole.
            const std::size_t mark = line.find(": ");
            texts.push_back(mark == std::string::npos ? line : line.substr(mark + 2));
        }
        return texts;
    }

    std::unique_ptr<testing::TempFolder> folders_;
    TTestSite server_;
    TSite site_;
    int endStatus_ = -1;
    std::vector<TEntry> entries_;
};

TEST_F(DLEngineTest, FullDownloadBrowsesOffline) {
    TDLEngine engine;
    EXPECT_EQ(Run(engine, site_, saStrip), esCompleteWorking);

    for (const char* name :
         {"index.html", "page1.html", "style.css", "more.css", "script.js", "img/logo.png",
          "img/bg.png", "img/p1.png", "frames.html", "frame1.html"})
        EXPECT_TRUE(fs::exists(SiteFile(name))) << name;
    EXPECT_FALSE(fs::exists(SiteFile("deep/page2.html")));
    // Requested records every request the server saw; neither refused page may appear in it even
    // once.
    const std::vector<std::string> requested = server_.Requested();
    for (const char* outside : {"/deep/page2.html", "/other.html"})
        EXPECT_EQ(std::count(requested.begin(), requested.end(), outside), 0) << outside;
    for (const auto& entry : fs::recursive_directory_iterator(site_.Folder()))
        EXPECT_NE(entry.path().extension(), ".temp") << entry.path();

    // Every local link is relative and names a file that exists.
    const std::string index = ReadAll(SiteFile("index.html"));
    // The link to page1.html must not be absolute. The rewritten page keeps the old link text in a
    // quillonwas attribute instead.
    EXPECT_EQ(index.find(server_.Origin() + "/page1.html\""), std::string::npos) << index;
    ExpectLinksResolve(SiteFile("index.html"));
    EXPECT_NE(index.find("quillonwas"), std::string::npos);
    EXPECT_NE(index.find("href=\"page1.html\""), std::string::npos);

    // Rejected addresses with their reasons.
    const std::string links = ReadAll(SiteFile("Quillon/LinkList.dat"));
    // LinkList.dat holds one CRLF-ended line per refused address, each led by a code: Td for the
    // page past the depth, Th for the other origin's page and Wp for the file: address.
    EXPECT_NE(links.find("Td;" + server_.Origin() + "/deep/page2.html\r\n"), std::string::npos)
        << links;
    EXPECT_NE(links.find("Th;" + server_.OtherOrigin() + "/other.html\r\n"), std::string::npos);
    EXPECT_NE(links.find("Wp;file:///etc/passwd\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(SiteFile("Quillon/FileList.dat")));
}

TEST_F(DLEngineTest, AnUpdateFetchesOnlyWhatChangedAndKeepsTheCopyWhole) {
    site_.SetQuickUpdate(false);
    TDLEngine engine;
    ASSERT_EQ(Run(engine, site_, saStrip), esCompleteWorking);
    // Clears the record of the first run, so the later TakeFullAnswers lists only the bodies sent
    // during the update.
    server_.TakeFullAnswers();

    // page1.html changes and now also links img/new.png, and logo.png changes; everything else is
    // untouched. The update must therefore fetch exactly those three files and mark the rest
    // TooOld.
    server_.Change("/page1.html",
                   "<html><body><a href=\"index.html\">home</a>"
                   "<img src=\"img/p1.png\"><img src=\"img/new.png\">"
                   "changed</body></html>");
    server_.Change("/img/logo.png", "\x89PNG new logo");
    server_.Put("/img/new.png", test::File("image/png", "\x89PNG added"));
    EXPECT_EQ(Run(engine, site_, saUpdate), esCompleteWorking);

    std::vector<std::string> fetched = server_.TakeFullAnswers();
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(fetched, (std::vector<std::string>{"/img/logo.png", "/img/new.png", "/page1.html"}));
    for (const char* same :
         {"/index.html", "/style.css", "/more.css", "/script.js", "/img/bg.png", "/img/p1.png",
          "/frames.html", "/frame1.html", "/new.html", "/list.php?id=1"})
        EXPECT_EQ(EntryOf(server_.Url(same)).Status, FileStatus::TooOld) << same;
    EXPECT_EQ(EntryOf(server_.Url("/img/new.png")).Status, FileStatus::Success);

    // Six pages and seven other files are in the copy; one of each changed and
    // one file is new.
    EXPECT_EQ(site_.Pages(), 6);
    EXPECT_EQ(site_.Files(), 7);
    EXPECT_EQ(site_.ChangedPages(), 1);
    EXPECT_EQ(site_.NewPages(), 0);
    EXPECT_EQ(site_.ChangedFiles(), 1);
    EXPECT_EQ(site_.NewFiles(), 1);

    // Kept files went back through the rewrite; fetched ones were not renamed.
    const std::vector<std::string> log = LogTexts(site_);
    EXPECT_TRUE(Contains(log, "Initialise message: Updating"));
    // Kept pages show up in Strip.log as renamed from their .temp during the update; a page
    // fetched again, like page1.html, must not.
    EXPECT_TRUE(Contains(log, "Continue/Update Renamed: " + SiteFile("index.html")));
    EXPECT_FALSE(Contains(log, "Continue/Update Renamed: " + SiteFile("page1.html")));

    EXPECT_NE(ReadAll(SiteFile("page1.html")).find("changed"), std::string::npos);
    EXPECT_EQ(ReadAll(SiteFile("img/logo.png")), "\x89PNG new logo");
    EXPECT_EQ(ReadAll(SiteFile("img/new.png")), "\x89PNG added");
    for (const char* page : {"index.html", "page1.html", "frames.html"})
        ExpectLinksResolve(SiteFile(page));
    EXPECT_NE(ReadAll(SiteFile("page1.html")).find("src=\"img/new.png\""), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(site_.Folder()))
        EXPECT_NE(entry.path().extension(), ".temp") << entry.path();
}

// How a run is stopped while a page is still arriving, and what the stop leaves.
struct TStop {
    const char* Name;
    // Stop is called once only page1.html is still arriving.
    void (*Stop)(TDLEngine&);
    TEndStatus EndStatus;
    TPausedState PausedState;
    // Whether the stop runs the parse pass over the pages already in. This decides whether
    // index.html.temp stays behind and whether Parse.log is written.
    bool ParsesWhatArrived;
    // A line that Strip.log must contain after the stop.
    const char* LogLine;
};

// Abort and the two pause-and-parse stops end esAbortedAndWorking and parse. The two plain pauses
// end esPaused in psDownloadingNoParse and do not parse.
const TStop kStops[] = {
    {"Abort", [](TDLEngine& engine) { engine.Job(0).Abort(); }, esAbortedAndWorking, psNotPaused,
     true, "Download aborting"},
    {"PauseAndParse", [](TDLEngine& engine) { engine.PauseAndParseAll(); }, esAbortedAndWorking,
     psDownloadingParse, true, "Pause (No parsing)"},
    {"QuickPause", [](TDLEngine& engine) { engine.PauseAll(); }, esPaused, psDownloadingNoParse,
     false, "Pause (No parsing)"},
    // With no front end to pick one, the only running job is the shown one.
    {"PauseShown", [](TDLEngine& engine) { engine.PauseShown(); }, esPaused,
     psDownloadingNoParse, false, "Pause (No parsing)"},
    {"PauseAndParseShown", [](TDLEngine& engine) { engine.PauseAndParseShown(); },
     esAbortedAndWorking, psDownloadingParse, true, "Pause (No parsing)"},
};

// gtest uses this to print a parameter by its name in failure messages.
void PrintTo(const TStop& stop, std::ostream* out) {
    *out << stop.Name;
}

class DLEngineStopTest : public DLEngineTest, public ::testing::WithParamInterface<TStop> {};

// True when address is being fetched and every other entry is done.
bool OnlyLeft(TClientData& job, const std::string& address) {
    // The held address must be Downloading. A retry count of -1 on every other entry is what this
    // treats as done.
    const int held = job.FileList.IndexOf(address, "");
    if (held < 0 || job.FileList.Get(held)->GetStatus() != FileStatus::Downloading) return false;
    for (int i = 0; i < job.FileList.Count(); ++i)
        if (i != held && job.FileList.Get(i)->GetRetries() != -1) return false;
    return true;
}

TEST_P(DLEngineStopTest, ContinuingEndsWithTheCopyOfAnUnbrokenRun) {
    const TStop& stop = GetParam();
    TDLEngine engine;
    TSite whole;
    // A reference copy "whole" is made first with the same engine. Holding page1.html on the
    // server then lets the second run be stopped while it alone is in flight.
    Configure(whole, "Whole", "whole", "/index.html");
    ASSERT_EQ(Run(engine, whole, saStrip), esCompleteWorking);
    server_.TakeFullAnswers();

    const std::string held = server_.Url("/page1.html");
    server_.Hold("/page1.html");
    Start(engine, site_, saStrip);
    ASSERT_TRUE(RunLoopUntil([&] { return OnlyLeft(engine.Job(0), held); }));
    // These paths were answered in full before the stop, minus the held page; the continue must
    // not fetch any of them again.
    std::vector<std::string> complete = server_.TakeFullAnswers();
    std::erase(complete, "/page1.html");
    stop.Stop(engine);
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(endStatus_, stop.EndStatus);
    EXPECT_EQ(site_.PausedState(), stop.PausedState);
    // The held transfer is marked Aborted whichever way the run was stopped.
    EXPECT_EQ(EntryOf(held).Status, FileStatus::Aborted);
    // Pages are rewritten as they arrive; without a parse pass their ".temp"
    // files stay for the one of the continue.
    EXPECT_TRUE(fs::exists(SiteFile("index.html")));
    EXPECT_EQ(fs::exists(SiteFile("index.html.temp")), !stop.ParsesWhatArrived);
    EXPECT_EQ(fs::exists(SiteFile("Quillon/Parse.log")), stop.ParsesWhatArrived);
    if (stop.ParsesWhatArrived) {
        // The page that did not arrive is linked where it lives.
        EXPECT_NE(ReadAll(SiteFile("index.html")).find("href=\"" + held + "\""), std::string::npos);
        EXPECT_TRUE(fs::exists(SiteFile("style.css")));
    }
    EXPECT_TRUE(fs::exists(SiteFile("Quillon/Segments.dat")));
    EXPECT_TRUE(fs::exists(SiteFile("Quillon/FileList.dat")));
    const std::vector<std::string> stopLog = LogTexts(site_);
    EXPECT_TRUE(Contains(stopLog, stop.LogLine));
    EXPECT_TRUE(Contains(stopLog, "Endstatus = Aborted And Working"));

    server_.Release("/page1.html");
    // Counts the requests made before the continue, so the check below looks only at those made
    // after it.
    const std::size_t asked = server_.Requested().size();
    EXPECT_EQ(Run(engine, site_, saContinueStrip), esCompleteWorking);
    const std::vector<std::string> again = server_.TakeFullAnswers();
    // The held page comes again, whole or as the rest of what arrived.
    const std::vector<std::string> requested = server_.Requested();
    EXPECT_TRUE(Contains({requested.begin() + static_cast<std::ptrdiff_t>(asked), requested.end()},
                         "/page1.html"));
    EXPECT_TRUE(Contains(again, "/img/p1.png"));  // found on the page that came late
    for (const std::string& path : complete) EXPECT_FALSE(Contains(again, path)) << path;
    const std::vector<std::string> log = LogTexts(site_);
    EXPECT_TRUE(Contains(log, "Was Aborted: " + held));
    EXPECT_TRUE(Contains(log, "Initialise message: Continuing to download"));
    if (stop.ParsesWhatArrived) {
        // After parsing with page1.html missing, the continue parses again, and the quillonwas
        // originals then hold absolute addresses. WithRelativeOriginals makes both copies compare
        // equal.
        ExpectSameCopy(whole.Folder(), site_.Folder(), [&](const std::string& text) {
            return WithRelativeOriginals(text, server_.Origin());
        });
    } else {
        ExpectSameCopy(whole.Folder(), site_.Folder());
    }
}

// Each instance is named by the stop's Name.
INSTANTIATE_TEST_SUITE_P(Stops, DLEngineStopTest, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DLEngineTest, APauseDuringTheParsePassResumesWhereItStopped) {
    TRecordingObserver observer;
    TDLEngine engine(&observer);
    // Every page is then read by the parse pass, which the test holds inside
    // one of them.
    engine.SetPageWorkerCount(0);
    TSite whole;
    Configure(whole, "Whole", "whole", "/index.html");
    ASSERT_EQ(Run(engine, whole, saStrip), esCompleteWorking);

    // The parse pass waits inside page1.html until the pause has been given.
    const std::string slow = server_.Url("/page1.html");
    std::optional<test::HeldFile> held;  // goes before the engine and its parse thread
    // Once page1.html has fully arrived, its .temp file is wrapped in a HeldFile, so the parse
    // thread's read waits on it until Release.
    engine.OnFileDone = [&](TClientData& job, const TDownloadResult& result) {
        TFileDataHandle entry = job.FileList.Get(result.FileIndex);
        if (result.Status == FileStatus::Success && entry->GetURL() == slow)
            held.emplace(entry->GetLocalName() + ".temp");
    };
    Start(engine, site_, saStrip);
    // Waits until the parse thread is blocked in page1.html, then until the observer has been told
    // of one queued site named "Test site".
    ASSERT_TRUE(RunLoopUntil([&] { return held && held->ReaderWaiting(); }));
    EXPECT_EQ(engine.ParseQueueCount(), 1);
    EXPECT_TRUE(RunLoopUntil([&] {
        return !observer.ParseQueue.empty() && std::get<0>(observer.ParseQueue.back()) == 1 &&
               std::get<1>(observer.ParseQueue.back()) == "Test site";
    }));
    // The pause is given while the parse is stuck, then released, so the parse stops after this
    // page and not before it.
    engine.PauseAll();
    held->Release();
    ASSERT_TRUE(WaitForEnd());
    // Clearing the callback first keeps any later file completion from creating a new HeldFile.
    engine.OnFileDone = nullptr;
    held.reset();

    EXPECT_EQ(endStatus_, esPaused);
    EXPECT_EQ(site_.PausedState(), psParsing);
    // Entries before NextToParse were parsed, so their final file exists and their .temp is gone;
    // from it on, only the .temp exists. For example, if page1.html is entry 3, entries 0 to 3 are
    // final and entries 4 onward are still .temp.
    const int next = IndexOf(slow) + 1;
    EXPECT_EQ(site_.NextToParse(), next);
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
        const TEntry& entry = entries_[static_cast<std::size_t>(i)];
        if (!entry.Present) continue;
        EXPECT_EQ(fs::exists(entry.LocalName), i < next) << entry.LocalName;
        EXPECT_EQ(fs::exists(entry.LocalName + ".temp"), i >= next) << entry.LocalName;
    }
    EXPECT_TRUE(Contains(LogTexts(site_), "Pause during parse"));
    const std::vector<TEntry> paused = entries_;

    const std::size_t requests = server_.Requested().size();
    EXPECT_EQ(Run(engine, site_, saContinueStrip), esCompleteWorking);
    // The continue only resumes the parse, so the server sees no new request.
    EXPECT_EQ(server_.Requested().size(), requests);
    // The resumed pass starts at the first entry the paused one left.
    const std::vector<std::string> parseLog = Lines(ReadAll(SiteFile("Quillon/Parse.log")));
    for (int i = 0; i < static_cast<int>(paused.size()); ++i) {
        const TEntry& entry = paused[static_cast<std::size_t>(i)];
        // A present entry is logged as its local name and status name; an absent one as "Not
        // Success: " plus its address. Only entries at or past next may appear.
        const std::string line =
            entry.Present ? entry.LocalName + " " + std::string(FileStatusName(entry.Status))
                          : "Not Success: " + entry.Url;
        EXPECT_EQ(Contains(parseLog, line), i >= next) << line;
    }
    ExpectSameCopy(whole.Folder(), site_.Folder());
}

TEST_F(DLEngineTest, TheHostGivesTheEngineItsSettingsAndTheRunItsClock) {
    TSettings settings = Settings();
    settings.Paralel = 2;
    settings.TimeOut = 9;
    settings.ProxyName = "proxy.invalid";  // UseProxy is off
    settings.CustomReferer = "Agent/1.0";
    settings.DialProtection = dpTotal;
    // dpTotal must differ from the program's own setting, so the rewrite checked below proves that
    // the host's value was used.
    ASSERT_NE(Settings().DialProtection, dpTotal);
    const TDateTime fixed = EncodeDateTime(2021, 3, 4, 5, 6, 7, 0);
    TEngineHost host;
    host.Settings = [&settings] { return settings; };
    host.Now = [fixed] { return fixed; };
    TDLEngine engine(nullptr, host);

    // The connections are set from the host's settings, not the program's.
    ASSERT_EQ(engine.Downloader().ThreadCount(), 2);
    for (const auto& connection : engine.Downloader().Connections) {
        EXPECT_EQ(connection->Http.Connection.TimeOutSeconds, 9);
        EXPECT_EQ(connection->Http.Connection.ProxyHost, "");
    }
    EXPECT_EQ(engine.Downloader().DefaultUserAgent(), "Agent/1.0");
    // A run stamps the site's log with the host's time.
    EXPECT_EQ(Run(engine, site_, saStrip), esCompleteWorking);
    const std::string log = ReadAll(SiteFile("Quillon/Strip.log"));
    const std::string stamp = ShortDateText(fixed) + " " + LongTimeText(fixed);
    // The run's start line in Strip.log is matched as 43 '*' followed directly by the host's date
    // and time.
    EXPECT_NE(log.find(std::string(43, '*') + stamp), std::string::npos) << log;
    EXPECT_NE(log.find("ParseDone - Completed " + stamp), std::string::npos);
    // The pages are rewritten with the host's dial protection: the link to
    // another server asks before it goes there.
    const std::string index = ReadAll(SiteFile("index.html"));
    EXPECT_NE(index.find("href=\"Dial Protected\"  quillonwas=\"" + server_.OtherOrigin() +
                         "/other.html\""),
              std::string::npos)
        << index;

    // host.Settings captures settings by reference, so an engine built after these changes sees
    // the proxy enabled.
    settings.UseProxy = true;
    settings.SocksServer = "socks.invalid";
    TDLEngine proxied(nullptr, host);
    const TConnectionSettings& connection = proxied.Downloader().Connections[0]->Http.Connection;
    EXPECT_EQ(connection.ProxyHost, "proxy.invalid");
    EXPECT_EQ(connection.SocksServer, "socks.invalid");
}

// A lost connection and the answers of the connection check.
struct TLostConnection {
    const char* Name;
    std::vector<TConnectionCheck> Answers;  // then "connected"
    std::optional<bool> ReconnectFailed;    // given once the check has been asked
    TEndStatus EndStatus;
    std::size_t Checks;
    std::vector<std::string> LogLines;  // the lost address is appended where it ends in ": "
};

TEST_F(DLEngineTest, ALostConnectionIsAnsweredByTheConnectionCheck) {
    // RefusingPort gives a port that refuses connections, so lost.png fails with CantConnect in
    // every case.
    const std::string lost =
        "http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/lost.png";
    server_.Put("/index.html", Page("<img src=\"" + lost +
                                    "\"><a href=\"page1.html\">one</a><img src=\"p.png\">"));
    server_.Put("/p.png", test::File("image/png", "PNG"));
    const TLostConnection cases[] = {
        {"Connected", {}, std::nullopt, esCompleteWorking, 3, {}},
        {"Disconnected",
         {ccDisconnected},
         std::nullopt,
         esDisconnectedWhileAborted,
         1,
         {"Disconnected: Aborting"}},
        {"Reconnected",
         {ccReconnecting},
         false,
         esCompleteWorking,
         3,
         {"Waiting for reconnection attempt: ", "Successfully reconnected"}},
        {"ReconnectFailed",
         {ccReconnecting},
         true,
         esDisconnectedWhileAborted,
         1,
         {"Waiting for reconnection attempt: ", "Reconnection failed - aborting"}},
    };
    for (const TLostConnection& c : cases) {
        SCOPED_TRACE(c.Name);
        TSite site;
        Configure(site, c.Name, c.Name, "/index.html");
        // The files' own failures are checked, not the robots.txt of their server.
        site.SetObeyRobots(false);
        TDLEngine engine;
        // Answers are handed out in order; once the queue is empty, every further check answers
        // ccConnected.
        std::deque<TConnectionCheck> answers(c.Answers.begin(), c.Answers.end());
        std::vector<std::string> messages;
        engine.OnCheckConnection = [&](const std::string& message) {
            messages.push_back(message);
            if (answers.empty()) return ccConnected;
            const TConnectionCheck answer = answers.front();
            answers.pop_front();
            return answer;
        };
        Start(engine, site, saStrip);
        // After a reconnect answer, the engine waits for ReconnectResult. The job must still be
        // running, with endStatus_ still -1, when the test gives it.
        if (c.ReconnectFailed) {
            ASSERT_TRUE(RunLoopUntil([&] { return !messages.empty(); }));
            EXPECT_EQ(endStatus_, -1);
            engine.ReconnectResult(*c.ReconnectFailed);
        }
        ASSERT_TRUE(WaitForEnd());

        EXPECT_EQ(endStatus_, c.EndStatus);
        EXPECT_EQ(messages.size(), c.Checks);
        for (const std::string& message : messages) {
            EXPECT_TRUE(message.starts_with("Cant connect(")) << message;
            EXPECT_TRUE(message.ends_with("): " + lost)) << message;
        }
        const std::vector<std::string> log = LogTexts(site);
        // The log line for the last check is only looked for when more than one check was asked.
        if (c.Checks > 1) {
            EXPECT_TRUE(Contains(log, "CheckConnection: " + messages.back()));
        }
        for (std::string line : c.LogLines) {
            if (line.ends_with(": ")) line += lost;
            EXPECT_TRUE(Contains(log, line)) << line;
        }
        EXPECT_EQ(EntryOf(lost).Status, FileStatus::CantConnect);
        // p.png is only expected locally when the run went on to complete.
        if (c.EndStatus == esCompleteWorking) {
            EXPECT_EQ(ReadAll(site.Folder() + "p.png"), "PNG");
        }
    }
}

// Three files under prefix, found from prefix + "index.html".
void PutSmallSite(TTestSite& server, const std::string& prefix) {
    server.Put(prefix + "index.html",
               Page("<a href=\"p1.html\">1</a><a href=\"p2.html\">2</a><img src=\"pic.png\">"));
    server.Put(prefix + "p1.html", Page("one"));
    server.Put(prefix + "p2.html", Page("two"));
    server.Put(prefix + "pic.png", test::File("image/png", "PNG"));
}

TEST_F(DLEngineTest, TwoSitesShareOneConnectionInPriorityOrder) {
    PutSmallSite(server_, "/a/");
    PutSmallSite(server_, "/b/");
    TSite a, b;
    Configure(a, "Site A", "a", "/a/index.html");
    Configure(b, "Site B", "b", "/b/index.html");
    // The order of the pages alone is looked at.
    a.SetObeyRobots(false);
    b.SetObeyRobots(false);
    TRecordingObserver observer;
    TDLEngine engine(&observer);
    // With one connection, requests of the two sites are served strictly one after another, so
    // their order shows the priority.
    engine.SetConnectionCount(1);
    int allDownloaded = 0;
    std::size_t requestsWhenAllDownloaded = 0;
    std::vector<std::pair<std::string, int>> done;
    engine.OnAllDownloaded = [&] {
        ++allDownloaded;
        requestsWhenAllDownloaded = server_.Requested().size();
    };
    engine.OnSiteDone = [&](TClientData& job) {
        done.emplace_back(job.Site.Name(), job.EndStatus);
    };

    engine.AddSite(a, saStrip, false, true);  // its start page takes the connection
    engine.AddSite(b, saStrip, false, true);
    EXPECT_EQ(observer.SiteNames.first, (std::vector<std::string>{"Site A", "Site B"}));
    // After the shown site's priority is set to 9, the published list reads B then A, with A still
    // shown at index 1.
    engine.ShowSiteNamed("Site A");
    engine.SetShownPriority(9);
    EXPECT_EQ(observer.SiteNames, std::make_pair(std::vector<std::string>{"Site B", "Site A"}, 1));
    ASSERT_TRUE(RunLoopUntil([&] { return done.size() == 2; }));

    for (const auto& [name, status] : done) EXPECT_EQ(status, esCompleteWorking) << name;
    EXPECT_EQ(ReadAll(a.Folder() + "pic.png"), "PNG");
    EXPECT_EQ(ReadAll(b.Folder() + "pic.png"), "PNG");
    // After A's start page, everything of B comes before the rest of A.
    const std::vector<std::string> requested = server_.Requested();
    // Holds one 'a' or 'b' per request of either site, in request order.
    std::vector<char> order;
    for (const std::string& path : requested)
        if (path.starts_with("/a/") || path.starts_with("/b/")) order.push_back(path[1]);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(requested.front(), "/a/index.html");
    const auto firstB = std::find(order.begin(), order.end(), 'b');
    const auto lastB = std::find(order.rbegin(), order.rend(), 'b').base();
    // The first 'b' at position 1 means only A's start page came before B. Having no 'a' between
    // the first and the last 'b' means B ran without interruption.
    EXPECT_EQ(firstB - order.begin(), 1);
    EXPECT_EQ(std::count(firstB, lastB, 'a'), 0) << std::string(order.begin(), order.end());
    EXPECT_EQ(std::count(order.begin(), order.end(), 'a'), 6);
    // OnAllDownloaded fires once, and only after the last request of both sites.
    EXPECT_EQ(allDownloaded, 1);
    EXPECT_EQ(requestsWhenAllDownloaded, requested.size());
    // With no job left, the site list is published empty, with -1 as the shown index.
    EXPECT_EQ(observer.SiteNames, std::make_pair(std::vector<std::string>{}, -1));
}

TEST_F(DLEngineTest, TheObserverSeesConnectionsTotalsAndTheParseQueue) {
    // Both bodies are 2000 bytes; the chunked one is sent without a length, so its progress cannot
    // be a percentage.
    TSiteFile sized = test::File("image/png", std::string(2000, 's'));
    TSiteFile chunked = test::File("image/png", std::string(2000, 'c'));
    chunked.Chunked = true;
    server_.Put("/observed.html", Page("<img src=\"sized.png\"><img src=\"chunked.png\">"));
    server_.Put("/sized.png", sized);
    server_.Put("/chunked.png", chunked);
    server_.Hold("/sized.png");
    server_.Hold("/chunked.png");
    site_.SetFirstStartAddress(server_.Url("/observed.html"));

    TRecordingObserver observer;
    TDLEngine engine(&observer);
    // Building the engine already publishes a count of 3 and an idle row for each connection.
    EXPECT_EQ(observer.Count, 3);
    EXPECT_EQ(observer.Rows,
              (std::map<int, TConnectionRow>{{0, kIdleRow}, {1, kIdleRow}, {2, kIdleRow}}));

    Start(engine, site_, saStrip);
    const std::string sizedUrl = server_.Url("/sized.png"),
                      chunkedUrl = server_.Url("/chunked.png");
    // Half of each has arrived; the length of one is unknown.
    ASSERT_TRUE(RunLoopUntil([&] {
        const TConnectionRow* a = observer.RowOf(sizedUrl);
        const TConnectionRow* b = observer.RowOf(chunkedUrl);
        // "50%" for the sized file means half of its 2000 bytes have arrived; "?" marks the
        // chunked file, whose total is unknown.
        return a != nullptr && a->Percent == "50%" && b != nullptr && b->Percent == "?";
    }));
    EXPECT_EQ(*observer.RowOf(sizedUrl), (TConnectionRow{"Test site", "1", "50%", sizedUrl}));
    EXPECT_EQ(*observer.RowOf(chunkedUrl), (TConnectionRow{"Test site", "1", "?", chunkedUrl}));
    server_.Release("/sized.png");
    server_.Release("/chunked.png");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(endStatus_, esCompleteWorking);

    for (const auto& [connection, row] : observer.Rows) EXPECT_EQ(row, kIdleRow) << connection;
    const auto& [bytes, files, toDo] = observer.Totals;
    // The byte total uses comma thousands separators; 12345, for example, shows as 12,345. The
    // pattern needs at least one comma group, so the total must exceed 999. With the commas
    // removed, it must equal BytesReceived.
    EXPECT_TRUE(std::regex_match(bytes, std::regex(R"(\d{1,3}(,\d{3})+)"))) << bytes;
    EXPECT_EQ(std::regex_replace(bytes, std::regex(","), ""),
              std::to_string(engine.Downloader().BytesReceived));
    EXPECT_EQ(files, "0");
    EXPECT_EQ(toDo, "0");
    ASSERT_FALSE(observer.ParseQueue.empty());
    // With the queue empty, the last parse notification reads 0, "[Idle]", 0.
    EXPECT_EQ(observer.ParseQueue.back(), std::make_tuple(0, std::string("[Idle]"), 0));
    EXPECT_EQ(observer.SiteNames, std::make_pair(std::vector<std::string>{}, -1));

    // Asking for 45 connections gives 40, both in the published count and in the downloader, and
    // every new row is idle.
    engine.SetConnectionCount(45);
    EXPECT_EQ(observer.Count, 40);
    EXPECT_EQ(engine.Downloader().ThreadCount(), 40);
    ASSERT_EQ(observer.Rows.size(), 40u);
    for (const auto& [connection, row] : observer.Rows) EXPECT_EQ(row, kIdleRow) << connection;
}

}  // namespace
}  // namespace quillon
