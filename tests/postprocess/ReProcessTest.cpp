/*
 * Tests how TReProcess re-processes a site folder: reparsing pages, repairing what a killed
 * download left, finding new files, and importing a copy saved by hand. The helpers build a TSite
 * started at kStart, write and read its "FileList.cfg" through TDiskFileList, and pair each
 * entry's name below the folder with its address. RepairTest sets up what a killed run leaves on
 * disk. CompleteSiteTest rewrites pages the way the download's parse pass does, using PageProcess,
 * so a reparse can be compared with that output byte for byte. Each test calls Run with a
 * command's steps, then checks the list, the files, the callbacks and the counters.
 */
#include "postprocess/ReProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/PageProcess.h"
#include "engine/SiteLogs.h"
#include "foundation/Globals.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr char kStart[] = "http://host/dir/index.html";

// A site of the folder, started at kStart.
std::unique_ptr<TSite> MakeSite(const TempFolder& folder) {
    auto site = std::make_unique<TSite>();
    site->SetFolder(folder.Root());
    site->SetFirstStartAddress(kStart);
    return site;
}

// One list entry for WriteList. Name is appended to the site folder to give the local name, and
// Status defaults to Success.
struct TListed {
    std::string Address;
    std::string Name;  // below the site folder
    FileStatus Status = FileStatus::Success;
};

// Writes the site's "FileList.cfg" as a finished or interrupted run leaves it.
void WriteList(const TSite& site, const std::vector<TListed>& entries) {
    TDiskFileList list(site.OldFolder, site.Folder());
    for (const TListed& listed : entries) {
        // Post data is empty and the other fields are zero or -1, so only the address and the full
        // local name matter to these tests.
        const int index =
            AddFile(list, listed.Address, "", 0, "", -1, 0, 0, 0, site.Folder() + listed.Name);
        const TFileDataHandle entry = list.Get(index);
        entry->SetStatus(listed.Status);
        // Only a Success entry is marked present, so an entry written with any other status looks
        // as if its file is not on disk.
        entry->SetFilePresent(listed.Status == FileStatus::Success);
    }
    // The data folder is created first because Save writes the list inside it.
    fs::create_directories(site.DataFolder());
    list.Save(SiteDataFile(site.Folder(), "FileList.cfg"));
}

std::unique_ptr<TDiskFileList> ReadList(const TSite& site) {
    auto list = std::make_unique<TDiskFileList>(site.OldFolder, site.Folder());
    list->Load(SiteDataFile(site.Folder(), "FileList.cfg"), nullptr);
    return list;
}

// The address listed for each local name (below the site folder), in list order.
std::vector<std::pair<std::string, std::string>> Listed(const TSite& site) {
    const auto list = ReadList(site);
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < list->Count(); ++i) {
        const TFileDataHandle entry = list->Get(i);
        // This assumes every local name begins with the site folder. With folder "/t/" and local
        // name "/t/sub/index.html", the row holds "sub/index.html".
        rows.emplace_back(entry->GetLocalName().substr(site.Folder().size()), entry->GetURL());
    }
    return rows;
}

// The index page links a sibling page, an image, a stylesheet and a page on another server. The
// second page links back and to a sub folder, and the style sheet refers to pic.gif through url().
const char kIndexPage[] =
    "<html><body><a href=\"page2.html\">two</a> <img src=\"pic.gif\">"
    "<link rel=\"stylesheet\" href=\"style.css\"><a href=\"http://other.org/x.html\">x</a>"
    "</body></html>";
const char kSecondPage[] =
    "<html><body><a href=\"index.html\">home</a><a href=\"sub/\">sub</a></body></html>";
const char kStyle[] = "body { background: url(pic.gif) }";

