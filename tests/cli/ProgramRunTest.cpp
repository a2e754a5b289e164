// The built program run as a user runs it, against a local web site.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/ProgramRun.h"
#include "foundation/PasswordText.h"

namespace quillon {
namespace {

using test::File;
using test::TRun;

// Runs the built quillon program as a separate process through the ProgramRun fixture, against a
// local site that the tests fill with pages. Each test then checks exit codes, terminal text, the
// saved copy and the data files. Commands in one test share the fixture's home, data folder and
// copy folder, so a site that mirror or add registers under a name is found again by list, update,
// continue, report or delete, and names match without regard to case. The tests expect 0 on
// success, 1 when a download or login fails, 2 for command-line faults, 3 when paused, 4 when a
// site, file, lock or folder stands in the way, and 5 when a run ends with failed files.
bool HasEscape(const std::string& text) {
    return text.find('\x1b') != std::string::npos;
}

// Counts newline characters, so one error line that ends in a newline gives 1, and a last line
// without a newline is not counted.
int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

using ProgramRunTest = test::ProgramRun;

TEST_F(ProgramRunTest, MirrorsListsAndUpdatesASite) {
    // The start page links a stylesheet, a page, an image, a page on another origin and an address
    // holding an escape byte. Mirror must save the same-origin files, including back.png, which
    // only the stylesheet names.
    site_.Put("/index.html",
              File("text/html",
                   "<html><head><link rel=stylesheet href=\"style.css\"></head><body>"
                   "<a href=\"page2.html\">two</a><img src=\"logo.png\">"
                   "<a href=\"" +
                       site_.OtherOrigin() +
                       "/other.html\">elsewhere</a>"
                       // A server may send any byte in an address.
                       "<a href=\"/bad\x1b[2Jname.html\">bad</a></body></html>"));
    site_.Put("/page2.html", File("text/html",
                                  "<html><body><a href=\"sub/page3.html\">three</a>"
                                  "<a href=\"index.html\">home</a></body></html>"));
    site_.Put("/sub/page3.html",
              File("text/html", "<html><body><a href=\"../page2.html\">up</a></body></html>"));
    site_.Put("/style.css", File("text/css", "body { background: url(back.png) }"));
    site_.Put("/back.png", File("image/png", "\x89PNG back"));
    site_.Put("/logo.png", File("image/png", "\x89PNG logo"));
    site_.Put("/other.html", File("text/html", "<html><body>other server</body></html>"));

    // Copy() is the copy folder and Copy(name) a path inside it. Saved(name) reads a saved file
    // and is empty when the file is missing.
    const TRun mirror = Run({"mirror", site_.Url("/index.html"), Copy(), "--name", "Example"});
    ASSERT_EQ(mirror.ExitCode, 0) << mirror.Out << mirror.Err;
    for (const char* name :
         {"index.html", "page2.html", "sub/page3.html", "style.css", "back.png", "logo.png"})
        EXPECT_FALSE(Saved(name).empty()) << name;
    const std::string index = Saved("index.html");
    // Links in the saved page keep their relative form, so the copy works when it is opened from
    // disk.
    EXPECT_NE(index.find("href=\"page2.html\""), std::string::npos) << index;
    EXPECT_NE(index.find("src=\"logo.png\""), std::string::npos) << index;
    EXPECT_NE(index.find("href=\"style.css\""), std::string::npos) << index;
    // A link that climbs out of a subfolder stays ../page2.html in the copy.
    EXPECT_NE(Saved("sub/page3.html").find("href=\"../page2.html\""), std::string::npos);
    const std::vector<std::string> requested = site_.Requested();
    // The link to the other origin is left alone: no request for /other.html reached the test
    // site.
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "/other.html"), 0);
    EXPECT_NE(mirror.Out.find("opens at: " + Copy("index.html")), std::string::npos) << mirror.Out;
    // The escape byte from the bad address must reach neither output stream, whatever the program
    // prints about that link.
    EXPECT_FALSE(HasEscape(mirror.Out) || HasEscape(mirror.Err)) << mirror.Out << mirror.Err;

