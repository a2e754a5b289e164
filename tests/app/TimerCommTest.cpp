/*
 * Checks that TTimerComm writes and deletes a desktop autostart entry under the folder named by
 * XDG_CONFIG_HOME, which the fixture points into a temporary folder for each test. The entry path
 * comes from that variable. Registering writes an entry whose Exec line starts the given program
 * with -hidden, and removing deletes that file. Failures raise fixed error texts.
 * RunAtStartupWanted turns the tray and schedule settings into a flag, and KeepRunAtStartup writes
 * or removes the entry to match it.
 */
#include "app/TimerComm.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace quillon {
namespace {

class TimerCommTest : public ::testing::Test {
protected:
    testing::TempFolder home_;
    // Members initialise in declaration order, and this one reads home_.Path, so it must stay
    // below home_. While the fixture lives, XDG_CONFIG_HOME names the temporary config folder.
    testing::ScopedEnv config_{"XDG_CONFIG_HOME", home_.Path("config")};
    // The one path where every test expects the entry to appear or vanish.
    const std::string entry_ = home_.Path("config/autostart/marlowe.desktop");
};

TEST_F(TimerCommTest, TheEntryStartsTheProgramHiddenAndIsRemovedAgain) {
    const TTimerComm timer("/opt/marlowe/bin/marlowe");
    EXPECT_EQ(TTimerComm::EntryPath(), entry_);
    timer.RegisterRunAtStartup();
    const std::string text = home_.Read("config/autostart/marlowe.desktop");
    // rfind with position 0 returns 0 only when the text starts with the header, so this checks
    // the header is the very first line.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"/opt/marlowe/bin/marlowe\" -hidden\n"), std::string::npos)
        << text;
    // A second registration must leave one entry, which the single removal below then deletes
    // completely.
    timer.RegisterRunAtStartup();  // again: still one entry
    timer.RemoveRunAtStartup();
    EXPECT_FALSE(std::filesystem::exists(entry_));
    // Removing when no entry exists must return without raising.
    timer.RemoveRunAtStartup();  // nothing to remove is no error
}

TEST_F(TimerCommTest, AnOddProgramPathIsQuotedForTheExecKey) {
    TTimerComm(R"(/a b/$x"y`z\w/100%/marlowe)").RegisterRunAtStartup();
    // The expected Exec value shows the quoting rule: the whole path sits in double quotes, so the
    // space stays as it is. Each of $, " and ` gets two backslashes in front, a backslash becomes
    // four, and % is doubled.
    EXPECT_NE(home_.Read("config/autostart/marlowe.desktop")
                  .find(R"(Exec="/a b/\\$x\\"y\\`z\\\\w/100%%/marlowe" -hidden)"),
              std::string::npos);
}

TEST_F(TimerCommTest, FailuresRaiseTheirTexts) {
    // A path that no Exec key can hold.
    testing::ExpectError([] { TTimerComm("/bin/mar\nlowe").RegisterRunAtStartup(); },
                         kRunAtStartupInstallError);
    // A refused registration must leave no partial entry behind.
    EXPECT_FALSE(std::filesystem::exists(entry_));
    // The autostart folder cannot be made where a file is.
    home_.Write("config/autostart", "a file");
    testing::ExpectError([] { TTimerComm("/bin/marlowe").RegisterRunAtStartup(); },
                         kRunAtStartupInstallError);
    // The blocking file is cleared so that the next case can create the folders it needs.
    std::filesystem::remove(home_.Path("config/autostart"));
    // An entry that is a folder with contents cannot be removed.
    home_.Write("config/autostart/marlowe.desktop/keep", "x");
    testing::ExpectError([] { TTimerComm("/bin/marlowe").RemoveRunAtStartup(); },
                         kRunAtStartupRemoveError);
}

TEST_F(TimerCommTest, TheEntryIsKeptWhileTheTrayIconOrAPendingScheduleNeedsIt) {
    // Each row gives the tray flag, the automatic schedule flag and the next scheduled time, with
    // the expected verdict. A zero Next with the schedule on does not keep the entry, and a
    // pending Next without the schedule flag does not either.
    struct {
        bool ShowInTray, SchStartAutomatic;
        TDateTime Next;
        bool Wanted;
    } const cases[] = {
        {false, true, 0, false},        {true, false, 0, true},      {false, true, 46000.5, true},
        {false, false, 46000.5, false}, {true, true, 46000.5, true},
    };
    const TTimerComm timer("/bin/marlowe");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ShowInTray << c.SchStartAutomatic << c.Next);
        const bool wanted = RunAtStartupWanted(c.ShowInTray, c.SchStartAutomatic, c.Next);
        EXPECT_EQ(wanted, c.Wanted);
        // All rows share one entry file and run in order, so each row also checks switching from
        // the state the previous row left.
        timer.KeepRunAtStartup(wanted);
        EXPECT_EQ(std::filesystem::exists(entry_), c.Wanted);
    }
}

}  // namespace
}  // namespace quillon
