/*
 * Tests the report pages made from HTML templates. TReportParser fills a template's
 * brace-delimited names from a TSite and its file list and writes "Quillon/whatsnew.html".
 * AddStripHistoryRow keeps the run history in "StripList.dat". MakeSiteReports also writes
 * "Errors.html" and "Files.html", and DeleteReport removes the pages. The fixture holds a site
 * named "Example" with a list that starts empty: Add enters files, and Make writes a template and
 * returns the report made from it.
 */
#include "postprocess/Reports.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/LinkAdmission.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/HttpDate.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "support/PageCheck.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A site "Example" in "<temp>/site/" with an empty file list; templates are
// written beside it.
class ReportsTest : public ::testing::Test {
protected:
    // Members are built in declaration order: temp_ exists before folder_ is taken from it, and
    // folder_ exists before files_ uses it.
    ReportsTest() : folder_(temp_.Path("site/")), files_("", folder_) {
        site_.SetName("Example");
        site_.SetFolder(folder_);
    }

    // A successful file was fetched by this run unless fetchedNow is false.
    void Add(const std::string& address, const std::string& name,
             FileStatus status = FileStatus::Success, bool fetchedNow = true) {
        const int index = AddFile(files_, address, "", 0, "", -1, 0, 0, 0, folder_ + name);
        files_.Get(index)->SetStatus(status);
        // A file counts as new only when it succeeded and fetchedNow is true.
        files_.Get(index)->SetNewFile(status == FileStatus::Success && fetchedNow);
    }

    // Makes the report from a template with this text and returns the report.
    std::string Make(const std::string& text) {
        TReportParser(site_, files_).MakeReport(temp_.Write("template.html", text));
        return Report();
    }
    // The report always lands in the site's "Quillon" folder.
    std::string Report() const { return temp_.Read("site/Quillon/whatsnew.html"); }

    // One history row: the short date and the long time separated by a space, then the action
    // word.
    static std::string Row(TDateTime date, const std::string& action) {
        return "<tr><td>" + ShortDateText(date) + " " + LongTimeText(date) + "</td><td>" + action +
               "</td></tr>\n";
    }

    TempFolder temp_;
    const std::string folder_;
    TDiskFileList files_;
    TSite site_;
};

constexpr std::string_view kHistoryHead = "<tr><th>Date</th><th>Action</th></tr>\n";

// Names match regardless of case. Unknown and empty names are dropped. "errorlist" and "filelist"
// become the page names. An unclosed brace drops the rest of the text.
TEST_F(ReportsTest, PlaceholdersAreReplacedAndUnknownNamesDropped) {
    Add("http://host/", "index.html");
    const struct {
        std::string text, expected;
    } cases[] = {
        {"<p>plain page, no names</p>\n", "<p>plain page, no names</p>\n"},
        {"[{SiteName}] [{ERRORMSG}]", "[Example] [There were no errors]"},
        {"a{nothing}b{}c", "abc"},
        {"<a href=\"{errorlist}\">e</a><a href=\"{filelist}\">f</a>",
         "<a href=\"Errors.html\">e</a><a href=\"Files.html\">f</a>"},
        {"kept{unclosed name", "kept"},
    };
    for (const auto& c : cases) EXPECT_EQ(Make(c.text), c.expected) << c.text;
}

// Failed and CantConnect count as errors, while TooOld, FilteredOut and TooLarge do not.
TEST_F(ReportsTest, ErrorMessageTellsWhetherAnyFileFailed) {
    const struct {
        std::vector<FileStatus> statuses;
        std::string expected;
    } cases[] = {
        {{}, "There were no errors"},
        {{FileStatus::Success, FileStatus::Success}, "There were no errors"},
        {{FileStatus::Success, FileStatus::Failed}, "View error list"},
        {{FileStatus::Success, FileStatus::CantConnect}, "View error list"},
        // Unchanged and left out by the site's rules: no errors.
        {{FileStatus::TooOld, FileStatus::FilteredOut, FileStatus::TooLarge},
         "There were no errors"},
    };
    for (const auto& c : cases) {
        // The list is cleared so each case counts only its own statuses.
        files_.Clear();
        for (std::size_t i = 0; i < c.statuses.size(); ++i)
            Add("http://host/" + std::to_string(i), std::to_string(i) + ".html", c.statuses[i]);
        EXPECT_EQ(Make("{errormsg}"), c.expected) << c.statuses.size() << " entries";
    }
}