    // The same folder again is refused, and nothing changes.
    const TRun again = Run({"mirror", site_.Url("/page2.html"), Copy()});
    // Mirroring into a folder that already holds a site ends with code 4 and a single line
    // pointing to update or continue.
    EXPECT_EQ(again.ExitCode, 4);
    EXPECT_NE(again.Err.find("use update or continue"), std::string::npos) << again.Err;
    EXPECT_EQ(LineCount(again.Err), 1) << again.Err;

    const TRun list = Run({"list"});
    EXPECT_EQ(list.ExitCode, 0);
    // List prints one tab-separated line per site, starting with the name, the copy folder and the
    // action the site offers. The start address, "off", "never" and the empty notes field close
    // it.
    EXPECT_TRUE(list.Out.starts_with("Example\t" + Copy() + "\tUpdate\t")) << list.Out;
    // The notes column is empty.
    EXPECT_TRUE(list.Out.ends_with("\t" + site_.Url("/index.html") + "\toff\tnever\t\n"))
        << list.Out;
    EXPECT_EQ(LineCount(list.Out), 1) << list.Out;

    // The first call empties the record of full answers that the mirror collected, so the call
    // after update sees only what update fetched in full.
    site_.TakeFullAnswers();
    site_.Change("/page2.html",
                 "<html><body>changed <a href=\"index.html\">home</a></body></html>");
    // The lowercase name finds the site called Example.
    const TRun update = Run({"update", "example"});
    EXPECT_EQ(update.ExitCode, 0) << update.Out << update.Err;
    // Only the changed page came back in full; the unchanged files were not sent again in full.
    EXPECT_EQ(site_.TakeFullAnswers(), std::vector<std::string>{"/page2.html"});
    EXPECT_NE(Saved("page2.html").find("changed"), std::string::npos);
    // Files that the update did not fetch again stay in the copy.
    EXPECT_FALSE(Saved("logo.png").empty());

    const TRun report = Run({"report", Copy()});
    EXPECT_EQ(report.ExitCode, 0);
    // The report names the whatsnew.html page kept in the copy's Quillon folder.
    EXPECT_NE(report.Out.find(Copy("Quillon/whatsnew.html")), std::string::npos) << report.Out;
}

TEST_F(ProgramRunTest, CtrlCPausesTheDownloadAndContinueFinishesIt) {
    site_.Put("/index.html", File("text/html",
                                  "<html><body><a href=\"big.html\">big</a>"
                                  "<a href=\"small.html\">small</a></body></html>"));
    site_.Put("/big.html",
              File("text/html", "<html><body>" + std::string(20000, 'x') + "</body></html>"));
    site_.Put("/small.html", File("text/html", "<html><body>small</body></html>"));
    // The site holds back its answer for big.html until Release, which keeps the download running
    // while the test acts.
    site_.Hold("/big.html");

    QProcess process;
    Start(process, {"mirror", site_.Url("/index.html"), Copy(), "--name", "Held"});
    // Waiting for the request makes sure the signal lands during the download, not before it
    // starts.
    ASSERT_TRUE(WaitForRequest("/big.html"));
    // A second program on the same data folder waits its turn.
    const TRun second = Run({"list"});
    // While the mirror runs, a second program on the same data folder is turned away with code 4
    // and told that another quillon is running.
    EXPECT_EQ(second.ExitCode, 4);
    EXPECT_NE(second.Err.find("another quillon"), std::string::npos) << second.Err;
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    // Finish collects the output and exit code once the interrupted process ends. Ctrl-C pauses
    // the run with code 3 and names the continue command.
    const TRun paused = Finish(process);
    EXPECT_EQ(paused.ExitCode, 3) << paused.Out << paused.Err;
    EXPECT_NE(paused.Err.find("quillon continue"), std::string::npos) << paused.Err;

    site_.Release("/big.html");
    // After Release the held page can be answered, and continue by name completes both the big
    // page and the small one.
    const TRun resumed = Run({"continue", "Held"});
    EXPECT_EQ(resumed.ExitCode, 0) << resumed.Out << resumed.Err;
    EXPECT_NE(Saved("big.html").find(std::string(20000, 'x')), std::string::npos);
    EXPECT_FALSE(Saved("small.html").empty());
}

