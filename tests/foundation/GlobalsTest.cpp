/*
 * Checks the settings record against its text file and the start-up code that prepares folders,
 * the event log and the global settings. A fixture routes every settings error into a vector, so
 * each test can assert that nothing was reported or exactly what was. Plain tests drive one
 * TSettings through Defaults, Load and Save. StartGlobalsTest then runs StartGlobals over a
 * temporary folder tree, copying an older installation, and follows the chosen user agent across
 * repeated SaveGlobals and StartGlobals restarts.
 */
#include "foundation/Globals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/DataStreamer.h"
#include "foundation/Logging.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Collects what the settings report instead of printing it.
class GlobalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this, so it must be removed in TearDown before the fixture is
        // destroyed.
        SetSettingsErrorHandler([this](const std::string& m) { errors_.push_back(m); });
    }
    // An empty function clears the handler, so later tests do not write into a dead vector.
    void TearDown() override { SetSettingsErrorHandler({}); }

    // Declared before file_ so the folder exists when file_ is built from it; reordering these
    // members would read an unconstructed folder.
    testing::TempFolder folder_;
    std::string file_ = folder_.Path("Globals.dat");
    std::vector<std::string> errors_;
};

// A missing file is not an error: Load leaves every value from Defaults and reports nothing.
TEST_F(GlobalsTest, NoFileKeepsEveryDefault) {
    TSettings s;
    s.Defaults("/home/u/Quillon/");
    s.Load(file_);
    EXPECT_EQ(s.Retries, 3);
    EXPECT_EQ(s.TimeOut, 180);
    EXPECT_EQ(s.Paralel, 5);
    EXPECT_EQ(s.ProxyPort, "80");
    // Defaults stores the given root unchanged, keeping its trailing slash.
    EXPECT_EQ(s.DefaultRoot, "/home/u/Quillon/");
    EXPECT_EQ(s.DialProtection, dpNone);
    EXPECT_EQ(s.LargeFile, 100);
    EXPECT_EQ(s.DefaultMaxFileSize, 2 * 1024 * 1024);
    EXPECT_TRUE(s.Usebrowser);
    EXPECT_FALSE(s.schShutDown);
    // The two scheduler file limits default to negative values.
    EXPECT_EQ(s.SchMaxAllFiles, -2000);
    EXPECT_EQ(s.SchMaxSiteFiles, -1000);
    EXPECT_EQ(s.SocksLevel, "5");
    EXPECT_TRUE(errors_.empty());
}

