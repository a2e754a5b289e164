/*
 * Tests the site file list. TDiskFileList saves its entries as tagged text in FileList.dat and
 * loads them back, or reads the older line form in FileList.cfg. It finds entries by address and
 * by local name, hands out counted handles, resolves redirects and start pages, and can load on a
 * background reader. The helpers copy a TFileData record into an entry through the PFileData
 * setters (Store, AddRecord) and back out through the getters (Snapshot), and Fields lets all
 * fields be compared at once. Each test runs in a fresh temporary folder whose site/Quillon
 * subfolder holds the list files. LogCapture keeps the event-log lines so a test can check what
 * loading and saving reported.
 */
#include "sitemodel/FileLists.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Logging.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Lines written to the event log while it lives.
class LogCapture {
public:
    LogCapture() {
        // The callback may be called on any thread that logs, including a background reader, so
        // each append takes lock_.
        TLog::EventLog().SetShowLines(true, [this](const std::string& line) {
            std::lock_guard guard(lock_);
            lines_.push_back(line);
        });
    }
    // Switches showing off so the log stops calling the lambda, which holds this, once the capture
    // is gone.
    ~LogCapture() { TLog::EventLog().SetShowLines(false); }

    std::vector<std::string> Lines() const {
        // Returns a copy taken under the lock, so callers can walk it while more lines arrive.
        std::lock_guard guard(lock_);
        return lines_;
    }
    bool Has(const std::string& line) const {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

private:
    // Mutable so the const readers can lock it.
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

// Every field of an entry, read through its handle.
TFileData Snapshot(const PFileData& e) {
    TFileData r;
    r.URL = e.GetURL();
    r.PostData = e.GetPostData();
    // Takes the stored form of the local name, as saved in the file; GetLocalName, used elsewhere,
    // gives it joined onto the site folder.
    r.LocalName = e.GetStoredLocalName();
    r.Status = e.GetStatus();
    r.Retries = e.GetRetries();
    r.Level = e.GetLevel();
    r.ServerHops = e.GetServerHops();
    r.SubServerLevel = e.GetSubServerLevel();
    r.FileDate = e.GetFileDate();
    r.FileSize = e.GetFileSize();
    r.FileType = e.GetFileType();
    r.StatusCode = e.GetStatusCode();
    r.ReasonPhrase = e.GetReasonPhrase();
    r.Referer = e.GetReferer();
    r.ContinueThisGo = e.GetContinueThisGo();
    r.Flags = e.GetFlags();
    r.RedirectsTo = e.GetRedirectsTo();
    r.RedirectsTo2 = e.GetRedirectsTo2();
    r.FilePresent = e.GetFilePresent();
    r.SocketError = e.GetSocketError();
    r.NewFile = e.GetNewFile();
    r.DLActionName = e.GetDLActionName();
    return r;
}

auto Fields(const TFileData& r) {
    // References to every field in one tuple, so two records compare with a single EXPECT_EQ and
    // gtest prints both tuples on a mismatch. A field left out here goes unchecked by the
    // round-trip tests, so this must list the same fields as Snapshot and Store.
    return std::tie(r.URL, r.PostData, r.LocalName, r.Status, r.Retries, r.Level, r.ServerHops,
                    r.SubServerLevel, r.FileDate, r.FileSize, r.FileType, r.StatusCode,
                    r.ReasonPhrase, r.Referer, r.ContinueThisGo, r.Flags, r.RedirectsTo,
                    r.RedirectsTo2, r.FilePresent, r.SocketError, r.NewFile, r.DLActionName);
}

void Store(PFileData& e, const TFileData& r) {
    e.SetURL(r.URL);
    e.SetPostData(r.PostData);
    // Sets the local name exactly as given, in its stored, folder-relative form.
    e.SetStoredLocalName(r.LocalName);
    e.SetStatus(r.Status);
    e.SetRetries(r.Retries);
    e.SetLevel(r.Level);
    e.SetServerHops(r.ServerHops);
    e.SetSubServerLevel(r.SubServerLevel);
    e.SetFileDate(r.FileDate);
    e.SetFileSize(r.FileSize);
    e.SetFileType(r.FileType);
    e.SetStatusCode(r.StatusCode);
    e.SetReasonPhrase(r.ReasonPhrase);
    e.SetReferer(r.Referer);
    e.SetContinueThisGo(r.ContinueThisGo);
    e.SetFlags(r.Flags);
    e.SetRedirectsTo(r.RedirectsTo);
    e.SetRedirectsTo2(r.RedirectsTo2);
    e.SetFilePresent(r.FilePresent);
    e.SetSocketError(r.SocketError);
    e.SetNewFile(r.NewFile);
    e.SetDLActionName(r.DLActionName);
}

void AddRecord(TFileList& list, const TFileData& r) {
    // The handle is released when it leaves scope, which keeps LiveHandles at zero after each add.
    const TFileDataHandle e = list.NewEntry();
    Store(*e, r);
    // Indexes only after Store, so the lookups key the entry on the URL, post data and local name
    // just written.
    list.IndexEntry(*e);
}

TFileData Record(std::string url, std::string localName, FileStatus status = FileStatus::Success,
                 std::uint8_t flags = 0) {
    // All other fields keep the TFileData defaults; the file counts as present.
    TFileData r;
    r.URL = std::move(url);
    r.LocalName = std::move(localName);
    r.Status = status;
    r.Flags = flags;
    r.FilePresent = true;
    return r;
}

// The on-loaded event arrives through the Qt event loop of the test thread.
void EnsureApplication() {
    // Static because QCoreApplication requires argc and argv to stay valid for its whole lifetime.
    // The application is created only once, never deleted, and an existing instance is reused.
    static int argc = 1;
    static char name[] = "sitemodel_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Runs the event loop until done() or ten seconds have passed; done() at the end.
bool SpinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Checked once more so that a condition met on the last pass still counts as success.
    return done();
}

class FileListsTest : public ::testing::Test {
protected:
    // Each test gets the data folder ready, so saves and hand-written files have a place to go.
    FileListsTest() { std::filesystem::create_directories(Data()); }

    // Ends in a slash: local names are joined straight onto it, as in Folder() + "a".
    std::string Folder() const { return temp_.Path("site/"); }
    std::string Data() const { return temp_.Path("site/Quillon/"); }
    std::string CfgName() const { return Data() + "FileList.cfg"; }
    std::string DatName() const { return Data() + "FileList.dat"; }

    void WriteDat(const std::string& content) const {
        temp_.Write("site/Quillon/FileList.dat", content);
    }

    testing::TempFolder temp_;
};

// ---- the saved file ----

TEST_F(FileListsTest, SaveAndLoadKeepEveryFieldOfEveryEntry) {
    // The three records hold edge values: negative retries, status code and referer, sizes past 32
    // bits, a negative date, an empty local name and a file that is absent.
    std::vector<TFileData> records;
    {
        TFileData r = Record("http://www.example.com/a.html", "www.example.com/a.html");
        r.PostData = "name=value&x=1";
        r.Retries = -1;
        r.Level = 3;
        r.ServerHops = 2;
        r.SubServerLevel = 1;
        r.FileDate = 45123.54166666666;
        r.FileSize = 5'000'000'000;  // beyond 32 bits
        r.FileType = "text/html";
        r.StatusCode = 200;
        r.ReasonPhrase = "OK fine";
        r.Referer = 7;
        r.ContinueThisGo = true;
        // Includes a bit outside the named flags, to show that the whole byte survives a round
        // trip.
        r.Flags = ffNewExtension | ffStartAddress | ffEmbedded | 0x80;
        r.RedirectsTo = 1;
        r.RedirectsTo2 = 2;
        r.SocketError = 10061;
        r.NewFile = true;
        r.DLActionName = "Login form";
        records.push_back(r);
    }
    {
        TFileData r = Record("https://other.example.org/b?x=1", "other.example.org/b_x=1.html",
                             FileStatus::NewWaiting);
        r.FileSize = -1;
        r.FileDate = 0;
        r.FilePresent = false;
        r.Flags = ffNameFixed;
        records.push_back(r);
    }
    {
        TFileData r = Record("http://www.example.com/c.gif", "", FileStatus::Downloadingupdate);
        r.FileDate = -693593.25;  // before 1899, with a time of day
        // 2^31, one past the largest 32-bit signed int.
        r.FileSize = 2'147'483'648;
        r.StatusCode = -1;
        r.Referer = -1;
        r.Flags = 0;
        records.push_back(r);
    }
    {
        // The empty first argument means there is no previous folder to map old absolute names
        // from.
        TDiskFileList list("", Folder());
        for (const TFileData& r : records) AddRecord(list, r);
        list.Save(CfgName());
        EXPECT_EQ(list.LiveHandles(), 0);
    }
    // Save writes a temporary file next to the .dat first; after a successful save none may be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(DatName() + ".tmp"));
    // Post data may hold a password: the file is its owner's only.
    EXPECT_EQ(std::filesystem::status(DatName()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A fresh list, so everything checked below comes from the file alone.
    TDiskFileList loaded("", Folder());
    loaded.Load(CfgName(), nullptr);
    ASSERT_EQ(loaded.Count(), static_cast<int>(records.size()));
    for (int i = 0; i < loaded.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Fields(Snapshot(*loaded.Get(i))), Fields(records[static_cast<std::size_t>(i)]));
        // The stored relative name reads back joined onto the site folder.
        EXPECT_EQ(loaded.Get(i)->GetLocalName(),
                  Folder() + records[static_cast<std::size_t>(i)].LocalName);
        EXPECT_EQ(loaded.IndexOf(records[static_cast<std::size_t>(i)].URL,
                                 records[static_cast<std::size_t>(i)].PostData),
                  i);
    }
}

TEST_F(FileListsTest, SavedTextHasTheFileListForm) {
    TDiskFileList list("", Folder());
    TFileData r = Record("http://www.example.com/", "www.example.com/index.html");
    r.Flags = ffNewExtension | ffTemporaryOnly | ffStartAddress;
    r.FileDate = 45123.5;
    r.FileSize = 1234;
    r.FileType = "text/html";
    r.StatusCode = 200;
    r.ReasonPhrase = "OK";
    AddRecord(list, r);
    TFileData plain =
        Record("http://www.example.com/x.gif", "www.example.com/x.gif", FileStatus::Failed);
    plain.FilePresent = false;
    plain.SocketError = 5;
    plain.NewFile = true;
    plain.ContinueThisGo = true;
    plain.DLActionName = "act";
    plain.Referer = 0;
    AddRecord(list, plain);

    // A legacy file present before the save; the save must remove it, as checked below.
    temp_.Write("site/Quillon/FileList.cfg", "URL=http://old/\r\n");
    list.Save(CfgName());

    EXPECT_FALSE(std::filesystem::exists(CfgName()));
    // The first three attributes end their own lines with CRLF and the rest share one line.
    // ContinueThisGo, NoFile (written when the file is absent), SocketError, NewFile and
    // DLActionName appear only when set. NewExtension appears only for that flag, and FileFlags is
    // written without quotes.
    EXPECT_EQ(temp_.Read("site/Quillon/FileList.dat"),
              "<file URL=\"http://www.example.com/\"\r\n"
              " HumanStatus=\"Success\"\r\n"
              " StatusCode=\"200\"\r\n"
              " ReasonPhrase=\"OK\" Destination=\"www.example.com/index.html\" Status=\"2\""
              " Retries=\"0\" Level=\"0\" ServerHops=\"0\" SubServerLevel=\"0\""
              " FileDate=\"45123.5\" FileSize=\"1234\" FileType=\"text/html\" Referer=\"-1\""
              " NewExtension=\"true\" FileFlags=9 RedirectsTo=\"-1\" RedirectsTo2=\"-1\""
              "></file>\r\n"
              "<file URL=\"http://www.example.com/x.gif\"\r\n"
              " HumanStatus=\"Failed\"\r\n"
              " StatusCode=\"0\"\r\n"
              " ReasonPhrase=\"\" Destination=\"www.example.com/x.gif\" Status=\"3\""
              " Retries=\"0\" Level=\"0\" ServerHops=\"0\" SubServerLevel=\"0\""
              " FileDate=\"0\" FileSize=\"0\" FileType=\"\" Referer=\"0\""
              " ContinueThisGo=\"true\" RedirectsTo=\"-1\" RedirectsTo2=\"-1\" NoFile=\"true\""
              " SocketError=\"5\" NewFile=\"true\" DLActionName=\"act\"></file>\r\n");
}

TEST_F(FileListsTest, SavingUnderTheDatNameKeepsTheSavedFile) {
    TDiskFileList list("", Folder());
    // Saving under the very name the list is written to must not remove the new file the way the
    // legacy .cfg name is removed.
    AddFile(list, "http://a/", "", 0, "", -1, 0, 0, 0, Folder() + "a/index.html");
    list.Save(DatName());
    TDiskFileList loaded("", Folder());
    loaded.Load(DatName(), nullptr);
    EXPECT_EQ(loaded.Count(), 1);
}

TEST_F(FileListsTest, HostileValuesReadBackAsWrittenOrInTheirDocumentedForm) {
    struct Case {
        std::string value;
        // Only a value that holds both kinds of quote changes on a round trip: addresses get the
        // double quotes percent-encoded and text fields get them turned into single quotes.
        std::string asAddress;  // read back in URL, Destination and PostData
        std::string asText;     // read back in ReasonPhrase, FileType and DLActionName
    };
    // Values that could end an attribute or a tag early, line breaks of each kind, and an empty
    // string.
    const std::vector<Case> cases = {
        {"say \"hi\"", "say \"hi\"", "say \"hi\""},
        {"it's", "it's", "it's"},
        {"\"both\" 'kinds'", "%22both%22 'kinds'", "'both' 'kinds'"},
        {"a > b < c", "a > b < c", "a > b < c"},
        {"line\r\nbreak\rx\ny", "line\r\nbreak\rx\ny", "line\r\nbreak\rx\ny"},
        {"\"></file>\r\n<file URL=\"http://evil/\" Status=\"2\">",
         "\"></file>\r\n<file URL=\"http://evil/\" Status=\"2\">",
         "\"></file>\r\n<file URL=\"http://evil/\" Status=\"2\">"},
        {"'></file><file url='x' a=\"", "'></file><file url='x' a=%22",
         "'></file><file url='x' a='"},
        {"", "", ""},
    };
    TDiskFileList list("", Folder());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The index is appended so that every URL is unique; with duplicates, lookups would return
        // only the first entry.
        TFileData r = Record(cases[i].value + std::to_string(i), cases[i].value);
        r.PostData = cases[i].value;
        r.ReasonPhrase = r.FileType = r.DLActionName = cases[i].value;
        AddRecord(list, r);
    }
    // Capturing starts here so that both the save and the load are covered.
    LogCapture log;
    list.Save(CfgName());
    TDiskFileList loaded("", Folder());
    loaded.Load(CfgName(), nullptr);

    // Injected tags would be read as extra entries, so the count shows that each value stayed
    // inside its attribute.
    ASSERT_EQ(loaded.Count(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const TFileData r = Snapshot(*loaded.Get(static_cast<int>(i)));
        EXPECT_EQ(r.URL, cases[i].asAddress + std::to_string(i));
        EXPECT_EQ(r.LocalName, cases[i].asAddress);
        EXPECT_EQ(r.PostData, cases[i].asAddress);
        EXPECT_EQ(r.ReasonPhrase, cases[i].asText);
        EXPECT_EQ(r.FileType, cases[i].asText);
        EXPECT_EQ(r.DLActionName, cases[i].asText);
        EXPECT_EQ(r.Status, FileStatus::Success);
    }
    // None of these values may be read back as an unknown attribute or a bad value.
    for (const std::string& line : log.Lines()) {
        EXPECT_FALSE(line.starts_with("ReadFile: ") || line.starts_with("FileList.")) << line;
    }
}

// ---- reading files ----

TEST_F(FileListsTest, ReadsAttributesOfAHandWrittenList) {
    // The first entry uses a comma as the decimal point, an unknown attribute and a second Level
    // that is not a number. The <other> tag is skipped. The last tag is unclosed and uses
    // upper-case tag and attribute names, single quotes, a date as YYYYMMDDhhmmss, a file marked
    // absent and a status out of range.
    WriteDat(
        "<file URL=\"http://www.example.com/\"\r\n HumanStatus=\"Success\"\r\n"
        " StatusCode=\"200\"\r\n ReasonPhrase=\"OK\" Destination=\"www.example.com/index.html\""
        " Status=\"2\" Retries=\"0\" Level=\"0\" ServerHops=\"0\" SubServerLevel=\"0\""
        " FileDate=\"45123,25\" FileSize=\"-1\" FileType=\"text/html\" Referer=\"-1\""
        " NewExtension=\"yes\" FileFlags=10 RedirectsTo=\"-1\" RedirectsTo2=\"-1\""
        " Colour=\"blue\" Level=\"deep\" NewFile=\"no\"></file>\r\n"
        "<other URL=\"http://ignored/\"></other>\r\n"
        "<FILE url='http://www.example.com/b' filedate2=\"20240131235959\" nofile=\"True\""
        " continuethisgo=\"no\" status=\"99\">\r\n");
    LogCapture log;
    TDiskFileList list("", Folder());
    list.Load(CfgName(), nullptr);

    ASSERT_EQ(list.Count(), 2);
    const TFileData first = Snapshot(*list.Get(0));
    // The comma is read as a decimal point.
    EXPECT_EQ(first.FileDate, 45123.25);
    EXPECT_EQ(first.FileSize, -1);
    EXPECT_EQ(first.Flags, 8);  // FileFlags replaces the flags, without the bit of value 2
    // The second Level is rejected and logged, so the value read first stays.
    EXPECT_EQ(first.Level, 0);
    EXPECT_TRUE(first.NewFile);  // present at all means a new file
    EXPECT_TRUE(first.FilePresent);
    const TFileData second = Snapshot(*list.Get(1));
    EXPECT_EQ(second.FileDate, EncodeDateTime(2024, 1, 31, 23, 59, 59));
    // The names and boolean values are matched without regard to case.
    EXPECT_FALSE(second.FilePresent);
    EXPECT_FALSE(second.ContinueThisGo);
    EXPECT_EQ(second.Status, FileStatus::Success);  // an unknown status is not taken
    // Absent attributes keep their defaults, here -1.
    EXPECT_EQ(second.RedirectsTo, -1);

    // Loading by the .cfg name reads the .dat when it is there, and logs the name of the file it
    // read.
    EXPECT_TRUE(log.Has("Read filelist: " + DatName()));
    // Unknown attribute names are logged in lower case.
    EXPECT_TRUE(log.Has("ReadFile: Unknown attr: colour"));
    EXPECT_TRUE(log.Has("FileList.EVTagDone: 'deep' is not a valid integer value"));
    EXPECT_TRUE(log.Has("FileList.EVTagDone: '99' is not a valid file status"));
}

TEST_F(FileListsTest, AMovedSiteFindsItsOldAbsoluteNamesUnderTheNewFolder) {
    const std::string oldFolder = "/old/place/Site/";
    // Absolute names under the old folder; the first spells part of it in other case.
    WriteDat(
        "<file URL=\"http://www.example.com/\" Destination=\"/OLD/place/Site/www.example.com/"
        "index.html\" Status=\"2\"></file>\r\n"
        "<file URL=\"http://www.example.com/a.gif\" Destination=\"/old/place/Site/"
        "www.example.com/a.gif\" Status=\"2\"></file>\r\n");
    // Given the old folder, absolute names that start with it are moved under Folder(), with case
    // ignored in the match, as the first entry shows.
    TDiskFileList list(oldFolder, Folder());
    list.Load(CfgName(), nullptr);

    // Set because the file held absolute names.
    ASSERT_TRUE(list.AbsolutePaths());
    EXPECT_EQ(list.Get(1)->GetLocalName(), Folder() + "www.example.com/a.gif");
    EXPECT_EQ(list.IndexOfLocalName(Folder() + "www.example.com/index.html"), 0);
    EXPECT_EQ(list.IndexOfLocalName(Folder() + "www.example.com/a.gif"), 1);

    // A name set now reads back the same and is saved relative like the others.
    const int added = AddFile(list, "http://www.example.com/new.html", "", 0, "", 0, 0, 0, 1,
                              Folder() + "www.example.com/new.html");
    EXPECT_EQ(list.Get(added)->GetLocalName(), Folder() + "www.example.com/new.html");
    // A snapshot, as a running download saves it, is written the same way.
    const TFileListSnapshot snapshot = list.Snapshot();
    list.Save(CfgName());
    const std::string saved = testing::FileText(DatName());
    std::filesystem::remove(DatName());
    TDiskFileList::SaveSnapshot(snapshot, CfgName());
    // The static SaveSnapshot writes the same bytes as Save.
    EXPECT_EQ(testing::FileText(DatName()), saved);
    TDiskFileList reread(oldFolder, Folder());
    reread.Load(CfgName(), nullptr);
    // The save stored the names relative to the folder, so the re-read finds no absolute names.
    EXPECT_FALSE(reread.AbsolutePaths());
    ASSERT_EQ(reread.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reread.Get(i)->GetLocalName(), list.Get(i)->GetLocalName());
}

TEST_F(FileListsTest, AbsoluteNamesWithoutAPreviousFolderAreFullNames) {
    // An absolute name under the current folder, read with no previous folder given.
    WriteDat("<file URL=\"http://a/\" Destination=\"" + Folder() + "a/index.html\"></file>\r\n");
    TDiskFileList list("", Folder());
    list.Load(CfgName(), nullptr);
    ASSERT_TRUE(list.AbsolutePaths());
    EXPECT_EQ(list.Get(0)->GetLocalName(), Folder() + "a/index.html");
    list.Get(0)->SetLocalName(Folder() + "a/other.html");
    EXPECT_EQ(list.Get(0)->GetLocalName(), Folder() + "a/other.html");
    list.Save(CfgName());
    // Saved relative to the folder even though the list was read with absolute names.
    EXPECT_NE(temp_.Read("site/Quillon/FileList.dat").find("Destination=\"a/other.html\""),
              std::string::npos);
}

TEST_F(FileListsTest, ReadsTheLegacyLineFormat) {
    // One KEY=value per line, and each URL line starts a new entry. Keys match in any case, lines
    // may end in CRLF or LF, and only the first '=' splits, so the reason phrase keeps its own ' =
    // '. The absolute DESTINATION lies under Folder().
    temp_.Write("site/Quillon/FileList.cfg",
                "URL=http://www.example.com/\r\n"
                "DESTINATION=" +
                    Folder() +
                    "www.example.com/index.html\r\n"
                    "STATUS=2\r\nRETRIES=1\r\nLEVEL=2\r\nSERVERHOPS=3\r\nSUBSERVERLEVEL=4\r\n"
                    "FILEDATE=45000.5\r\nFILESIZE=99\r\nFILETYPE=text/html\r\nSTATUSCODE=200\r\n"
                    "REASONPHRASE=OK = fine\r\nREFERER=-1\r\n"
                    "url=http://www.example.com/b.gif\n"
                    "filedate2=20000101120000\n");
    TDiskFileList list("", Folder());
    bool loaded = false;
    // The callback has already run when Load returns here.
    list.Load(CfgName(), [&loaded] { loaded = true; });
    EXPECT_TRUE(loaded);

    ASSERT_EQ(list.Count(), 2);
    const TFileData first = Snapshot(*list.Get(0));
    // The absolute destination is stored relative to the folder.
    EXPECT_EQ(first.LocalName, "www.example.com/index.html");
    EXPECT_EQ(first.Status, FileStatus::Success);
    EXPECT_EQ(std::tie(first.Retries, first.Level, first.ServerHops, first.SubServerLevel),
              std::make_tuple(1, 2, 3, 4));
    EXPECT_EQ(first.FileDate, 45000.5);
    EXPECT_EQ(first.FileSize, 99);
    EXPECT_EQ(first.ReasonPhrase, "OK = fine");
    EXPECT_EQ(Snapshot(*list.Get(1)).FileDate, EncodeDateTime(2000, 1, 1, 12, 0, 0));
    EXPECT_EQ(list.IndexOf("http://www.example.com/b.gif", ""), 1);
    EXPECT_EQ(list.IndexOfLocalName(Folder() + "www.example.com/index.html"), 0);
}

TEST_F(FileListsTest, ALegacyLineItDoesNotKnowFailsTheLoad) {
    // The cases are an unknown key, a line without '=', and a field that comes before any URL
    // line.
    for (const std::string bad :
         {"URL=http://a/\r\nCOLOUR=blue\r\n", "URL=http://a/\r\nno equals\r\n",
          "STATUS=2\r\nURL=http://a/\r\n"}) {
        SCOPED_TRACE(bad);
        temp_.Write("site/Quillon/FileList.cfg", bad);
        TDiskFileList list("", Folder());
        try {
            list.Load(CfgName(), nullptr);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // Each failure gives the same message, naming the .cfg file.
            EXPECT_EQ(std::string(e.what()), "Error in file: " + CfgName());
        }
    }
}

TEST_F(FileListsTest, WithNoFileTheListStaysEmptyAndTheEventStillComes) {
    TDiskFileList list("", Folder());
    bool loaded = false;
    // Neither a .dat nor a .cfg exists.
    list.Load(CfgName(), [&loaded] { loaded = true; });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(FileListsTest, AFailedSaveLeavesThePreviousListAndIsLogged) {
    TDiskFileList list("", Folder());
    AddFile(list, "http://a/", "", 0, "", -1, 0, 0, 0, Folder() + "a");
    list.Save(CfgName());
    const std::string before = temp_.Read("site/Quillon/FileList.dat");
    // A folder in the way of the temporary file makes the write fail.
    std::filesystem::create_directories(DatName() + ".tmp");
    AddFile(list, "http://b/", "", 0, "", -1, 0, 0, 0, Folder() + "b");
    LogCapture log;
    // The folder makes the temporary write fail before the old .dat is replaced, so that file
    // keeps its earlier contents.
    EXPECT_THROW(list.Save(CfgName()), EOSError);
    EXPECT_EQ(temp_.Read("site/Quillon/FileList.dat"), before);
    ASSERT_FALSE(log.Lines().empty());
    // The error is the last line the save logs.
    EXPECT_TRUE(log.Lines().back().starts_with("WriteFileListHTML: "));
}

// ---- lookups ----

TEST_F(FileListsTest, LookupsByAddressAndLocalName) {
    TDiskFileList list("", Folder());
    const int get = AddFile(list, "http://www.example.com/form", "", 0, "", -1, 0, 0, 0,
                            Folder() + "www.example.com/form.html");
    // The 0, 1, 2 and 3 after "act" come back below as Referer, SubServerLevel, ServerHops and
    // Level, which shows their order in AddFile.
    const int post = AddFile(list, "http://www.example.com/form", "a=1", 0, "act", 0, 1, 2, 3,
                             Folder() + "www.example.com/form_post.html");
    // Differs from the first entry only in the case of the scheme and host, so it maps to the same
    // key.
    const int same = AddFile(list, "HTTP://WWW.EXAMPLE.COM/form", "", 0, "", -1, 0, 0, 0,
                             Folder() + "www.example.com/form.html");
    const int upper = AddFile(list, "http://www.example.com/FORM", "", 0, "", -1, 0, 0, 0,
                              Folder() + "www.example.com/FORM.html");

    EXPECT_EQ(list.IndexOf("http://www.example.com/form", ""), get);
    EXPECT_EQ(list.IndexOf("http://www.example.com/form", "a=1"), post);
    // Scheme, host and post data ignore case; the path on the server does not.
    EXPECT_EQ(list.IndexOf("Http://WWW.example.com/form", "A=1"), post);
    EXPECT_EQ(list.IndexOf("http://www.example.com/form", "a=2"), -1);
    EXPECT_EQ(same, 2);  // added, but the first entry keeps the key
    EXPECT_EQ(list.IndexOf("http://www.example.com/FORM", ""), upper);
    EXPECT_EQ(list.IndexOf("http://www.example.com/Form", ""), -1);
    // Local names are the file system's: case counts.
    EXPECT_EQ(list.IndexOfLocalName(Folder() + "www.example.com/form_post.html"), post);
    EXPECT_EQ(list.IndexOfLocalName(Folder() + "www.example.com/FORM.html"), upper);
    // The site folder itself matches, but the differing case in the file's own folder does not.
    EXPECT_EQ(list.IndexOfLocalName(Folder() + "WWW.example.com/form_post.html"), -1);
    // The folders the names lie in are in use, the names themselves are not.
    EXPECT_TRUE(list.IsFolderInUse(Folder() + "www.example.com"));
    EXPECT_TRUE(list.IsFolderInUse(Folder() + "www.example.com/"));
    EXPECT_FALSE(list.IsFolderInUse(Folder() + "www.example.com/form.html"));
    EXPECT_FALSE(list.IsFolderInUse(Folder() + "WWW.example.com"));
    // IndexOfLocalName only finds full names joined onto the folder.
    EXPECT_EQ(list.IndexOfLocalName("www.example.com/form_post.html"), -1);

    // Find drops the fragment from '#' on before the lookup; in the "other#form" address what is
    // left is "/other", which is not in the list.
    EXPECT_EQ(Find(list, "http://www.example.com/form#top", "")->Index(), get);
    EXPECT_EQ(Find(list, "http://www.example.com/form#", "a=1")->Index(), post);
    EXPECT_EQ(Find(list, "http://www.example.com/other#form", ""), nullptr);

    const TFileData added = Snapshot(*list.Get(post));
    // AddFile starts an entry as waiting, with an unknown size and no redirects.
    EXPECT_EQ(added.Status, FileStatus::NewWaiting);
    EXPECT_EQ(added.FileSize, -1);
    EXPECT_EQ(std::tie(added.Referer, added.SubServerLevel, added.ServerHops, added.Level),
              std::make_tuple(0, 1, 2, 3));
    EXPECT_EQ(added.DLActionName, "act");
    EXPECT_EQ(added.LocalName, "www.example.com/form_post.html");
    EXPECT_EQ(std::tie(added.RedirectsTo, added.RedirectsTo2), std::make_tuple(-1, -1));
    // Neither AddFile nor the Get handles above leave a handle alive.
    EXPECT_EQ(list.LiveHandles(), 0);
}

// ---- handles ----

TEST_F(FileListsTest, HandlesAreCountedAndUnusableAfterRelease) {
    TDiskFileList list("", Folder());
    AddFile(list, "http://a/", "", 0, "", -1, 0, 0, 0, Folder() + "a");
    {
        // Each Get makes its own counted handle onto the same entry.
        TFileDataHandle one = list.Get(0);
        TFileDataHandle two = list.Get(0);
        EXPECT_EQ(list.LiveHandles(), 2);
        // Release frees this handle alone; the entry and the other handle stay usable.
        list.Release(*one);
        EXPECT_EQ(list.LiveHandles(), 1);
        try {
            one->GetURL();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "FileData in uses after it has been freed");
        }
        EXPECT_THROW(one->SetStatus(FileStatus::Failed), Exception);
        EXPECT_EQ(two->GetURL(), "http://a/");
    }
    EXPECT_EQ(list.LiveHandles(), 0);

    // -2 gives a placeholder handle: its reads return fixed values and its writes are ignored.
    const TFileDataHandle none = list.Get(-2);
    EXPECT_EQ(none->GetURL(), "<Unknown>");
    EXPECT_EQ(none->GetRetries(), 1);
    none->SetURL("x");
    EXPECT_EQ(none->GetURL(), "<Unknown>");
    // One past the end and -1 both throw.
    EXPECT_THROW(list.Get(1), Exception);
    EXPECT_THROW(list.Get(-1), Exception);

    const TFileDataHandle kept = list.Get(0);
    // Clear empties the list and its index, and any handle still alive becomes unusable.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf("http://a/", ""), -1);
    EXPECT_THROW(kept->GetURL(), Exception);
}

// ---- redirects and start pages ----

// A list from (status, flags, redirectsTo, redirectsTo2) rows.
struct Row {
    FileStatus status;
    std::uint8_t flags;
    int to;
    int to2;
};

void Fill(TFileList& list, const std::vector<Row>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TFileData r = Record("http://e/" + std::to_string(i), "p" + std::to_string(i),
                             rows[i].status, rows[i].flags);
        r.RedirectsTo = rows[i].to;
        r.RedirectsTo2 = rows[i].to2;
        AddRecord(list, r);
    }
}

constexpr FileStatus kMoved = FileStatus::LocationChange;
constexpr FileStatus kOk = FileStatus::Success;

TEST_F(FileListsTest, ResolveRedirectFollowsBothTargetsDepthFirst) {
    TDiskFileList list("", Folder());
    Fill(list, {
                   {kMoved, 0, 1, 3},                    // 0: first leads nowhere, second does
                   {kMoved, 0, 2, -1},                   // 1
                   {FileStatus::Failed, 0, -1, -1},      // 2
                   {FileStatus::OldWaiting, 0, -1, -1},  // 3
                   {kOk, 0, 5, -1},                      // 4: target fails, so itself
                   {FileStatus::TooLarge, 0, -1, -1},    // 5
                   {kMoved, 0, 6, 99},                   // 6: to itself and outside the list
                   {kMoved, 0, 8, 8},                    // 7: a cycle through both targets
                   {kMoved, 0, 7, 7},                    // 8
                   {FileStatus::TooOld, 0, 10, -1},      // 9: target resolves first
                   {FileStatus::Downloadingupdate, 0, -1, -1},  // 10
               });
    // Walking through 0: it moves to 1, which moves to 2, which failed, so the first target gives
    // -1; the second target, 3, is waiting and resolves to itself, giving 3. A waiting entry
    // counts as resolved; a failed, too-large or out-of-range one does not. Entry 9 is TooOld, but
    // its target resolves first, giving 10.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{
             {0, 3}, {1, -1}, {3, 3}, {4, 4}, {5, -1}, {6, -1}, {7, -1}, {9, 10}, {11, -1}}) {
        SCOPED_TRACE(from);
        EXPECT_EQ(ResolveRedirectIndex(list, from), to);
    }
    // The handle forms return the resolved entry's handle, or nullptr where the index form gives
    // -1, including for a placeholder handle.
    EXPECT_EQ(ResolveRedirect(list, *list.Get(0))->Index(), 3);
    EXPECT_EQ(ResolveRedirect(list, *list.Get(2)), nullptr);
    EXPECT_EQ(ResolveRedirect(list, *list.Get(-2)), nullptr);
}