TEST_F(ProgramRunTest, ReprocessesRemovesAndReopensASite) {
    site_.Put("/index.html",
              File("text/html", "<html><body><a href=\"two.html\">2</a></body></html>"));
    site_.Put("/two.html", File("text/html", "<html><body>two</body></html>"));
    // add only registers the site with its depth and category; the check after it shows that no
    // request reached the site.
    ASSERT_EQ(Run({"add", site_.Url("/index.html"), Copy(), "--name", "Kept", "--depth", "3",
                   "--category", "Computers/Linux"})
                  .ExitCode,
              0);
    EXPECT_TRUE(site_.Requested().empty());
    const std::string sites = home_.Read("home/data/Quillon/Sites.dat");
    EXPECT_NE(sites.find("primarydepth=\"3\""), std::string::npos) << sites;
    // The category Computers/Linux is stored as backslash-separated folders under Sites, ending in
    // a backslash.
    EXPECT_NE(sites.find("path=\"\\Sites\\Computers\\Linux\\\""), std::string::npos) << sites;
    // download starts the registered site, and the lowercase name still finds Kept.
    const TRun download = Run({"download", "kept"});
    EXPECT_EQ(download.ExitCode, 0) << download.Out << download.Err;
    EXPECT_FALSE(Saved("two.html").empty());

    const TRun refused = Run({"continue", "Kept"});
    EXPECT_EQ(refused.ExitCode, 4);
    // After a finished download, continue is refused with code 4, and the message lists the
    // actions the site offers instead.
    EXPECT_EQ(refused.Err,
              "quillon: Kept: continue is not possible now (the site offers: Full download, "
              "Update)\n");

    // reparse succeeds on the downloaded site and reports under its name.
    const TRun reparse = Run({"reparse", "Kept"});
    EXPECT_EQ(reparse.ExitCode, 0) << reparse.Out << reparse.Err;
    EXPECT_NE(reparse.Out.find("Kept: "), std::string::npos) << reparse.Out;

    // Without a terminal nothing is deleted unasked.
    EXPECT_EQ(Run({"delete", "Kept"}).ExitCode, 2);
    // With --yes only the site's entry goes: list is empty, but the saved files remain.
    EXPECT_EQ(Run({"delete", "Kept", "--yes"}).ExitCode, 0);
    EXPECT_EQ(Run({"list"}).Out, "");
    EXPECT_FALSE(Saved("two.html").empty());

    // open-site reads the site back from the copy folder, so list shows Kept again.
    const TRun reopened = Run({"open-site", Copy()});
    EXPECT_EQ(reopened.ExitCode, 0) << reopened.Out << reopened.Err;
    EXPECT_TRUE(Run({"list"}).Out.starts_with("Kept\t")) << Run({"list"}).Out;

    const TRun schedule = Run({"schedule"});
    EXPECT_EQ(schedule.ExitCode, 0) << schedule.Err;
    // The reopened site has no schedule set, so none is due.
    EXPECT_EQ(schedule.Out, "No site is due.\n");

    // Giving the folder instead of the name, together with --files, also removes the saved copy.
    EXPECT_EQ(Run({"delete", Copy(), "--files", "--yes"}).ExitCode, 0);
    EXPECT_TRUE(Saved("two.html").empty());
    EXPECT_EQ(Run({"list"}).Out, "");
}