// Only the two new successful files are listed. The links go up out of "Quillon" with "../", and
// the folder column shows the full path. The name "sub/a b.html" is shown as is but linked as
// "../sub/a%20b.html".
TEST_F(ReportsTest, WhatsNewTableListsTheFilesThisRunFetchedOnly) {
    Add("http://host/", "index.html");
    Add("http://host/earlier.html", "earlier.html", FileStatus::Success, false);
    Add("http://host/gone.html", "gone.html", FileStatus::Failed);
    Add("http://host/old.html", "old.html", FileStatus::TooOld);
    Add("http://host/ads.js", "ads.js", FileStatus::FilteredOut);
    Add("http://host/sub/a%20b.html", "sub/a b.html");

    EXPECT_EQ(Make("{whatsnewtable}"),
              "<tr><th>File Name</th><th>Folder</th><th>Web address</th></tr>\n"
              "<tr><td><p><a href=\"../index.html\">index.html</a></p></td>"
              "<td><a href=\"../\">" +
                  folder_ +
                  "</a></td>"
                  "<td><a href=\"http://host/\">http://host/</a></td></tr>\n"
                  "<tr><td><p><a href=\"../sub/a%20b.html\">a b.html</a></p></td>"
                  "<td><a href=\"../sub/\">" +
                  folder_ +
                  "sub/</a></td>"
                  "<td><a href=\"http://host/sub/a%20b.html\">http://host/sub/a%20b.html</a>"
                  "</td></tr>\n");
}

