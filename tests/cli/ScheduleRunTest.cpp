// The built program's update schedules: set from the command line, kept in
// the data files and started by "quillon schedule".

#include <gtest/gtest.h>

#include <QDate>

#include <string>
#include <vector>

#include "cli/ProgramRun.h"

namespace quillon {
namespace {

using test::File;
using test::TRun;

using ScheduleRunTest = test::ProgramRun;

std::string DayFromToday(int days) {
    return QDate::currentDate().addDays(days).toString("yyyy-MM-dd").toStdString();
}

// The line of list's tab-separated output that names the site.
std::string ListLine(const TRun& list, const std::string& name) {
    const std::size_t start = list.Out.find(name + "\t");
    if (start == std::string::npos) return {};
    return list.Out.substr(start, list.Out.find('\n', start) - start);
}

TEST_F(ScheduleRunTest, ADailySiteWhoseTimeHasPassedStartsOnceADay) {
    site_.Put("/index.html", File("text/html", "<a href=\"two.html\">two</a>"));
    site_.Put("/two.html", File("text/html", "two"));

    const TRun add = Run(
        {"add", site_.Url("/index.html"), Copy(), "--name", "Daily", "--schedule", "daily 00:00"});
    ASSERT_EQ(add.ExitCode, 0) << add.Out << add.Err;
    EXPECT_TRUE(site_.Requested().empty());
    // Never started: today's time, which has passed, is due.
    EXPECT_NE(ListLine(Run({"list"}), "Daily").find("\tdaily 00:00\t" + DayFromToday(0) + " 00:00"),
              std::string::npos)
        << Run({"list"}).Out;

    const TRun first = Run({"schedule"});
    EXPECT_EQ(first.ExitCode, 0) << first.Out << first.Err;
    EXPECT_EQ(Saved("two.html"), "two");
    const std::size_t requests = site_.Requested().size();
    EXPECT_GE(requests, 2u);

    // The start is stored: the next one is tomorrow's.
    const TRun second = Run({"schedule"});
    EXPECT_EQ(second.ExitCode, 0) << second.Err;
    EXPECT_EQ(second.Out, "No site is due.\n");
    EXPECT_EQ(site_.Requested().size(), requests);
    EXPECT_NE(ListLine(Run({"list"}), "Daily").find("\t" + DayFromToday(1) + " 00:00"),
              std::string::npos)
        << Run({"list"}).Out;

    // Counted from today's start.
    const TRun edit = Run({"edit", "daily", "--schedule", "every 2 days 00:00"});
    EXPECT_EQ(edit.ExitCode, 0) << edit.Err;
    EXPECT_EQ(edit.Out, "Daily: every 2 days 00:00; next due " + DayFromToday(2) + " 00:00\n");

    // A group's schedule, kept between runs.
    const TRun group = Run({"edit", "Daily", "--group", "Night", "--schedule", "on sun 03:00"});
    EXPECT_EQ(group.ExitCode, 0) << group.Err;
    EXPECT_NE(ListLine(Run({"list"}), "Daily").find("\ton sun 03:00, group Night\t"),
              std::string::npos)
        << Run({"list"}).Out;

    const TRun refused = Run({"edit", "Daily", "--schedule", "daily 25:00"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Err.find("\"25:00\" is not a time of day"), std::string::npos) << refused.Err;
    const TRun own = Run({"edit", "Daily", "--schedule", "daily 01:00"});
    EXPECT_EQ(own.ExitCode, 2);
    EXPECT_NE(own.Err.find("update group \"Night\""), std::string::npos) << own.Err;
    EXPECT_EQ(Run({"edit", "Nobody", "--schedule", "off"}).ExitCode, 4);
}

}  // namespace
}  // namespace quillon