TEST_F(FileListsTest, RedirectChainsEndAfterAHundredSteps) {
    // Each chain is length moved entries, each pointing to the next, then a successful entry. With
    // 100 steps the end at index 100 is reached; with 101 the walk stops first and gives -1.
    for (const int length : {100, 101}) {
        SCOPED_TRACE(length);
        TDiskFileList list("", Folder());
        std::vector<Row> rows;
        for (int i = 0; i < length; ++i) rows.push_back({kMoved, 0, i + 1, -1});
        rows.push_back({kOk, 0, -1, -1});
        Fill(list, rows);
        EXPECT_EQ(ResolveRedirectIndex(list, 0), length == 100 ? 100 : -1);
        // The last entry is reached only through the whole chain, so the same step limit applies
        // here.
        EXPECT_EQ(IsReachedFromFirst(list, length), length == 100);
    }
}

TEST_F(FileListsTest, IsReachedFromFirstFollowsRedirectsFromEntryZero) {
    TDiskFileList list("", Folder());
    // Entry 0 leads to 2 and 3, and 2 leads back to 0 and on to 4. The cycle through 0 must not
    // stop the walk from reaching 4, and entry 1 is never reached.
    Fill(list, {{kMoved, 0, 2, 3},
                {kOk, 0, -1, -1},
                {kMoved, 0, 0, 4},
                {kOk, 0, -1, -1},
                {kOk, 0, -1, -1}});
    for (const auto& [index, reached] : std::vector<std::pair<int, bool>>{
             {0, true}, {1, false}, {2, true}, {3, true}, {4, true}, {5, false}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(IsReachedFromFirst(list, index), reached);
    }
}

TEST_F(FileListsTest, RootFileIsTheFirstResolvingStartAddress) {
    struct Case {
        std::vector<Row> rows;
        std::string root;
    };
    // A resolving start address wins over an earlier plain entry, as in the third case. With none,
    // the first entry from the top that resolves is used: 0 redirects to 2 in the fifth case, and
    // failed entries are skipped in the others. An empty list or one where nothing resolves gives
    // an empty name.
    const std::vector<Case> cases = {
        {{}, ""},
        {{{FileStatus::Failed, 0, -1, -1}, {FileStatus::Failed, ffStartAddress, -1, -1}}, ""},
        {{{kOk, 0, -1, -1}, {kMoved, ffStartAddress, 2, -1}, {kOk, 0, -1, -1}}, "p2"},
        {{{FileStatus::Failed, ffStartAddress, -1, -1}, {kOk, 0, -1, -1}}, "p1"},
        {{{kMoved, 0, 2, -1}, {kOk, 0, -1, -1}, {kOk, 0, -1, -1}}, "p2"},
        {{{FileStatus::Failed, 0, -1, -1}, {FileStatus::Failed, 0, -1, -1}, {kOk, 0, -1, -1}},
         "p2"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        TDiskFileList list("", Folder());
        Fill(list, cases[i].rows);
        // An empty result stays empty rather than becoming the folder.
        EXPECT_EQ(RootFile(list), cases[i].root.empty() ? "" : Folder() + cases[i].root);
    }
}

TEST_F(FileListsTest, NextAndPreviousStartPages) {
    TDiskFileList list("", Folder());
    Fill(list, {{kOk, ffStartAddress, -1, -1},
                {kOk, 0, -1, -1},
                {FileStatus::Failed, ffStartAddress, -1, -1},
                {kOk, ffStartAddress | ffNewExtension, -1, -1},
                {kOk, 0, -1, -1}});
    // -1 starts from the front, or from the end for PreviousStartPage. The failed start address at
    // 2 is skipped, extra flags do not hide a start address, and -1 means there is no further one.
    EXPECT_EQ(NextStartPage(list, -1), 0);
    EXPECT_EQ(NextStartPage(list, 0), 3);
    EXPECT_EQ(NextStartPage(list, 3), -1);
    EXPECT_EQ(PreviousStartPage(list, -1), 3);
    EXPECT_EQ(PreviousStartPage(list, 3), 0);
    EXPECT_EQ(PreviousStartPage(list, 0), -1);
}

// ---- background load ----

class BackgroundLoadTest : public FileListsTest {
protected:
    // Enough entries that reads have a chance to overlap the background loading.
    static constexpr int kEntries = 3'000;

    // Saves the list the tests load, with every third entry a start address.
    void SetUp() override {
        EnsureApplication();
        TDiskFileList list("", Folder());
        for (int i = 0; i < kEntries; ++i)
            AddRecord(list, Record(Address(i), "www.example.com/page" + std::to_string(i) + ".html",
                                   FileStatus::Success, i % 3 == 0 ? ffStartAddress : 0));
        list.Save(CfgName());
    }

    static std::string Address(int i) {
        return "http://www.example.com/page" + std::to_string(i) + ".html";
    }
};

TEST_F(BackgroundLoadTest, ReadersSeeAConsistentListWhileItLoads) {
    TDiskFileList list("", Folder());
    std::atomic<bool> loaded{false};
    int countAtEvent = -1;
    // The callback runs on this thread through the event loop, after the reader has added every
    // entry.
    list.Load(CfgName(), [&] {
        countAtEvent = list.Count();
        loaded = true;
    });
    // Read from this thread and from a second one while the reader adds entries.
    const auto readAll = [&list](int seed) {
        // Stops when the list is complete; the round cap keeps a stalled load from hanging the
        // test.
        for (std::int64_t round = 0; list.Count() < kEntries && round < 1'000'000; ++round) {
            const int count = list.Count();
            if (count == 0) continue;
            // Spreads the reads over the loaded part; for example, round 1 with seed 3 and 100
            // entries reads (7919 + 3) % 100 = 22.
            const int i = static_cast<int>((round * 7919 + seed) % count);
            // Any entry counted must already be fully readable and findable through both indexes.
            EXPECT_EQ(list.Get(i)->GetURL(), Address(i));
            EXPECT_EQ(list.IndexOf(Address(i), ""), i);
            EXPECT_EQ(list.IndexOfLocalName(list.Get(i)->GetLocalName()), i);
        }
    };
    std::thread other(readAll, 17);
    readAll(3);
    other.join();

    // The callback needs the event loop, so it is pumped until the callback has run.
    ASSERT_TRUE(SpinUntil([&] { return loaded.load(); }));
    EXPECT_EQ(countAtEvent, kEntries);
    EXPECT_EQ(list.IndexOf(Address(kEntries - 1), ""), kEntries - 1);
    EXPECT_EQ(list.LiveHandles(), 0);
}

TEST_F(BackgroundLoadTest, WaitForLoadAndNextStartPageWaitForTheReader) {
    TDiskFileList list("", Folder());
    std::atomic<bool> loaded{false};
    list.Load(CfgName(), [&] { loaded = true; });
    // Every third entry is a start page, the last one at kEntries - 3.
    EXPECT_EQ(NextStartPage(list, kEntries - 4), kEntries - 3);
    EXPECT_EQ(NextStartPage(list, kEntries - 3), -1);
    EXPECT_EQ(list.Count(), kEntries);
    // Returns when the reader is done, but the callback still waits for the event loop.
    list.WaitForLoad();
    EXPECT_FALSE(loaded);  // comes through the event loop
    ASSERT_TRUE(SpinUntil([&] { return loaded.load(); }));
}

TEST_F(BackgroundLoadTest, DestroyingOrReloadingStopsARunningLoad) {
    std::atomic<int> events{0};
    {
        TDiskFileList list("", Folder());
        // Destroyed while it may still be loading; its callback must never arrive, or events would
        // count 1.
        list.Load(CfgName(), [&] { events += 1; });
    }
    TDiskFileList list("", Folder());
    list.Load(CfgName(), [&] { events += 10; });
    // Starting a second load stops the first, whose callback must not arrive either.
    list.Load(CfgName(), [&] { events += 100; });
    // A call queued by a stopped reader would come before the last one.
    ASSERT_TRUE(SpinUntil([&] { return events >= 100; }));
    // One more pass, to deliver any stale call that was queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(events, 100);
    // The last load adds to whatever the stopped one had read.
    EXPECT_GE(list.Count(), kEntries);
    // The last entry is still the file's last, so the restarted load read to the end.
    EXPECT_EQ(list.Get(list.Count() - 1)->GetURL(), Address(kEntries - 1));
}

}  // namespace
}  // namespace quillon