// The site name and addresses are written as entities. In the local link, "<", ">", the quote and
// "#" are percent-encoded and "&" becomes "&amp;". The javascript: address gets an empty href and
// appears only as text.
TEST_F(ReportsTest, HostileNamesAndAddressesCannotAddMarkup) {
    site_.SetName("<script>alert(1)</script>");
    Add("http://host/\"><script>alert(2)</script>", "x<b>&\"#1.html");
    Add("javascript:alert(3)", "js.html");

    const std::string report = Make("<title>{sitename}</title><table>{whatsnewtable}</table>");

    EXPECT_EQ(report.find("<script"), std::string::npos) << report;
    EXPECT_EQ(report.find("<b>"), std::string::npos) << report;
    EXPECT_NE(report.find("<title>&lt;script&gt;alert(1)&lt;/script&gt;</title>"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("<a href=\"http://host/&quot;&gt;&lt;script&gt;alert(2)&lt;/"
                          "script&gt;\">http://host/&quot;&gt;&lt;script&gt;"),
              std::string::npos)
        << report;
    // The local name keeps its link working: "#" and the quote are encoded.
    EXPECT_NE(report.find("<a href=\"../x%3Cb%3E&amp;%22%231.html\">x&lt;b&gt;&amp;&quot;#1.html"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("<a href=\"\">javascript:alert(3)</a>"), std::string::npos) << report;
}

// Each new row goes first. The file is written through "StripList.$$$", which must be gone
// afterwards.
TEST_F(ReportsTest, HistoryRowsAreKeptNewestFirstAndShownAsCounted) {
    const TDateTime first = EncodeDateTime(2026, 3, 1, 9, 30, 15);
    const TDateTime second = EncodeDateTime(2026, 3, 8, 18, 5, 0);
    const TDateTime third = EncodeDateTime(2026, 3, 9, 0, 0, 1);
    AddStripHistoryRow(site_, first, saStrip);
    AddStripHistoryRow(site_, second, saContinueUpdate);
    AddStripHistoryRow(site_, third, saUpdate);

    // Two lines a row, the date as decimal days and the action number.
    std::vector<std::string> lines;
    const std::string history = temp_.Read("site/Quillon/StripList.dat");
    // The text is split on '\n', so anything after the last newline would be dropped.
    for (std::size_t pos = 0, end; (end = history.find('\n', pos)) != std::string::npos;
         pos = end + 1)
        lines.push_back(history.substr(pos, end - pos));
    // A line counts as a number only if all of it parses.
    const auto days = [](const std::string& text) {
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
        return value;
    };
    ASSERT_EQ(lines.size(), 6u) << history;
    EXPECT_EQ(days(lines[0]), third);
    EXPECT_EQ(lines[1], "1");
    EXPECT_EQ(days(lines[2]), second);
    EXPECT_EQ(lines[3], "4");
    EXPECT_EQ(days(lines[4]), first);
    EXPECT_EQ(lines[5], "0");
    EXPECT_FALSE(fs::exists(temp_.Path("site/Quillon/StripList.$$$")));

    // One row, plus one for each "Files<N>" in the site folder up to a gap;
    // counted rows the history does not have are not shown.
    const std::string head(kHistoryHead);
    // With no "Files<N>", one row is shown. With Files1 and Files3, the gap at 2 stops the count,
    // so two rows are shown. With Files1 to Files3, four rows are counted but the history holds
    // three, so three are shown.
    EXPECT_EQ(Make("{striptable}"), head + Row(third, "Update"));
    temp_.Write("site/Files1", "");
    temp_.Write("site/Files3", "");
    EXPECT_EQ(Make("{striptable}"), head + Row(third, "Update") + Row(second, "Resume Update"));
    temp_.Write("site/Files2", "");
    EXPECT_EQ(Make("{striptable}"),
              head + Row(third, "Update") + Row(second, "Resume Update") + Row(first, "Download"));
}

// Action numbers 0, 1, 2 and 4 have words, while 3 and any unknown number such as 17 show "None".
TEST_F(ReportsTest, HistoryActionWords) {
    const TDateTime date = EncodeDateTime(2025, 12, 31, 18, 0, 0);  // 46022.75
    const struct {
        std::string number, word;
    } cases[] = {{"0", "Download"}, {"1", "Update"},        {"2", "Resume Download"},
                 {"3", "None"},     {"4", "Resume Update"}, {"17", "None"}};
    for (const auto& c : cases) {
        // Written as another program version may have: a decimal comma, CR LF.
        temp_.Write("site/Quillon/StripList.dat", "46022,75\r\n" + c.number + "\r\n");
        EXPECT_EQ(Make("{striptable}"), std::string(kHistoryHead) + Row(date, c.word)) << c.number;
    }
}

// A missing template raises Exception.
TEST_F(ReportsTest, FailuresRaiseAndLeaveTheEarlierReport) {
    EXPECT_THROW(TReportParser(site_, files_).MakeReport(temp_.Path("missing.html")), Exception);

    Make("earlier");
    // No history at all, and histories that cannot be read.
    EXPECT_THROW(Make("{striptable}"), Exception);
    // A non-numeric date, a non-numeric action, a value out of range and nan each raise
    // EConvertError.
    for (const std::string history :
         {"yesterday\n0\n", "46000.5\nmany\n", "1e300\n0\n", "nan\n1\n"}) {
        temp_.Write("site/Quillon/StripList.dat", history);
        EXPECT_THROW(Make("{striptable}"), EConvertError) << history;
    }
    // None of the failed makes replaced the report written before them.
    EXPECT_EQ(Report(), "earlier");
    // A template that does not show the history does not read it.
    EXPECT_EQ(Make("no history"), "no history");
}

TEST_F(ReportsTest, InstalledTemplateMakesCompletePagesWhoseLinksLeadSomewhere) {
    Add("http://host/", "index.html");
    // index.html is written so that links to it are not broken.
    temp_.Write("site/index.html", "home");
    Add("http://host/missing.png", "missing.png", FileStatus::Failed);
    // The reason phrase contains markup, to check that the error page escapes it.
    files_.Get(1)->SetStatusCode(404);
    files_.Get(1)->SetReasonPhrase("Not <Found>");
    Add("http://host/same.css", "same.css", FileStatus::TooOld);
    const TDateTime when = EncodeDateTime(2026, 1, 2, 3, 4, 5);

    MakeSiteReports(site_, files_, saUpdate, when,
                    std::string(QUILLON_SOURCE_RESOURCES) + "/html/whatsnew.html");

    const std::string report = Report();
    // No brace is left, so every name in the installed template was replaced.
    EXPECT_EQ(report.find_first_of("{}"), std::string::npos) << report;
    EXPECT_NE(report.find("<title>What's new: Example</title>"), std::string::npos);
    EXPECT_NE(report.find("View error list"), std::string::npos);
    EXPECT_NE(report.find("<a href=\"../index.html\">index.html</a>"), std::string::npos);
    // The failed file is not new, so it is absent from the what's-new page.
    EXPECT_EQ(report.find("missing.png"), std::string::npos);
    EXPECT_NE(report.find(std::string(kHistoryHead) + Row(when, "Update") + "\n</table>"),
              std::string::npos)
        << report;

    const std::string errors = temp_.Read("site/Quillon/Errors.html");
    EXPECT_NE(errors.find("http://host/missing.png</a></td><td>Failed (404 Not &lt;Found&gt;)"),
              std::string::npos)
        << errors;
    // An unchanged file is not an error and stays off the error page.
    EXPECT_EQ(errors.find("same.css"), std::string::npos) << errors;
    const std::string list = temp_.Read("site/Quillon/Files.html");
    EXPECT_NE(list.find("<a href=\"../index.html\">index.html</a>"), std::string::npos) << list;
    // Only a file that is there is linked to.
    EXPECT_NE(list.find("<td>missing.png</td>"), std::string::npos) << list;
    EXPECT_NE(list.find("http://host/same.css</a></td><td>Unchanged</td>"), std::string::npos)
        << list;
    for (const char* name : {"whatsnew.html", "Errors.html", "Files.html"}) {
        const std::string file = temp_.Path(std::string("site/Quillon/") + name);
        const std::string page = temp_.Read(std::string("site/Quillon/") + name);
        // All three pages must nest correctly and have no local link that leads nowhere.
        EXPECT_EQ(testing::NestingFault(page), "") << name;
        EXPECT_EQ(testing::BrokenLocalLinks(file, page), std::vector<std::string>{}) << name;
    }
}

// The installed template shows the addresses the run refused as traps or by
// robots.txt, with their reason, and none of the other refused addresses.
TEST_F(ReportsTest, TrapsAndRobotsRefusalsOfTheRunAreShownWithTheirReason) {
    const std::string templateFile = std::string(QUILLON_SOURCE_RESOURCES) + "/html/whatsnew.html";
    TLinkList links;
    // A too-deep refusal alone produces no "Links not followed" section.
    links.Enter("http://host/deep.html", rrTooDeep);
    MakeSiteReports(site_, files_, saStrip, Now(), templateFile, &links);
    EXPECT_EQ(Report().find("Links not followed"), std::string::npos);

    links.Enter("http://host/cal.php?month=200", rrTrap);
    // Markup inside an address must come out escaped.
    links.Enter("http://host/<b>/<b>/<b>/<b>/<b>/", rrTrap);
    links.Enter("http://host/private/a.html", rrRobots);
    MakeSiteReports(site_, files_, saStrip, Now(), templateFile, &links);

    const std::string report = Report();
    EXPECT_NE(report.find("Links not followed"), std::string::npos) << report;
    EXPECT_NE(report.find("http://host/cal.php?month=200</a></td><td>Trap: runaway address "
                          "pattern</td></tr>"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("http://host/private/a.html</a></td><td>Refused by the server's "
                          "robots.txt</td></tr>"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("http://host/&lt;b&gt;/"), std::string::npos);
    EXPECT_EQ(report.find("<b>"), std::string::npos);
    // Refusals other than traps and robots.txt are never shown.
    EXPECT_EQ(report.find("deep.html"), std::string::npos);
}

TEST_F(ReportsTest, ReportIsMadeEvenWhenTheHistoryCannotBeWritten) {
    // A folder at the history's path makes writing the history fail.
    fs::create_directories(temp_.Path("site/Quillon/StripList.dat"));  // in the way
    const std::string templateFile = temp_.Write("template.html", "{sitename}");

    // The EOSError comes after the report is written, and no "StripList.$$$" file is left behind.
    EXPECT_THROW(MakeSiteReports(site_, files_, saStrip, Now(), templateFile), EOSError);

    EXPECT_EQ(Report(), "Example");
    EXPECT_FALSE(fs::exists(temp_.Path("site/Quillon/StripList.$$$")));
}

TEST_F(ReportsTest, DeleteReportRemovesOnlyTheReport) {
    Make("report");
    // The history file must survive DeleteReport.
    temp_.Write("site/Quillon/StripList.dat", "1\n0\n");
    EXPECT_TRUE(DeleteReport(folder_));
    for (const char* name : {"whatsnew.html", "Errors.html", "Files.html"})
        EXPECT_FALSE(fs::exists(temp_.Path(std::string("site/Quillon/") + name))) << name;
    EXPECT_TRUE(fs::exists(temp_.Path("site/Quillon/StripList.dat")));
    // Deleting again still returns true when the pages are already gone.
    EXPECT_TRUE(DeleteReport(folder_));  // already gone
}

}  // namespace
}  // namespace quillon
