// A download killed in the middle, repaired from what it left on disk, then
// continued to the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

#include "engine/DLEngine.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "postprocess/ReProcess.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

TEST(RepairRun, AKilledDownloadIsRepairedAndContinuedToTheEnd) {
    test::EnsureApplication();
    testing::TempFolder folders;
    // The globals are pointed at folders under the temporary folder and at the source resources.
    StartGlobals({folders.Path("data"), folders.Path("docs"), folders.Path("program"),
                  folders.Path("data/html"), std::string(QUILLON_SOURCE_RESOURCES)});
    // Two fetches run at a time.
    Settings().Paralel = 2;
    test::TTestSite server;
    // late.png is linked only from late.html, so no run can learn of it before late.html arrives.
    server.Put("/index.html", test::File("text/html",
                                         "<a href=\"a.html\">a</a><a href=\"late.html\">late</a>"
                                         "<img src=\"pic.png\">"));
    server.Put("/a.html", test::File("text/html", "<a href=\"index.html\">home</a>"));
    server.Put("/late.html", test::File("text/html", "<img src=\"late.png\">"));
    server.Put("/pic.png", test::File("image/png", "PNG pic"));
    server.Put("/late.png", test::File("image/png", "PNG late"));
    TSite site;
    site.SetName("Repaired");
    site.SetFolder(folders.Path("site") + "/");
    site.SetFirstStartAddress(server.Url("/index.html"));
    const std::string folder = site.Folder();

    // The run dies while late.html is on its way: no end steps, only the
    // file list saved at the start of the run.
    server.Hold("/late.html");
    {
        auto engine = std::make_unique<TDLEngine>();
        engine->AddSite(site, saStrip, false, true);
        // Everything but the held page has arrived.
        ASSERT_TRUE(test::RunLoopUntil([&] {
            const std::string recovered = testing::FileText(folder + "Quillon/Recover.log");
            return recovered.find("pic.png\n") != std::string::npos &&
                   recovered.find("a.html\n") != std::string::npos;
        }));
        // Destroying the engine ends the run without its end steps.
        engine.reset();
    }
    server.Release("/late.html");
    // Both files must exist for Repair to have something to work from.
    ASSERT_TRUE(fs::exists(folder + "Quillon/FileList.dat"));
    ASSERT_TRUE(fs::exists(folder + "Quillon/Recover.log"));

    TReProcess repair;
    repair.Run(site, CommandInfo(TReProcessCommand::Repair).Steps);
    EXPECT_EQ(repair.State(), 0);
    for (const char* name : {"index.html", "a.html", "pic.png"}) {
        EXPECT_TRUE(fs::exists(folder + name)) << name;
        EXPECT_FALSE(fs::exists(folder + name + ".temp")) << name;
    }

    TDLEngine engine;
    bool done = false;
    // The continued run must finish as esCompleteWorking.
    engine.OnSiteDone = [&](TClientData& job) {
        EXPECT_EQ(job.EndStatus, esCompleteWorking);
        done = true;
    };
    // saContinueStrip resumes from the repaired list. It still has to fetch late.html, and only
    // then late.png.
    engine.AddSite(site, saContinueStrip, false, true);
    ASSERT_TRUE(test::RunLoopUntil([&] { return done; }, 20000));
    for (const char* name : {"index.html", "a.html", "late.html", "pic.png", "late.png"})
        EXPECT_TRUE(fs::exists(folder + name)) << name;
    const std::string index = testing::FileText(folder + "index.html");
    for (const char* link : {"href=\"a.html\"", "href=\"late.html\"", "src=\"pic.png\""})
        EXPECT_NE(index.find(link), std::string::npos) << link << "\n" << index;
    // No ".temp" file may be left anywhere in the site folder.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".temp") << entry.path();
}

}  // namespace
}  // namespace quillon