TEST_F(ProgramRunTest, LogsInWithThePasswordFromAFileAndNeverShowsIt) {
    // The route matches every path and answers 401 with a Basic challenge until the Authorization
    // header equals one fixed value.
    test::LoopbackServer server(
        {test::TRoute(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value("Authorization") != "Basic YW5uOnMzY3JldA==") {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"members\"");
                return;
            }
            response.set_content("<html><body>members only</body></html>", "text/html");
        })});
    // Write puts the file in the test home and returns its path.
    const std::string passwordFile = home_.Write("pw.txt", "s3cret\n");
    // --http-login sends the user and the password from the file as Basic authentication; the
    // saved page proves the server let the program in.
    const TRun run = Run({"mirror", server.Url("/index.html"), Copy(), "--name", "Members",
                          "--user", "ann", "--password-file", passwordFile, "--http-login"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(Saved("index.html").find("members only"), std::string::npos);
    // The password must show up neither on the terminal nor in the sites file.
    EXPECT_EQ((run.Out + run.Err).find("s3cret"), std::string::npos);
    EXPECT_EQ(home_.Read("home/data/Quillon/Sites.dat").find("s3cret"), std::string::npos);

    // Nobody can be asked for the user name without a terminal.
    const TRun unasked =
        Run({"mirror", server.Url("/index.html"), home_.Path("other"), "--http-login"});
    EXPECT_EQ(unasked.ExitCode, 1) << unasked.Out << unasked.Err;
    EXPECT_EQ(LineCount(unasked.Err), 1) << unasked.Err;
}

// A server that wants Basic authentication as "ann" with kAddressPassword.
constexpr char kAddressPassword[] = "S3cret!Pw";
// This is the same password as typed into the start address, with the '!' percent-encoded as %21.
// The server checks the plain form, so the program must decode the address before logging in.
constexpr char kAddressPasswordTyped[] = "S3cret%21Pw";

// Each request is compared with a Basic header built from ann and the plain password. Once in, the
// start page links two.html and gone.html, and gone.html answers 404, so downloads end with failed
// files.
std::vector<test::TRoute> MembersSite() {
    return {
        test::TRoute(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
            const std::string expected =
                "Basic " + QByteArray("ann:S3cret!Pw").toBase64().toStdString();
            if (request.get_header_value("Authorization") != expected) {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"members\"");
                return;
            }
            if (request.path == "/index.html")
                response.set_content(
                    "<html><body><a href=\"two.html\">two</a>"
                    "<a href=\"gone.html\">gone</a></body></html>",
                    "text/html");
            else if (request.path == "/two.html")
                response.set_content("<html><body>members only</body></html>", "text/html");
            else
                response.status = 404;
        })};
}

std::string WithUserInfo(const std::string& url, const std::string& password) {
    return "http://ann:" + password + "@" + url.substr(7);
}

TEST_F(ProgramRunTest, AStartAddressPasswordBecomesTheLoginAndIsNeverShownOrStored) {
    test::LoopbackServer server(MembersSite());
    // The start address carries the login; none of the runs below gets --user or --password-file.
    const std::string typed = WithUserInfo(server.Url("/index.html"), kAddressPasswordTyped);
    std::string output;
    // The missing page ends the downloads with failed files.
    const std::pair<std::vector<std::string>, int> runs[] = {
        {{"mirror", typed, Copy()}, 5},
        {{"update", Copy()}, 5},
        {{"list"}, 0},
        {{"report", Copy()}, 0},
    };
    // The terminal text of every run is gathered into output, so the secret checks cover all four
    // commands.
    for (const auto& [arguments, exitCode] : runs) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, exitCode) << arguments[0] << run.Out << run.Err;
        output += run.Out + run.Err;
    }
    // The 404 of gone.html shows as a failed file with its address.
    EXPECT_NE(output.find("Failed (404 Not Found): " + server.Url("/gone.html")), std::string::npos)
        << output;
    EXPECT_NE(Saved("two.html").find("members only"), std::string::npos);
    // List shows the start address without the user info.
    EXPECT_NE(output.find("\t" + server.Url("/index.html") + "\toff\t"), std::string::npos)
        << output;
    // Without a keyring the password stays in the owner-only sites file, and
    // list says so.
    EXPECT_NE(output.find("no keyring is available"), std::string::npos) << output;
    const std::string sites = home_.Read("home/data/Quillon/Sites.dat");
    EXPECT_NE(sites.find("username=\"ann\""), std::string::npos) << sites;
    EXPECT_NE(sites.find("httplogin=\"yes\""), std::string::npos) << sites;
    // The site is stored without the empty key attribute that the keyring test shows for a
    // password kept in the keyring.
    EXPECT_EQ(sites.find("key=\"\""), std::string::npos) << sites;
    // No terminal line and no file: logs, reports, lists, data files.
    for (const char* secret : {"S3cret", "ann:", "ann@"}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(output.find(secret), std::string::npos) << output;
        EXPECT_EQ(FilesHolding(secret), std::vector<std::string>{});
    }
    // These files must exist, so their lack of the secret is checked on files that were actually
    // written.
    for (const char* file : {"Strip.log", "Parse.log", "whatsnew.html", "FileList.dat",
                             "LinkList.dat", "StripList.dat", "Quillon.dat"})
        EXPECT_TRUE(std::filesystem::exists(Copy(std::string("Quillon/") + file))) << file;
}