// Keys absent from the file keep their defaults, and a value that does not parse as a number is
// skipped silently.
TEST_F(GlobalsTest, PartialFileKeepsTheDefaultsOfMissingKeysAndSkipsBadNumbers) {
    folder_.Write("Globals.dat",
                  "[Settings]\nRetries=9\nUseProxy=1\nTimeOut=soon\nDialProtection=Medium\n"
                  "Usebrowser=0\nSocksLevel=4A\n");
    TSettings s;
    s.Defaults("/r/");
    s.Load(file_);
    EXPECT_EQ(s.Retries, 9);
    EXPECT_TRUE(s.UseProxy);
    // "soon" is not a number, so TimeOut keeps 180 and errors_ stays empty.
    EXPECT_EQ(s.TimeOut, 180);
    // DialProtection is read by name ("Medium"), not by number.
    EXPECT_EQ(s.DialProtection, dpMedium);
    EXPECT_FALSE(s.Usebrowser);
    // SocksLevel is text, so "4A" is kept as written.
    EXPECT_EQ(s.SocksLevel, "4A");
    EXPECT_EQ(s.Paralel, 5);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(GlobalsTest, EveryKeyRoundTrips) {
    TSettings out;
    out.Retries = 7;
    out.TimeOut = 30;
    out.Paralel = 12;
    out.Disconnect = true;
    out.UseProxy = true;
    // The values below hold leading and trailing spaces, '=', quotes, '#', tab, newline and bytes
    // above 127; each must come back unchanged.
    out.ProxyName = " proxy = local ";
    out.ProxyPort = "3128";
    out.ProxyUsername = "J\xf6rg";
    out.Key = "p#ss w\"rd\xff";
    out.DefaultRoot = "/data/sites with spaces/";
    out.DefaultRange = 1;
    out.DefaultSpeed = 2;
    out.Recycle = true;
    out.Connection = "\"Home\"";
    out.UseDialup = true;
    out.SilentConnect = true;
    out.Clipboard = true;
    out.DialProtection = dpTotal;
    out.Notify = true;
    out.LargeFile = -250;
    out.DefaultMaxFileSize = -4096;
    out.VerboseLog = true;
    out.Referer = 3;
    out.CustomReferer = "Agent/1.0 (x=y; z)";
    out.Usebrowser = false;
    out.HomeToRoot = false;
    out.SchStartAutomatic = false;
    out.SchDisconnect = false;
    out.SchClose = false;
    out.schShutDown = true;
    out.SchMaxTime = -45;
    out.SchMaxAllFiles = 100;
    out.SchMaxSiteFiles = 50;
    out.SchManStart = 1;
    out.ShowImages = false;
    // Compared with EXPECT_EQ after reloading, so the file must hold the double at full precision.
    out.LastInfoUpdate = 45123.456789012345;
    out.SocksAuthenticate = true;
    out.SocksServer = "socks.local";
    out.SocksPort = "1080";
    out.SocksLevel = "4";
    out.SocksUserCode = "user\tname";
    out.SocksPassword = "line1\nline2";
    out.NavigateBrowserOnly = true;
    out.NewsFeedLastUpdate = 46000.25;
    out.ShowInTray = true;
    out.Save(file_);

    // Defaults on the reading side uses another root, so a matching DefaultRoot proves it came
    // from the file.
    TSettings in;
    in.Defaults("/elsewhere/");
    in.Load(file_);
    EXPECT_TRUE(errors_.empty());
    // Compare field by field through a second save: identical files mean identical values.
    in.Save(folder_.Path("again.dat"));
    // Byte-equal files after a second Save show that every field, not only the few checked below,
    // survived the round trip.
    EXPECT_EQ(folder_.Read("Globals.dat"), folder_.Read("again.dat"));
    EXPECT_EQ(in.Key, out.Key);
    EXPECT_EQ(in.ProxyName, out.ProxyName);
    EXPECT_EQ(in.SocksPassword, out.SocksPassword);
    EXPECT_EQ(in.LastInfoUpdate, out.LastInfoUpdate);
    EXPECT_EQ(in.DialProtection, dpTotal);
    EXPECT_EQ(in.SchMaxTime, -45);
    EXPECT_EQ(in.DefaultMaxFileSize, -4096);
}

// Save rewrites only its own section, keeps other sections, writes the password in an encoded form
// and makes the file readable by the owner only.
TEST_F(GlobalsTest, FileIsPrivateKeepsOtherSectionsAndHidesPasswords) {
    folder_.Write("Globals.dat", "[MainWindow]\nLeft=5\n[Settings]\nRetries=4\n");
    TSettings s;
    // No Defaults call here, yet the saved file still carries Usebrowser=1 and DialProtection=None
    // as checked below.
    s.Load(file_);
    s.Key = "secret";
    s.Save(file_);
    const std::string text = folder_.Read("Globals.dat");
    EXPECT_NE(text.find("[MainWindow]\nLeft=5\n"), std::string::npos);
    EXPECT_NE(text.find("Retries=4\n"), std::string::npos);
    EXPECT_NE(text.find("Key=#140#154#156#141#154#139\n"), std::string::npos);
    // The password text itself must appear nowhere in the file.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_NE(text.find("Usebrowser=1\n"), std::string::npos);
    EXPECT_NE(text.find("DialProtection=None\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(file_.c_str(), &info), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A malformed encoded Key gives one read error; Key keeps its previous value and the later Retries
// line is still applied.
TEST_F(GlobalsTest, ReadAndWriteFailuresAreReportedAndLoseNothing) {
    folder_.Write("Globals.dat", "[Settings]\nKey=#abc\nRetries=6\n");
    TSettings s;
    s.Key = "kept";
    s.Load(file_);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].rfind("Error reading settings file: ", 0), 0u) << errors_[0];
    // The failed key does not reset the field; the value set before Load stays.
    EXPECT_EQ(s.Key, "kept");
    EXPECT_EQ(s.Retries, 6);

    // The parent folder does not exist and Save does not create it, so the write fails and is
    // reported.
    s.Save(folder_.Path("missing/Globals.dat"));
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1].rfind("Error writing settings file: ", 0), 0u) << errors_[1];
}

// Kind 3 returns the custom text; 1 and 2 return fixed texts; 0 and any kind outside these, such
// as 7, return the program's built-in agent.
TEST(UserAgent, TextsByKind) {
    EXPECT_EQ(UserAgentText(0, "ignored"), "Marlowe Pro/3.26");
    EXPECT_EQ(UserAgentText(7, ""), "Marlowe Pro/3.26");
    EXPECT_EQ(UserAgentText(3, "My Agent/2 (x)"), "My Agent/2 (x)");
    EXPECT_EQ(UserAgentText(1, ""),
              "Mozilla/4.0 (compatible; MSIE 7.0; Windows 95; .NET CLR 1.1.4322; IEMB3; IEMB3)");
    EXPECT_EQ(UserAgentText(2, ""),
              "Mozilla/5.0 (Windows; U; Windows 95; en-US; rv:1.8.1.1) Gecko/20061204 "
              "Firefox/2.0.0.1)");
}

class StartGlobalsTest : public GlobalsTest {
protected:
    // The five paths fill TProgramFolders in declaration order; only DataFolder is read by name
    // below.
    TProgramFolders Folders() const {
        return {folder_.Path("data"), folder_.Path("docs/Quillon"), folder_.Path("program"),
                folder_.Path("data/html"), folder_.Path("resources")};
    }
    void TearDown() override {
        // Detaches the event log from the temporary folder before the base TearDown removes the
        // error handler.
        TLog::EventLog().SetFile("");
        GlobalsTest::TearDown();
    }
};

