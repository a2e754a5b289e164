// A page larger than the site's parse limit, downloaded and re-parsed: it is
// saved as it came, its links are neither followed nor rewritten, and the
// logs and the report say why.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/DLEngine.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "postprocess/ReProcess.h"
#include "postprocess/Reports.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The start of the log line that names a page left unparsed.
constexpr std::string_view kRefusal = "Not parsed: ";
// The note the report puts in an unparsed page's row.
constexpr std::string_view kReportNote = "not parsed: larger than the site's parse limit";

class ParseLimitRun : public ::testing::Test {
protected:
    ParseLimitRun() {
        test::EnsureApplication();
        // Gives the program its data, documents, program, HTML and resource folders inside the
        // temporary folder.
        StartGlobals({folders_.Path("data"), folders_.Path("docs"), folders_.Path("program"),
                      folders_.Path("data/html"), std::string(QUILLON_SOURCE_RESOURCES)});
        server_.Put("/index.html", test::File("text/html",
                                              "<a href=\"big.html\">big</a>"
                                              "<a href=\"small.html\">small</a>"));
        // 2 KB with its link at the end, over a limit of 1 KB.
        server_.Put("/big.html", test::File("text/html", std::string(2048, ' ') + kBigLink));
        server_.Put("/small.html", test::File("text/html", "<a href=\"reached.html\">r</a>"));
        server_.Put("/reached.html", test::File("text/html", "<p>reached</p>"));
        server_.Put("/hidden.html", test::File("text/html", "<p>hidden</p>"));
        site_.SetFolder(folders_.Path("site") + "/");
        site_.SetFirstStartAddress(server_.Url("/index.html"));
        // SetMaxParseSize takes kilobytes here: 1 gives the logged "parse limit of 1 KB".
        site_.SetMaxParseSize(1);
        engine_.OnMakeReports = [](TClientData& job) { MakeSiteReports(job); };
        // Counting finished sites lets Download wait for the end of the run.
        engine_.OnSiteDone = [this](TClientData&) { ++runs_; };
    }

    void Download() {
        engine_.AddSite(site_, saStrip, false, true);
        // Fails the test if the site has not finished when the 20000 limit given to RunLoopUntil
        // runs out.
        ASSERT_TRUE(test::RunLoopUntil([&] { return runs_ > 0; }, 20000));
    }

    bool Requested(const std::string& path) {
        // Copies the server's list of requested paths before searching it.
        const std::vector<std::string> requested = server_.Requested();
        return std::find(requested.begin(), requested.end(), path) != requested.end();
    }

    std::string Read(const std::string& path) const { return folders_.Read("site/" + path); }

    // A class-scope static, so the constructor can use it although it is declared later.
    static inline const std::string kBigLink = "<a href=\"hidden.html\">hidden</a>";

    testing::TempFolder folders_;
    test::TTestSite server_;
    TSite site_;
    TDLEngine engine_;
    int runs_ = 0;
};

TEST_F(ParseLimitRun, APageOverTheLimitIsSavedUnparsedAndReported) {
    Download();

    // small.html is under the limit, so its link is followed; big.html's link is never seen.
    EXPECT_TRUE(Requested("/reached.html"));  // a page under the limit is followed
    EXPECT_FALSE(Requested("/hidden.html"));
    EXPECT_FALSE(fs::exists(folders_.Path("site/hidden.html")));
    // Saved byte for byte: the rewrite pass left it alone too.
    EXPECT_EQ(Read("big.html"), std::string(2048, ' ') + kBigLink);
    // The quillonwas attribute marks a link the rewrite pass has changed.
    EXPECT_NE(Read("small.html").find("quillonwas=\"reached.html\""), std::string::npos)
        << "the rewrite pass did not run on the small page";

    for (const std::string log : {"Quillon/Strip.log", "Quillon/Parse.log"}) {
        const std::string text = Read(log);
        const std::size_t line = text.find(kRefusal);
        ASSERT_NE(line, std::string::npos) << log << ":\n" << text;
        // Takes the refusal line up to its line break.
        const std::string rest = text.substr(line, text.find('\n', line) - line);
        EXPECT_NE(rest.find("big.html is 2080 bytes"), std::string::npos) << rest;
        EXPECT_NE(rest.find("parse limit of 1 KB"), std::string::npos) << rest;
        // A page under the limit is never named in a refusal.
        EXPECT_EQ(text.find("small.html is "), std::string::npos) << text;
    }
    const std::string report = Read("Quillon/whatsnew.html");
    const std::size_t note = report.find(kReportNote);
    ASSERT_NE(note, std::string::npos) << report;
    // The note stands in the big page's row, and only there.
    EXPECT_LT(report.rfind("big.html", note), note);
    EXPECT_GT(report.rfind("big.html", note), report.rfind("<tr>", note));
    // Searching again after the note finds no second one.
    EXPECT_EQ(report.find(kReportNote, note + 1), std::string::npos);
}

TEST_F(ParseLimitRun, ReParsingKeepsToTheLimitAndLiftingItParsesThePage) {
    Download();
    const std::string saved = Read("big.html");

    TReProcess reparse;
    reparse.Run(site_, rsReParse);
    // Re-parsing under the same limit leaves the file as saved and logs the refusal again.
    EXPECT_EQ(Read("big.html"), saved);
    EXPECT_NE(Read("Quillon/Strip.log").find(kRefusal), std::string::npos);

    // -1 turns the limit off, as the trailing comment says.
    site_.SetMaxParseSize(-1);  // off
    reparse.Run(site_, rsReParse);
    EXPECT_NE(Read("big.html"), saved);
    // hidden.html was never downloaded, so the re-parse points its link at the server's full
    // address.
    EXPECT_NE(Read("big.html").find("href=\"" + server_.Url("/hidden.html") + "\""),
              std::string::npos)
        << Read("big.html");
}

}  // namespace
}  // namespace quillon