TEST_F(ProgramRunTest, SitePasswordsMoveToTheKeyringWhenThereIsOne) {
    // The keyring needs a session bus and a keyring daemon; without both programs the test is
    // skipped.
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
        QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
        GTEST_SKIP() << "needs dbus-run-session and gnome-keyring-daemon";
    test::LoopbackServer server(MembersSite());
    const std::string typed = WithUserInfo(server.Url("/index.html"), kAddressPasswordTyped);
    // The encoded form is what the sites file holds for the password while there is no keyring.
    const std::string encoded = EncodePasswordText(kAddressPassword);
    // Stored by a run without a keyring, as earlier versions stored it.
    ASSERT_EQ(Run({"add", typed, Copy(), "--name", "Members"}).ExitCode, 0);
    EXPECT_NE(home_.Read("home/data/Quillon/Sites.dat").find(encoded), std::string::npos);

    // Runs given true are the ones that expect a keyring. The first of them moves the password out
    // of both the data folder's sites file and the copy's Quillon.dat, leaving key="" in each.
    const TRun list = Run({"list"}, true);
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    EXPECT_EQ(list.Err.find("no keyring"), std::string::npos) << list.Err;
    for (const char* file : {"home/data/Quillon/Sites.dat", "copy/Quillon/Quillon.dat"}) {
        const std::string text = home_.Read(file);
        EXPECT_EQ(text.find(encoded), std::string::npos) << file << text;
        EXPECT_NE(text.find("key=\"\""), std::string::npos) << file << text;
    }
    // The next run reads the password from the keyring, and the server lets it in.
    const TRun download = Run({"download", "Members"}, true);
    // Exit code 5 comes from the missing gone.html. The saved two.html shows that the password
    // read from the keyring got past the login.
    EXPECT_EQ(download.ExitCode, 5) << "gone.html is missing" << download.Out << download.Err;
    EXPECT_NE(Saved("two.html").find("members only"), std::string::npos);
    EXPECT_EQ(home_.Read("home/data/Quillon/Sites.dat").find(encoded), std::string::npos);
    EXPECT_EQ(FilesHolding("S3cret"), std::vector<std::string>{});

    // A deleted site's password leaves the keyring: the site opened again
    // from its folder has none, and the server keeps it out.
    EXPECT_EQ(Run({"delete", "Members", "--yes"}, true).ExitCode, 0);
    // Deleting the site took its password out of the keyring, so the site reopened from its folder
    // has no password and its download fails.
    EXPECT_EQ(Run({"open-site", Copy()}, true).ExitCode, 0);
    const TRun refused = Run({"download", "Members"}, true);
    EXPECT_NE(refused.ExitCode, 0) << refused.Out << refused.Err;
}

