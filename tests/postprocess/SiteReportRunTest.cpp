// A whole download with the reports hooked into the engine: every finished run
// leaves its report, with the traps it stopped at, and its history row.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/DLEngine.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "postprocess/Reports.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

TEST(SiteReportRun, EveryFinishedRunLeavesItsReportAndHistoryRow) {
    test::EnsureApplication();
    testing::TempFolder folders;
    StartGlobals({folders.Path("data"), folders.Path("docs"), folders.Path("program"),
                  folders.Path("data/html"), std::string(QUILLON_SOURCE_RESOURCES)});
    test::TTestSite server;
    server.Put("/index.html", test::File("text/html",
                                         "<a href=\"a<b>.html\">a</a><a href=\"gone.html\">x</a>"
                                         "<a href=\"x/x/x/x/x/trap.html\">t</a>"));
    server.Put("/a<b>.html", test::File("text/html", "<p>a</p>"));
    TSite site;
    site.SetName("Reports <site>");
    site.SetFolder(folders.Path("site") + "/");
    site.SetFirstStartAddress(server.Url("/index.html"));

    TDLEngine engine;
    engine.OnMakeReports = [](TClientData& job) { MakeSiteReports(job); };
    int runs = 0;
    engine.OnSiteDone = [&](TClientData&) { ++runs; };
    for (SiteAction action : {saStrip, saUpdate}) {
        const int before = runs;
        engine.AddSite(site, action, false, true);
        ASSERT_TRUE(test::RunLoopUntil([&] { return runs > before; }, 20000));
        // The download's trap, with its reason (the update finds the page unchanged).
        if (action == saStrip) {
            const std::string report = folders.Read("site/Quillon/whatsnew.html");
            EXPECT_NE(report.find("/x/x/x/x/x/trap.html</a></td><td>Trap: runaway address pattern"),
                      std::string::npos)
                << report;
        }
    }

    const std::string report = folders.Read("site/Quillon/whatsnew.html");
    EXPECT_NE(report.find("Reports &lt;site&gt;"), std::string::npos) << report;
    EXPECT_EQ(report.find("Reports <site>"), std::string::npos);
    EXPECT_EQ(report.find("a<b>"), std::string::npos);
    // Two lines a run (date, action), newest first: the update, then the download.
    std::istringstream history(folders.Read("site/Quillon/StripList.dat"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(history, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], std::to_string(static_cast<int>(saUpdate)));
    EXPECT_EQ(lines[3], std::to_string(static_cast<int>(saStrip)));
}

}  // namespace
}  // namespace quillon
