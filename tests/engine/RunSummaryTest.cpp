/*
 * Builds a site with new and changed counts, a file list holding one file per status and a link
 * list with refusal reasons. It then checks what SummarizeRun derives from them: the new, changed
 * and unchanged counts, the failed files, and the refused addresses grouped by reason code.
 */
#include "engine/RunSummary.h"

#include <gtest/gtest.h>

#include "engine/LinkAdmission.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

TEST(RunSummary, CountsTheRunsFilesAndItsRefusalsByReason) {
    testing::TempFolder temp;
    TSite site;
    site.SetFolder(temp.Path("site/"));
    site.SetNewFiles(1);
    site.SetNewPages(2);
    site.SetChangedFiles(-1);  // not counted yet
    site.SetChangedPages(3);
    TDiskFileList files("", site.Folder());
    const struct {
        const char* name;
        FileStatus status;
    } entries[] = {{"a.html", FileStatus::Success},    {"b.html", FileStatus::TooOld},
                   {"c.png", FileStatus::TooOld},      {"d.html", FileStatus::Failed},
                   {"e.zip", FileStatus::TooLarge},    {"f.html", FileStatus::CantConnect},
                   {"g.html", FileStatus::FilteredOut}};
    for (const auto& entry : entries) {
        const int index = AddFile(files, std::string("http://host/") + entry.name, "", 0, "", -1, 0,
                                  0, 0, site.Folder() + entry.name);
        files.Get(index)->SetStatus(entry.status);
    }
    TLinkList links;
    links.Enter("http://host/private/1", rrRobots);
    links.Enter("http://host/private/2", rrRobots | rrTooDeep);
    links.Enter("http://host/b.html", rrTooOld);         // unchanged, no refusal
    links.Enter("http://host/a.html", rrAlreadyListed);  // no refusal
    links.Enter("http://host/e.zip", rrTooLarge);

    const TRunSummary summary = SummarizeRun(site, files, links);

    // New adds the site's new files and new pages: 1 + 2 = 3.
    EXPECT_EQ(summary.New, 3);
    // Changed is the pages' 3 alone: the files' -1 is left out, not subtracted, since subtracting
    // it would give 2.
    EXPECT_EQ(summary.Changed, 3);
    // Both TooOld entries count as unchanged, the page b.html and the image c.png alike.
    EXPECT_EQ(summary.Unchanged, 2);
    // Of the seven statuses only Failed and CantConnect land here, in file-list order (d.html,
    // then f.html); TooLarge and FilteredOut do not.
    ASSERT_EQ(summary.Failed.size(), 2u);
    EXPECT_EQ(summary.Failed[0].Address, "http://host/d.html");
    EXPECT_EQ(summary.Failed[1].Status, FileStatus::CantConnect);
    ASSERT_EQ(summary.Refused.size(), 3u);
    EXPECT_EQ(summary.Refused[0].Code, "Td");
    EXPECT_EQ(summary.Refused[0].Addresses, 1);
    EXPECT_EQ(summary.Refused[1].Code, "Tl");
    EXPECT_EQ(summary.Refused[2].Code, "Ro");
    EXPECT_EQ(summary.Refused[2].Addresses, 2);
    EXPECT_EQ(summary.Refused[2].Text, kRobotsReasonText);
    // The sum of the groups, 1 + 1 + 2: private/2 carries two reasons and is counted under both Td
    // and Ro.
    EXPECT_EQ(summary.RefusedAddresses(), 4);
    EXPECT_EQ(FileStatusSummaryText(FileStatus::TooOld), "Unchanged");
}

}  // namespace
}  // namespace quillon