TEST_F(ProgramRunTest, ALoginFormThatPostsToAnotherServerIsRefusedOnTheTerminal) {
    // The form's action points to the other origin, and the form has a password field.
    site_.Put("/index.html",
              File("text/html", "<html><body><form method=post action=\"" + site_.OtherOrigin() +
                                    "/collect\"><input name=user>"
                                    "<input type=password name=pass>"
                                    "<input type=submit></form></body></html>"));
    const std::string passwordFile = home_.Write("pw.txt", "s3cret\n");
    const TRun run = Run({"mirror", site_.Url("/index.html"), Copy(), "--name", "Shop", "--user",
                          "ann", "--password-file", passwordFile});
    // The program refuses to send the login there. It exits with code 1, prints the reason on the
    // terminal, records the refusal in Strip.log and sends no request for /collect.
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("Shop: Error downloading site: Login refused: the login form would "
                           "send the user name and password to another server: localhost:"),
              std::string::npos)
        << run.Err;
    const std::vector<std::string> requested = site_.Requested();
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "/collect"), 0);
    EXPECT_NE(Saved("Quillon/Strip.log").find("Login refused"), std::string::npos);
}

TEST_F(ProgramRunTest, AStartAddressThatIsNotFoundEndsWithOneErrorLine) {
    // A start page that answers 404 ends the run with code 1 and one error line naming the site
    // and the status.
    const TRun run = Run({"mirror", site_.Url("/missing.html"), Copy(), "--name", "Gone"});
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_EQ(LineCount(run.Err), 1) << run.Err;
    EXPECT_NE(run.Err.find("Gone"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("404"), std::string::npos) << run.Err;
}

// Counts matches of part in text, resuming one character after each match, so overlapping matches
// count: "aa" occurs twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(ProgramRunTest, FilesThatFailAreListedAndEndWithTheirOwnExitCode) {
    // One good link and 23 broken ones, more than the terminal lists.
    std::string links = "<a href=\"ok.html\">ok</a>";
    for (int i = 1; i <= 23; ++i)
        links += "<a href=\"gone" + std::to_string(i) + ".html\">gone</a>";
    site_.Put("/index.html", File("text/html", "<html><body>" + links + "</body></html>"));
    site_.Put("/ok.html", File("text/html", "<html><body>ok</body></html>"));

    const TRun mirror = Run({"mirror", site_.Url("/index.html"), Copy(), "--name", "Half Gone"});
    EXPECT_EQ(mirror.ExitCode, 5) << mirror.Out << mirror.Err;
    EXPECT_NE(mirror.Err.find("Half Gone: 23 files could not be downloaded:\n"), std::string::npos)
        << mirror.Err;
    // The terminal shows 20 failed files, then a closing line for the other 23 - 20 = 3 that
    // points to report, which lists all 23.
    EXPECT_EQ(Occurrences(mirror.Err, " (404 "), 20) << mirror.Err;
    EXPECT_NE(mirror.Err.find(site_.Url("/gone1.html")), std::string::npos) << mirror.Err;
    EXPECT_TRUE(mirror.Err.ends_with("  3 more; quillon report \"Half Gone\" lists them\n"))
        << mirror.Err;
    // The file that downloaded is not among the errors.
    EXPECT_EQ(mirror.Err.find("ok.html"), std::string::npos) << mirror.Err;
    EXPECT_NE(mirror.Out.find("opens at: " + Copy("index.html")), std::string::npos) << mirror.Out;

    // Unattended, the status line does not call the run free of errors.
    const TRun download = Run({"download", "Half Gone"});
    EXPECT_EQ(download.ExitCode, 5) << download.Out << download.Err;
    EXPECT_EQ((download.Out + download.Err).find("without errors"), std::string::npos)
        << download.Out << download.Err;
    EXPECT_NE((download.Out + download.Err).find("Half Gone completed - there were errors."),
              std::string::npos)
        << download.Out << download.Err;

    const TRun report = Run({"report", "half gone"});
    EXPECT_EQ(report.ExitCode, 0) << report.Err;
    // report lists all 23 failures, with no line about more.
    EXPECT_EQ(Occurrences(report.Out, " (404 "), 23) << report.Out;
    EXPECT_EQ(report.Out.find("more;"), std::string::npos) << report.Out;
}