// The cases cover the rules. A ".2" before ".html" is dropped, so "page.2.html" gives ".../page".
// "page.php.html" keeps "page.php". A ".temp" suffix is removed. A first folder shaped like a host
// name becomes the server. Case in the folder is ignored. A path outside the folder gives an empty
// address.
TEST(AddressOfLocalFileTest, NamesAndFolders) {
    const std::string folder = "/sites/one/";
    struct {
        std::string path, address;
    } const cases[] = {
        {"/sites/one/page.2.html", "http://host/dir/page"},
        {"/sites/one/page.php.html", "http://host/dir/page.php"},
        {"/sites/one/index.html", "http://host/dir/index.html"},
        {"/sites/one/index.html.temp", "http://host/dir/index.html"},
        {"/sites/one/README", "http://host/dir/README"},
        {"/sites/one/images/a.gif", "http://host/dir/images/a.gif"},
        {"/sites/one/www.example.com/a/b.html", "http://www.example.com/a/b.html"},
        {"/sites/one/files.example.co.uk/b.html", "http://files.example.co.uk/b.html"},
        {"/SITES/ONE/x.html", "http://host/dir/x.html"},
        {"/sites/other/x.html", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressOfLocalFile(folder, kStart, c.path), c.address) << c.path;
}

// ReParse says "Done" even with three new files. Repair and Import say "Done" only on zero.
// FindNewFiles has its own message for zero.
TEST(ReProcessCommandTest, EndMessages) {
    const std::string found =
        "I found new files on the site waiting to be downloaded.  Use update to fetch them.";
    struct {
        TReProcessCommand command;
        int newFiles;
        std::string message;
    } const cases[] = {
        {TReProcessCommand::ReParse, 3, "Done"},
        {TReProcessCommand::Repair, 0, "Done"},
        {TReProcessCommand::Repair, 2, found},
        {TReProcessCommand::FindNewFiles, 0, "No new files were found."},
        {TReProcessCommand::FindNewFiles, 1, found},
        {TReProcessCommand::Import, 0, "Done"},
        {TReProcessCommand::Import, 1,
         "I found new files on the site waiting to be doanloaded.  Use update to fetch them."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndMessage(c.command, c.newFiles), c.message) << CommandInfo(c.command).Title;
}

// The state a download leaves when its process dies before its end steps:
// the list of the previous run, arrived files under their ".temp" names and
// "Recover.log" naming them.
class RepairTest : public ::testing::Test {
protected:
    // The list holds only the start page, and index.html is its old copy. The ".temp" files are
    // this run's arrivals. page2.html.temp is cut short and unlogged, and lost.html is logged but
    // has no file on disk.
    void SetUp() override {
        site_ = MakeSite(folder_);
        WriteList(*site_, {{kStart, "index.html"}});
        folder_.Write("index.html", "<html>old copy</html>");
        folder_.Write("index.html.temp", kIndexPage);
        folder_.Write("pic.gif.temp", "GIF89a");
        folder_.Write("style.css.temp", kStyle);
        // Begun, never finished: not in the log.
        folder_.Write("page2.html.temp", "<html><bo");
        std::string log;
        for (const char* name : {"index.html", "pic.gif", "style.css", "lost.html"})
            log += std::string("http://host/dir/") + name + "\n" + folder_.Path(name) + "\n";
        folder_.Write("Quillon/Recover.log", log);
    }

    TempFolder folder_;
    std::unique_ptr<TSite> site_;
};

TEST_F(RepairTest, ListsRecoveredFilesAndMovesThemIntoPlace) {
    TReProcess process;
    std::vector<int> states;
    bool busyWhileRunning = false;
    // Reading Busy inside the state callback shows whether the site is marked busy while the steps
    // run.
    process.OnState = [&](TReProcess& sender) {
        states.push_back(sender.State());
        busyWhileRunning = busyWhileRunning || site_->Busy;
    };
    process.Run(*site_, CommandInfo(TReProcessCommand::Repair).Steps);

    // The Repair steps report these states in exactly this order, ending in rpDone.
    EXPECT_EQ(states, (std::vector<int>{rpReadingList, rpReadingRecovery, rpReParsing,
                                        rpFindingNewFiles, rpDone}));
    EXPECT_TRUE(busyWhileRunning);
    EXPECT_FALSE(site_->Busy);

    const auto rows = Listed(*site_);
    // ASSERT_GE stops the test before rows[2] could be read out of range.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], std::make_pair(std::string("index.html"), std::string(kStart)));
    EXPECT_EQ(rows[1],
              std::make_pair(std::string("pic.gif"), std::string("http://host/dir/pic.gif")));
    EXPECT_EQ(rows[2],
              std::make_pair(std::string("style.css"), std::string("http://host/dir/style.css")));
    // lost.html is in the log but has no file, so it is not listed.
    for (const auto& row : rows) EXPECT_NE(row.first, "lost.html");

    // The page arrived in this run replaces the old copy, rewritten: a link to
    // a file held points at it, one to the page never finished at the web.
    const std::string index = folder_.Read("index.html");
    // A rewritten link keeps its local target and gains a quillonwas attribute holding the
    // original value, written after two spaces.
    EXPECT_NE(index.find("src=\"pic.gif\"  quillonwas=\"pic.gif\""), std::string::npos) << index;
    // page2.html has no finished copy, so its link is pointed at the full web address.
    EXPECT_NE(index.find("href=\"http://host/dir/page2.html\""), std::string::npos) << index;
    EXPECT_EQ(folder_.Read("pic.gif"), "GIF89a");
    EXPECT_EQ(folder_.Read("style.css"), kStyle);
    // Once the files are moved into place, every ".temp" file and the recovery log are removed.
    for (const char* gone :
         {"index.html.temp", "pic.gif.temp", "style.css.temp", "Quillon/Recover.log"})
        EXPECT_FALSE(fs::exists(folder_.Path(gone))) << gone;

    // The page never finished is new: Continue fetches it.
    EXPECT_EQ(process.NewFiles(), 1);
    const auto list = ReadList(*site_);
    const int added = list->IndexOf("http://host/dir/page2.html", "");
    ASSERT_GE(added, 0);
    // The added entry waits as NewWaiting, so a later Continue run will fetch it.
    EXPECT_EQ(list->Get(added)->GetStatus(), FileStatus::NewWaiting);
    EXPECT_EQ(EndMessage(TReProcessCommand::Repair, process.NewFiles()),
              "I found new files on the site waiting to be downloaded.  Use update to fetch them.");
}

TEST_F(RepairTest, WithoutRecoverLogTheTemporaryFilesAreFound) {
    fs::remove(folder_.Path("Quillon/Recover.log"));
    TReProcess process;
    process.Run(*site_, CommandInfo(TReProcessCommand::Repair).Steps);

    const auto list = ReadList(*site_);
    for (const char* name : {"index.html", "pic.gif", "style.css", "page2.html"})
        EXPECT_GE(list->IndexOf(std::string("http://host/dir/") + name, ""), 0) << name;
    EXPECT_EQ(folder_.Read("pic.gif"), "GIF89a");
    EXPECT_NE(folder_.Read("index.html").find("src=\"pic.gif\""), std::string::npos);
}

TEST_F(RepairTest, CancelStopsEveryStepButStillWritesTheList) {
    TReProcess process;
    // Cancel is called from the very first progress report.
    process.OnProgress = [](TReProcess& sender) { sender.Cancel(); };
    process.Run(*site_, CommandInfo(TReProcessCommand::Repair).Steps);

    EXPECT_TRUE(process.Cancelled());
    EXPECT_FALSE(site_->Busy);
    // The recovered entries were read before the pages step and are kept.
    const auto list = ReadList(*site_);
    EXPECT_GE(list->IndexOf("http://host/dir/pic.gif", ""), 0);
    // Cancelling from that first report leaves the position at 1.
    EXPECT_EQ(process.ProgressPosition(), 1);
}

// A folder the program never downloaded: a copy saved by hand, with a folder
// named after another server.
TEST(ImportTest, ListsEveryFileAndFindsTheMissingOnes) {
    TempFolder folder;
    const auto site = MakeSite(folder);
    folder.Write("index.html",
                 "<html><body><img src=\"images/a.gif\"><a href=\"sub/page.html\">s</a>"
                 "<a href=\"http://www.example.com/far.html\">far</a></body></html>");
    folder.Write("images/a.gif", "GIF89a");
    folder.Write("www.example.com/far.html", "<html><a href=\"near.html\">n</a></html>");
    // Files in the program's own "Quillon" folder must not be imported, which is checked below.
    folder.Write("Quillon/notes.txt", "the program's own");

    TReProcess process;
    process.Run(*site, CommandInfo(TReProcessCommand::Import).Steps);

    const auto list = ReadList(*site);
    struct {
        std::string address, name;
    } const expected[] = {
        {kStart, "index.html"},
        {"http://host/dir/images/a.gif", "images/a.gif"},
        {"http://www.example.com/far.html", "www.example.com/far.html"},
    };
    for (const auto& e : expected) {
        const int index = list->IndexOf(e.address, "");
        ASSERT_GE(index, 0) << e.address;
        EXPECT_EQ(list->Get(index)->GetLocalName(), folder.Path(e.name));
        EXPECT_EQ(list->Get(index)->GetStatus(), FileStatus::Success);
    }
    EXPECT_LT(list->IndexOf("http://host/dir/Quillon/notes.txt", ""), 0);
    // sub/page.html is only linked, not on disk, yet it still gets a list entry.
    EXPECT_GE(list->IndexOf("http://host/dir/sub/page.html", ""), 0);

    // Links between the imported files now point at the local copies.
    const std::string index = folder.Read("index.html");
    EXPECT_NE(index.find("src=\"images/a.gif\""), std::string::npos) << index;
    // The link to the other server is rewritten to the local folder named after that host.
    EXPECT_NE(index.find("href=\"www.example.com/far.html\""), std::string::npos) << index;
    // At least one linked file was missing from the folder, so the count is above zero.
    EXPECT_GE(process.NewFiles(), 1);
}

// A complete site as the download's own parse pass leaves it.
class CompleteSiteTest : public ::testing::Test {
protected:
    // By default the pages are downloaded without dial protection.
    void SetUp() override { Download(dpNone); }

    // The files arrive under their ".temp" names and are rewritten as the
    // parse pass does, at the given dial protection.
    void Download(TDialProtection protection) {
        // Settings() is global, so the old protection is saved here and restored at the end,
        // keeping other tests unaffected.
        const TDialProtection old = Settings().DialProtection;
        Settings().DialProtection = protection;
        site_ = MakeSite(folder_);
        site_->SetRemoteRoot("http://host/dir/");
        // Five entries are written, and the sub folder's address maps to "sub/index.html".
        WriteList(*site_, {{kStart, "index.html"},
                           {"http://host/dir/page2.html", "page2.html"},
                           {"http://host/dir/pic.gif", "pic.gif"},
                           {"http://host/dir/style.css", "style.css"},
                           {"http://host/dir/sub/", "sub/index.html"}});
        folder_.Write("index.html.temp", kIndexPage);
        folder_.Write("page2.html.temp", kSecondPage);
        folder_.Write("pic.gif.temp", "GIF89a");
        folder_.Write("style.css.temp", kStyle);
        // The sub page holds a meta refresh to another server and a link one level up.
        folder_.Write("sub/index.html.temp",
                      "<html><meta http-equiv=\"refresh\" content=\"9; url=http://other.org/\">"
                      "<a href=\"../index.html\">up</a></html>");

        const auto list = ReadList(*site_);
        TFastStripParser parser;
        // The parser gets the same protection setting the reparse will later read, and its
        // protection page is the site's data file.
        PointParserAtSite(parser, *site_, Settings().DialProtection);
        parser.DialProtectPage = SiteDataFile(site_->Folder(), DialProtectFileName);
        // Each link is resolved through LinkLookup against the list, with the parser's proposed
        // name as the fallback. isLocal tells the parser whether to keep the link local.
        parser.OnLocalName = [&](TAbstractStripParser& sender, const std::string& address,
                                 const std::string& postData, std::string& localName,
                                 bool& isLocal) {
            isLocal = LinkLookup(
                *site_, *list, address, postData, [&] { return sender.ProposedLocalName(address); },
                localName);
        };
        // Every entry is passed through pmRewrite in list order, which turns each ".temp" file
        // into its final file.
        for (int i = 0; i < list->Count(); ++i) {
            const TFileDataHandle entry = list->Get(i);
            PageProcess(*site_, *list, parser, pmRewrite, i, entry->GetURL(),
                        entry->GetLocalName());
        }
        downloaded_.clear();
        // downloaded_ keeps the rewritten text files in kRewritten order, so it can be compared
        // element by element with Rewritten().
        for (const char* name : kRewritten) downloaded_.push_back(folder_.Read(name));
        Settings().DialProtection = old;
    }

    std::vector<std::string> Rewritten() const {
        std::vector<std::string> files;
        for (const char* name : kRewritten) files.push_back(folder_.Read(name));
        return files;
    }

    // pic.gif is left out of the text files that are compared.
    static constexpr const char* kRewritten[] = {"index.html", "page2.html", "style.css",
                                                 "sub/index.html"};
    TempFolder folder_;
    std::unique_ptr<TSite> site_;
    std::vector<std::string> downloaded_;
};

TEST_F(CompleteSiteTest, ReParseWritesWhatTheDownloadWrote) {
    // This is a precondition: the download kept the link to the listed page2.html local.
    ASSERT_NE(downloaded_[0].find("href=\"page2.html\""), std::string::npos) << downloaded_[0];
    TReProcess process;
    process.Run(*site_, CommandInfo(TReProcessCommand::ReParse).Steps);

    EXPECT_EQ(Rewritten(), downloaded_);
    // For this list of five entries, the maximum and the final position are both 4.
    EXPECT_EQ(process.ProgressMax(), 4);
    EXPECT_EQ(process.ProgressPosition(), 4);
    EXPECT_FALSE(fs::exists(folder_.Path("index.html.temp")));
    // Twice gives the same again: the first re-parse's marks are undone.
    process.Run(*site_, rsReParse);
    EXPECT_EQ(Rewritten(), downloaded_);
}

TEST_F(CompleteSiteTest, DialProtectedLinksPointWhereTheDownloadPointedThem) {
    // Download runs again at full protection and replaces site_ and downloaded_.
    Download(dpTotal);
    // The page below a folder goes one level up to the site's protection page.
    ASSERT_NE(downloaded_[3].find("../Quillon/protected.html"), std::string::npos)
        << downloaded_[3];
    const TDialProtection old = Settings().DialProtection;
    // The reparse must run at the protection the download used, or its links would differ; the old
    // value is restored afterwards.
    Settings().DialProtection = dpTotal;
    TReProcess process;
    process.Run(*site_, rsReParse);
    Settings().DialProtection = old;
    EXPECT_EQ(Rewritten(), downloaded_);
}

TEST_F(CompleteSiteTest, PageThatCannotBeParsedIsLeftAsItWas) {
    // The copy to parse cannot be made where a folder has its name.
    fs::create_directory(folder_.Path("page2.html.temp"));
    TReProcess process;
    std::vector<std::string> errors;
    process.OnError = [&](const std::string& message) { errors.push_back(message); };
    process.Run(*site_, rsReParse);

    ASSERT_EQ(errors.size(), 1u);
    // rfind at position 0 checks that the message starts with this text, followed by a space.
    EXPECT_EQ(errors[0].rfind("Error parsing file: " + folder_.Path("page2.html") + " ", 0), 0u)
        << errors[0];
    // The page that failed and every other page keep their downloaded text.
    EXPECT_EQ(Rewritten(), downloaded_);
    EXPECT_NE(folder_.Read("Quillon/Strip.log").find("Parse error: " + folder_.Path("page2.html")),
              std::string::npos);
}

TEST_F(CompleteSiteTest, FindNewFilesFindsNone) {
    TReProcess process;
    process.Run(*site_, CommandInfo(TReProcessCommand::FindNewFiles).Steps);

    EXPECT_EQ(process.NewFiles(), 0);
    EXPECT_EQ(EndMessage(TReProcessCommand::FindNewFiles, process.NewFiles()),
              "No new files were found.");
    // The five written entries remain and nothing is added.
    EXPECT_EQ(ReadList(*site_)->Count(), 5);
    EXPECT_EQ(folder_.Read("index.html"), downloaded_[0]);
}

TEST_F(CompleteSiteTest, StripLogNamesEachFile) {
    TReProcess process;
    process.Run(*site_, CommandInfo(TReProcessCommand::FindNewFiles).Steps);
    const std::string log = folder_.Read("Quillon/Strip.log");
    // rfind at position 0 checks that the log begins with the "Reparse" line.
    EXPECT_EQ(log.rfind("Reparse\n", 0), 0u) << log;
    EXPECT_NE(log.find("File: " + folder_.Path("page2.html")), std::string::npos) << log;
}

}  // namespace
}  // namespace quillon
