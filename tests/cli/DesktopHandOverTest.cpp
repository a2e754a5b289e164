// quillon beside a running desktop program on the same data folder.

#include "cli/DesktopHandOver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramRun.h"
#include "support/InstancePeer.h"

namespace quillon {
namespace {

using test::File;

class DesktopHandOverTest : public test::ProgramRun {
protected:
    void SetUp() override {
        site_.Put("/index.html", File("text/html", "<html><body>one</body></html>"));
        ASSERT_EQ(Run({"add", site_.Url("/index.html"), Copy("docs"), "--name", "Docs"}).ExitCode,
                  0);
    }

    // A program listening as the running desktop program does.
    std::unique_ptr<test::InstancePeer> StartDesktop() {
        auto desktop = std::make_unique<test::InstancePeer>(
            home_.Path("home/run/Brackwater Marlowe"), std::vector<std::string>{});
        EXPECT_TRUE(desktop->Says("listening"));
        return desktop;
    }

    std::string DataFile(const std::string& name) const { return dataHome_ + "/Quillon/" + name; }
};

TEST_F(DesktopHandOverTest, DownloadsUpdatesAndScheduleChecksAreHandedToTheDesktopProgram) {
    const auto desktop = StartDesktop();
    const struct {
        std::vector<std::string> Arguments;
        std::string Said, Received;
    } cases[] = {
        {{"download", "Docs"}, "download Docs", "received 3\n-hidden\n-download\nDocs\n"},
        {{"update", "Docs"}, "update Docs", "received 3\n-hidden\n-download\nDocs\n"},
        {{"schedule"}, "schedule", "received 2\n-hidden\n-schedule\n"},
    };
    std::string expected = "first\nlistening\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Said);
        const test::TRun run = Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out, std::string(kHandedOver) + c.Said + "\n");
        expected += c.Received;
        EXPECT_TRUE(desktop->Says(expected)) << desktop->Out();
    }
    // Nothing was fetched here.
    EXPECT_TRUE(site_.Requested().empty());
}

TEST_F(DesktopHandOverTest, ChangesToTheSiteListAndRunOptionsWaitUntilTheDesktopProgramEnds) {
    const std::string sitesBefore = testing::FileText(DataFile("Sites.dat"));
    {
        const auto desktop = StartDesktop();
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"delete", "Docs", "--yes"},
              {"add", site_.Url("/"), Copy("other")},
              {"set", "ShowInTray", "1"}}) {
            const test::TRun run = Run(arguments);
            EXPECT_EQ(run.ExitCode, 4) << arguments[0];
            EXPECT_EQ(run.Err, std::string("quillon: ") + kDesktopOwnsTheSites + "\n");
        }
        // A run option cannot travel with a hand-over.
        const test::TRun run = Run({"update", "Docs", "--user-agent", "Probe/1"});
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Err, std::string("quillon: ") + kRunOptionsStayHere + "\n");
        EXPECT_EQ(testing::FileText(DataFile("Sites.dat")), sitesBefore);
        EXPECT_EQ(desktop->Out(), "first\nlistening\n");
    }
    EXPECT_EQ(Run({"delete", "Docs", "--yes"}).ExitCode, 0);
}

TEST_F(DesktopHandOverTest, ReadingCommandsRunBesideItAndWriteNothingBack) {
    const std::filesystem::path sites = DataFile("Sites.dat");
    const auto written = std::filesystem::last_write_time(sites);
    const std::string log = testing::FileText(DataFile("Log.log"));
    ASSERT_FALSE(log.empty());
    const auto desktop = StartDesktop();
    const test::TRun list = Run({"list"});
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    EXPECT_NE(list.Out.find("Docs"), std::string::npos) << list.Out;
    EXPECT_EQ(Run({"get", "ShowInTray"}).ExitCode, 0);
    EXPECT_EQ(std::filesystem::last_write_time(sites), written);
    EXPECT_EQ(testing::FileText(DataFile("Log.log")), log);
}

}  // namespace
}  // namespace quillon