// Each case gives the arguments, the expected exit code and a part of the error text. Usage faults
// give 2, while a missing site or an unreadable password file gives 4.
TEST_F(ProgramRunTest, CommandLineAndLookupErrorsHaveTheirExitCodes) {
    struct TCase {
        std::vector<std::string> Arguments;
        int ExitCode;
        const char* Error;
    };
    const TCase cases[] = {
        {{"fetch", "http://example.com/"}, 2, "unknown command \"fetch\""},
        {{"mirror"}, 2, "missing argument"},
        {{"mirror", "ftp://example.com/"}, 2, "is not a web address"},
        {{"update", "NoSuchSite"}, 4, "no site named \"NoSuchSite\""},
        {{"mirror", "http://127.0.0.1:9/", "--user", "ann"}, 2, "needs --password-file"},
        {{"mirror", "http://127.0.0.1:9/", "--user", "ann", "--password-file", "/nonexistent"},
         4,
         "Cannot read the password file /nonexistent"},
        {{"set", "Key", "secret"}, 2, "never on the command line"},
        {{"set", "Paralel", "many"}, 2, "Invalid value for Paralel"},
        {{"set", "Paralel", "-5"},
         2,
         "Invalid value for Paralel: -5 is out of range (1 to 100 is expected)"},
        {{"set", "ProxyPort", "notaport"},
         2,
         "Invalid value for ProxyPort: \"notaport\" is not a whole number (1 to 65535 is"},
        {{"get", "NoSuchKey"}, 2, "Unknown setting: NoSuchKey"},
        {{"delete", "NoSuchSite", "--yes"}, 4, "no site named"},
    };
    // SCOPED_TRACE names the command in any failure, since several cases share one command.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.front());
        const TRun run = Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
    }
}

TEST_F(ProgramRunTest, ADataFolderThatCannotBeWrittenIsReportedSo) {
    // Below a file no folder can be made, whoever runs the program.
    home_.Write("plain", "a file");
    // The data folder is set below a plain file, so creating it fails with Not a directory.
    dataHome_ = home_.Path("plain/data");
    TRun run = Run({"list"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Err, "quillon: cannot write the data folder " + dataHome_ +
                           "/Quillon/: Not a directory\n");

    // The superuser ignores permission bits, so the second half only runs for other users.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    dataHome_ = home_.Path("locked");
    std::filesystem::create_directories(dataHome_ + "/Quillon");
    // The Quillon folder can be read and entered but not written.
    std::filesystem::permissions(dataHome_ + "/Quillon", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
    run = Run({"list"});
    // Write access comes back right after the run, so the folder can be removed later whatever the
    // checks find.
    std::filesystem::permissions(dataHome_ + "/Quillon", std::filesystem::perms::owner_all);
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Err, "quillon: cannot write the data folder " + dataHome_ +
                           "/Quillon/: Permission denied\n");
}

TEST_F(ProgramRunTest, SettingsAreKeptBetweenRuns) {
    // Setting names match without regard to case.
    EXPECT_EQ(Run({"set", "paralel", "7"}).ExitCode, 0);
    EXPECT_EQ(Run({"get", "Paralel"}).Out, "7\n");
    const std::string passwordFile = home_.Write("pw.txt", "proxy-secret\n");
    // A secret setting comes from a password file only; get shows (set) for it and never its
    // value.
    EXPECT_EQ(Run({"set", "Key", "--password-file", passwordFile}).ExitCode, 0);
    const TRun key = Run({"get", "Key"});
    EXPECT_EQ(key.Out, "(set)\n");
    // get with no name lists every setting as a tab-separated name and value, still without the
    // secret.
    const TRun all = Run({"get"});
    EXPECT_EQ(all.Out.find("proxy-secret"), std::string::npos);
    EXPECT_NE(all.Out.find("Paralel\t7\n"), std::string::npos) << all.Out;
}

}  // namespace
}  // namespace quillon
