// The report of a run, on the terminal and as pages, after an update that met
// every kind of file: changed, unchanged, failed and refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ProgramRun.h"
#include "support/PageCheck.h"

namespace quillon {
namespace {

using test::File;
using test::TRun;
using ReportRunTest = test::ProgramRun;

// Mirrors a site where robots.txt bars one folder and one page is missing, then changes one page
// so that it links into the barred folder, and updates. The update's terminal summary, the report
// command's text and the three report pages must then tell the same counts and the same failed and
// refused addresses. Each page is also checked for sound nesting and for local links that lead to
// existing files.
TEST_F(ReportRunTest, UpdateAndReportTellTheSameRunOnTheTerminalAndAsPages) {
    // robots.txt bars /private/, so links into it are refused rather than fetched.
    site_.Put("/robots.txt", File("text/plain", "User-agent: *\nDisallow: /private/\n"));
    site_.Put("/index.html", File("text/html",
                                  "<html><body><a href=\"changed.html\">c</a>"
                                  "<a href=\"same.html\">s</a><a href=\"gone.html\">g</a>"
                                  "<a href=\"private/secret.html\">p</a></body></html>"));
    site_.Put("/changed.html", File("text/html", "<html><body>first</body></html>"));
    site_.Put("/same.html", File("text/html", "<html><body>same</body></html>"));
    site_.Put("/private/secret.html", File("text/html", "<html><body>secret</body></html>"));

    const TRun mirror = Run({"mirror", site_.Url("/index.html"), Copy(), "--name", "Mixed"});
    // Code 5 comes from the missing gone.html.
    ASSERT_EQ(mirror.ExitCode, 5) << mirror.Out << mirror.Err;

    // This run's refusal is a new link on the page that changed.
    site_.Put("/private/other.html", File("text/html", "<html><body>other</body></html>"));
    site_.Change("/changed.html",
                 "<html><body><a href=\"private/other.html\">second</a></body></html>");
    const TRun update = Run({"update", "Mixed"});
    EXPECT_EQ(update.ExitCode, 5) << update.Out << update.Err;
    // Of the pages the update met, index.html and same.html are unchanged, changed.html changed
    // and gone.html failed, while the new link to private/other.html is refused.
    const std::string summary = "0 new, 1 changed, 2 unchanged, 1 failed, 1 refused";
    EXPECT_NE(update.Out.find("Mixed: " + summary + "; the copy opens at: "), std::string::npos)
        << update.Out;
    // A file the server has nothing newer for is no error.
    EXPECT_NE(update.Out.find("Unchanged: " + site_.Url("/same.html")), std::string::npos)
        << update.Out;
    EXPECT_EQ((update.Out + update.Err).find("Too old"), std::string::npos)
        << update.Out << update.Err;

    const TRun report = Run({"report", "mixed"});
    EXPECT_EQ(report.ExitCode, 0) << report.Err;
    // report aligns values at a fixed column and lists failures indented below the counts.
    for (const std::string& line :
         {"Last run:       " + summary, std::string("New:            0"),
          std::string("Changed:        1"), std::string("Unchanged:      2"),
          std::string("Failed:         1"),
          std::string("Refused:        1 Ro (Refused by the server's robots.txt)"),
          "  Failed (404 Not Found): " + site_.Url("/gone.html")})
        EXPECT_NE(report.Out.find(line + "\n"), std::string::npos) << line << "\n" << report.Out;

    const TRun pages = Run({"report", "mixed", "--html"});
    EXPECT_EQ(pages.ExitCode, 0) << pages.Err;
    const std::string reportFile = Copy("Quillon/whatsnew.html");
    EXPECT_NE(pages.Out.find("Report:         " + reportFile + "\n"), std::string::npos)
        << pages.Out;
    const std::string whatsNew = quillon::testing::FileText(reportFile);
    // whatsnew.html links only the file that was fetched anew; unchanged, failed and unfetched
    // files are absent.
    EXPECT_NE(whatsNew.find(">changed.html</a>"), std::string::npos) << whatsNew;
    for (const char* notFetched : {"same.html", "gone.html", "index.html"})
        EXPECT_EQ(whatsNew.find(std::string(">") + notFetched + "</a>"), std::string::npos)
            << notFetched << "\n"
            << whatsNew;
    EXPECT_NE(whatsNew.find("View error list"), std::string::npos);
    EXPECT_NE(whatsNew.find("private/other.html</a></td><td>Refused by the server's robots.txt"),
              std::string::npos)
        << whatsNew;
    const std::string errors = quillon::testing::FileText(Copy("Quillon/Errors.html"));
    EXPECT_NE(errors.find("gone.html</a></td><td>Failed (404 Not Found)</td>"), std::string::npos)
        << errors;
    const std::string files = quillon::testing::FileText(Copy("Quillon/Files.html"));
    EXPECT_NE(files.find("same.html</a></td><td>Unchanged</td>"), std::string::npos) << files;

    // Every page must nest its tags properly and have no local link to a missing file.
    for (const char* name : {"whatsnew.html", "Errors.html", "Files.html"}) {
        const std::string file = Copy(std::string("Quillon/") + name);
        const std::string page = quillon::testing::FileText(file);
        EXPECT_EQ(quillon::testing::NestingFault(page), "") << name;
        EXPECT_EQ(quillon::testing::BrokenLocalLinks(file, page), std::vector<std::string>{})
            << name;
    }
}

}  // namespace
}  // namespace quillon