TEST_F(StartGlobalsTest, CreatesFoldersLoadsSettingsAndCopiesAnOlderInstallation) {
    // An older installation's files sit in the program folder; history.dat already exists in the
    // data folder.
    folder_.Write("program/Globals.dat", "[Settings]\nReferer=0\nRetries=8\n");
    folder_.Write("program/history.dat", "old history");
    folder_.Write("data/history.dat", "newer history");

    StartGlobals(Folders());
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path("docs/Quillon")));
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path("data/html")));
    // The data folder is stored with a trailing slash added.
    EXPECT_EQ(ProgramFolders().DataFolder, folder_.Path("data/"));
    EXPECT_EQ(TLog::EventLog().FileName(), folder_.Path("data/Log.log"));
    // An existing file in the data folder is not overwritten by the copy.
    EXPECT_EQ(folder_.Read("data/history.dat"), "newer history");
    // Retries=8 shows the settings were loaded from the Globals.dat copied out of the program
    // folder.
    EXPECT_EQ(Settings().Retries, 8);
    // With no DefaultRoot in the file, the root becomes the documents folder with a trailing
    // slash.
    EXPECT_EQ(Settings().DefaultRoot, folder_.Path("docs/Quillon/"));
    // Referer=0 selects the built-in agent, which start-up writes into CustomReferer.
    EXPECT_EQ(Settings().CustomReferer, "Marlowe Pro/3.26");
    EXPECT_EQ(NewDataStreamer().FileName(), folder_.Path("data/NewData.dat"));

    // SaveGlobals writes to the data folder, not back to the program folder.
    Settings().Retries = 2;
    SaveGlobals();
    EXPECT_NE(folder_.Read("data/Globals.dat").find("Retries=2\n"), std::string::npos);
}

// Each start rebuilds the agent in use into CustomReferer; the user's own text
// must survive that whatever order the settings were changed in.
TEST_F(StartGlobalsTest, TheCustomAgentOutlivesEveryRebuildOfTheAgent) {
    // The agent text for Referer 0, as UserAgentText gives it.
    const std::string builtIn = "Marlowe Pro/3.26";
    const auto restart = [this] {
        SaveGlobals();
        StartGlobals(Folders());
    };
    // CustomReferer set while the program's own agent was chosen, as an
    // earlier version kept it.
    folder_.Write("data/Globals.dat", "[Settings]\nReferer=0\nCustomReferer=Mine/1 (x; y)\n");
    // Under Referer 0 the stored custom text moves into CustomAgent while CustomReferer takes the
    // built-in agent.
    StartGlobals(Folders());
    EXPECT_EQ(Settings().CustomReferer, builtIn);
    EXPECT_EQ(Settings().CustomAgent, "Mine/1 (x; y)");
    restart();
    // Choosing kind 3 brings the saved CustomAgent text back into CustomReferer at once.
    SetSettingFromText(Settings(), "Referer", "3");
    EXPECT_EQ(Settings().CustomReferer, "Mine/1 (x; y)");
    restart();
    EXPECT_EQ(Settings().CustomReferer, "Mine/1 (x; y)");

    // After a restart under kind 1, CustomReferer holds the fixed kind-1 text.
    SetSettingFromText(Settings(), "Referer", "1");
    restart();
    EXPECT_EQ(Settings().CustomReferer, UserAgentText(1, ""));
    // Setting CustomReferer while kind 1 is chosen changes only the stored custom text; the agent
    // in use stays the kind-1 text.
    SetSettingFromText(Settings(), "CustomReferer", "Other/2");
    EXPECT_EQ(Settings().CustomReferer, UserAgentText(1, ""));
    restart();
    // Switching to kind 3 now shows the text set under kind 1, and the UserAgent setting reads the
    // same text.
    SetSettingFromText(Settings(), "Referer", "3");
    EXPECT_EQ(Settings().CustomReferer, "Other/2");
    EXPECT_EQ(SettingText(Settings(), "UserAgent").Text, "Other/2");

    SetSettingFromText(Settings(), "Referer", "0");
    // Writing UserAgent switches Referer to 3 even though Referer 0 was just chosen.
    SetSettingFromText(Settings(), "UserAgent", "Third/3");
    EXPECT_EQ(Settings().Referer, 3);
    restart();
    EXPECT_EQ(Settings().CustomReferer, "Third/3");
    // Setting names are matched without regard to case.
    EXPECT_EQ(SettingText(Settings(), "useragent").Text, "Third/3");
    // The desktop program keeps the agent in use in CustomReferer.
    EXPECT_NE(folder_.Read("data/Globals.dat").find("CustomReferer=Third/3\n"), std::string::npos);
}

// When Sites.dat already exists in the data folder, nothing is copied from the program folder, and
// StartGlobals writes no Globals.dat of its own.
TEST_F(StartGlobalsTest, ASitesFileInTheDataFolderStopsTheCopy) {
    folder_.Write("data/Sites.dat", "");
    folder_.Write("program/Globals.dat", "[Settings]\nRetries=8\n");
    StartGlobals(Folders());
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("data/Globals.dat")));
    // Retries=8 was not read, so the default 3 applies.
    EXPECT_EQ(Settings().Retries, 3);
}

}  // namespace
}  // namespace quillon
