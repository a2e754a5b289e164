// The main window over a started controller: its actions follow the
// selection, the tree's refusals reach the user, closing without a tray ends
// the program and with one hides it, the command line (also a second
// start's) sets the window's course, the end of a scheduled run powers off,
// the run-at-startup entry follows each schedule check, and a site added
// through the window downloads from a local server, shows its files and
// history, pauses, resumes and updates.

#include "ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/OneInstance.h"
#include "app/PowerOff.h"
#include "app/SiteController.h"
#include "app/TimerComm.h"
#include "app/TreeRules.h"
#include "engine/TestSite.h"
#include "foundation/Commands.h"
#include "foundation/DateTime.h"
#include "foundation/Globals.h"
#include "sitemodel/Site.h"
#include "support/EventLoop.h"
#include "support/TestSupport.h"
#include "ui/CategoryBox.h"
#include "ui/MainWindowUi.h"
#include "ui/PanelBack.h"
#include "ui/SiteTreeModel.h"
#include "ui/SiteWizardForm.h"
#include "ui/StatusWindow.h"
#include "ui/UltimateGrid.h"

namespace quillon {
namespace {

constexpr int kWaitMs = 30000;

// Answers every question Yes and keeps what it was shown.
class RecordingUi : public TMainWindowUi {
public:
    bool Ask(const std::string& question) override {
        shown.push_back(question);
        return true;
    }
    TAnswer AskYesNoCancel(const std::string& question) override {
        shown.push_back(question);
        return TAnswer::Yes;
    }
    void ShowError(const std::string& text) override { shown.push_back(text); }
    void ShowWarning(const std::string& text) override { shown.push_back(text); }
    void ShowInformation(const std::string& text) override { shown.push_back(text); }
    void StatusMessage(const std::string& text) override {
        statuses.push_back(text);
        TMainWindowUi::StatusMessage(text);
    }
    void ErrorListMessage(const std::string& text) override {
        errorList.push_back(text);
        TMainWindowUi::ErrorListMessage(text);
    }

    std::vector<std::string> shown;
    std::vector<std::string> statuses;
    std::vector<std::string> errorList;
};

class FakePowerOff : public TPowerOff {
public:
    std::string PowerOff() override {
        ++calls;
        return {};
    }
    int calls = 0;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run-at-startup entry goes to the test's own configuration folder.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder_.Path("config")));
        StartGlobals({folder_.Path("data/"), folder_.Path("docs/"), folder_.Path("program/"),
                      folder_.Path("data/html/"), folder_.Path("resources/")});
        Settings().Usebrowser = false;
        Settings().ShowInTray = true;
        Settings().NewsFeedURL.clear();  // no fetch from the internet
        Settings().NewsFeedURL2.clear();
        status_ = std::make_unique<TV2Status>(folder_.Path("data/"));
        controller_ = std::make_unique<TSiteController>(ui_, status_.get());
        controller_->Start();
        MakeWindow(false);
    }
    void TearDown() override {
        window_.reset();
        controller_->Shutdown();
        controller_.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    void MakeWindow(bool trayAvailable, const std::vector<std::string>& arguments = {}) {
        // Destroys the previous window before building the next, so two windows never exist at
        // once over the same controller and status window.
        window_.reset();
        window_ =
            std::make_unique<TMainWindow>(*controller_, ui_, *status_, powerOff_, trayAvailable);
        // The wizard takes what it proposes and answers its own questions Yes.
        window_->RunDialog = [this](QDialog& dialog) {
            if (auto* wizard = dynamic_cast<TSiteWizardForm*>(&dialog)) {
                wizard->SetPrompt([this](QWidget*, const QString& text, TPromptKind) {
                    ui_.shown.push_back(text.toStdString());
                    return true;
                });
                // The drop-down is chosen by a category path, which is why the tests pass a node's
                // Path() rather than its name.
                if (!chooseCategory_.empty())
                    wizard->findChild<TCategoryBox*>()->Select(chooseCategory_);
                // Typed again, the address proposes the site's name and folder.
                for (auto* edit : wizard->findChildren<QLineEdit*>()) {
                    // Each address box is read, cleared and then typed key by key with keyClicks,
                    // so the wizard sees typed input rather than a programmatic setText.
                    if (!edit->text().startsWith(QStringLiteral("http://"))) continue;
                    const QString address = edit->text();
                    edit->clear();
                    QTest::keyClicks(edit, address);
                }
            }
            dialog.accept();
            return dialog.result();
        };
        // Each window made here goes through HandleCommandLine and then SetRunning, so even a
        // plain start gets the empty-argument handling.
        window_->HandleCommandLine(arguments);
        window_->SetRunning();
    }

    // Looks only at the direct children of the tree's first root node and throws on a missing
    // name, so a misspelt category fails the test with its name instead of yielding a null node.
    TTreeNode& Category(const std::string& name) {
        TTreeNode& root = *controller_->Sites().SiteTree().First();
        for (int i = 0; i < root.Count(); ++i) {
            if (root.Child(i).Name() == name) return root.Child(i);
        }
        throw std::runtime_error("no category " + name);
    }
    // Idle only says the engine has no jobs; the waits below pair it with IsActive to know that
    // the site itself has finished.
    bool Idle() { return controller_->Engine().JobCount() == 0; }

    testing::TempFolder folder_;
    // The category the wizard's drop-down is set to; empty: left as it opens.
    std::string chooseCategory_;
    RecordingUi ui_;
    FakePowerOff powerOff_;
    std::unique_ptr<TV2Status> status_;
    std::unique_ptr<TSiteController> controller_;
    std::unique_ptr<TMainWindow> window_;
};

TEST_F(MainWindowTest, ActionsFollowTheSelection) {
    const TMainActions& actions = window_->Actions();
    TTreeNode& root = *controller_->Sites().SiteTree().First();
    // With the root selected, Delete stays enabled even though the deletion is refused further
    // down with a message; Go and Preferences are off.
    window_->SelectNode(&root);
    EXPECT_EQ(window_->CurrentNode(), &root);
    EXPECT_FALSE(actions.Go->isEnabled());
    EXPECT_TRUE(actions.Delete->isEnabled());
    EXPECT_FALSE(actions.Preferences->isEnabled());

    TTreeNode& kids = Category("Kids");
    window_->SelectNode(&kids);
    EXPECT_TRUE(actions.Go->isEnabled());

    // New category under the current node; deleting the root is refused.
    window_->NewCategory("Games");
    ASSERT_EQ(window_->CurrentNode()->Name(), "Games");
    EXPECT_EQ(window_->CurrentNode()->Parent(), &kids);
    window_->DeleteNode(&root);
    window_->DeleteNode(&kids);
    EXPECT_EQ(ui_.shown,
              (std::vector<std::string>{"You cannot delete the root node",
                                        "You cannot delete a category unless it is empty."}));

    // A category dragged onto its own child.
    EXPECT_FALSE(window_->SiteModel().DropNode(kids, window_->CurrentNode()));
    EXPECT_EQ(ui_.shown.back(), std::string(kChildOfItself));
}

TEST_F(MainWindowTest, ClosingWithoutATrayEndsTheProgram) {
    ASSERT_EQ(window_->Tray(), nullptr);  // the offscreen platform has no tray
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->close());
    // The layout went to "Globals.dat" with a tree width of at least 50.
    const std::string globals = folder_.Read("data/Globals.dat");
    EXPECT_NE(globals.find("[AppData]"), std::string::npos);
    EXPECT_NE(globals.find("SiteTreeWidth="), std::string::npos);
}

TEST_F(MainWindowTest, ClosingWithATrayHidesTheWindowAndTheStatusWindowComesBack) {
    // Built with trayAvailable true, so a tray exists here even though the offscreen platform
    // offers none.
    MakeWindow(true);
    ASSERT_NE(window_->Tray(), nullptr);
    window_->Actions().StatusWindow->trigger();
    ASSERT_TRUE(status_->isVisible());

    // close returns false: the window hides instead of closing, and the status window hides with
    // it, while its action stays checked; ShowWindow uses that check to bring the status window
    // back.
    EXPECT_FALSE(window_->close());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(status_->isVisible());
    EXPECT_TRUE(window_->Actions().StatusWindow->isChecked());

    window_->ShowWindow();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(status_->isVisible());

    window_->ExitRequested = true;  // the tray's "Exit Marlowe"
    // With ExitRequested set, the close goes through even though a tray is present.
    EXPECT_TRUE(window_->close());
}

TEST_F(MainWindowTest, TheCommandLineSetsTheWindowsCourse) {
    // The handler counts only testping commands and is removed at the end, so later tests do not
    // see it.
    int commands = 0;
    const int handler = CommandManager().AddHandler(
        [&](TCommandManager&, TCommand& command, std::string&, bool& handled) {
            if (command.Name() != "testping") return;
            handled = true;
            ++commands;
        },
        this);
    struct Case {
        std::vector<std::string> arguments;
        bool visible, scheduled, closing, exiting;
        int commands;
        std::vector<std::string> statuses;
    };
    const std::string noName = "Error: \"-download\" needs a site or group name";
    // Each row gives the arguments, then the expected visibility, scheduled, closing and exiting
    // flags, the number of testping runs and the statuses. Options match without regard to case
    // ("-HIDDEN", "-Schedule"), and -schedule acts as an option only after the first argument:
    // {"-schedule"} alone leaves scheduled false, while {"-hidden", "-schedule"} and {"",
    // "-Schedule", "-close"} set it.
    const Case cases[] = {
        {{"-hidden", "-schedule"}, false, true, false, false, 0, {}},
        {{"-HIDDEN"}, false, false, false, false, 0, {}},
        {{"-schedule"}, true, false, false, false, 0, {}},  // the start mode, not an option
        {{}, true, false, false, false, 0, {}},
        {{"", "-Schedule", "-close"}, true, true, true, false, 0, {}},
        {{"", "-forceclose"}, true, false, false, true, 0, {}},
        {{"-hidden", "-command", "app://testping", "-command", "app://testping"},
         false,
         false,
         false,
         false,
         2,
         {}},
        {{"", "-download", "Nothing here", "-close", "-download"},
         true,
         false,
         true,
         false,
         0,
         {"Unable to find site or group: Nothing here", noName}},
        {{"", "-command"},
         true,
         false,
         false,
         false,
         0,
         {"Error: \"-command\" needs the command to run"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // Hides the window and clears every flag first, so each case starts from the same state
        // and the expectations read only what that case set.
        window_->hide();
        window_->ScheduledStart = window_->ExitRequested = false;
        controller_->AutomaticMode = controller_->ScheduledRun = false;
        controller_->CloseRequested = false;
        ui_.statuses.clear();
        commands = 0;

        window_->HandleCommandLine(c.arguments);
        EXPECT_EQ(window_->isVisible(), c.visible);
        EXPECT_EQ(window_->ScheduledStart, c.scheduled);
        // One expected value covers all three flags, because a scheduled start sets the window's
        // flag and both of the controller's.
        EXPECT_EQ(controller_->AutomaticMode, c.scheduled);
        EXPECT_EQ(controller_->ScheduledRun, c.scheduled);
        EXPECT_EQ(controller_->CloseRequested, c.closing);
        EXPECT_EQ(window_->ExitRequested, c.exiting);
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(ui_.statuses, c.statuses);
    }
    controller_->CloseRequested = false;
    CommandManager().RemoveHandler(handler);
}

TEST_F(MainWindowTest, AHiddenStartServesTheWindowsCommandsWithoutShowingIt) {
    // The addsite command runs during a hidden start without showing the window; the address is
    // only stored, and nothing is fetched from it here.
    MakeWindow(false, {"-hidden", "-command", "app://addsite?url=http://127.0.0.1:9/"});
    EXPECT_FALSE(window_->isVisible());
    ASSERT_EQ(controller_->Sites().Count(), 1) << ::testing::PrintToString(ui_.statuses);
    EXPECT_EQ(controller_->Sites().Item(0).StartURLs().Item(0).Url(), "http://127.0.0.1:9/");
}

TEST_F(MainWindowTest, OptionsReachTheEngine) {
    Settings().TimeOut = 42;
    Settings().Paralel = 3;
    Settings().UseProxy = true;
    Settings().ProxyName = "proxy.test";
    Settings().ProxyPort = "3128";
    // The settings are changed before the Options action runs, and the downloader only picks them
    // up through that action: it then has three connections, each carrying the timeout and the
    // proxy.
    window_->Actions().Options->trigger();
    TDownloader& pool = controller_->Engine().Downloader();
    ASSERT_EQ(pool.ThreadCount(), 3);
    for (const auto& connection : pool.Connections) {
        EXPECT_EQ(connection->Http.Connection.TimeOutSeconds, 42);
        EXPECT_EQ(connection->Http.Connection.ProxyHost, "proxy.test");
        EXPECT_EQ(connection->Http.Connection.ProxyPort, "3128");
    }
}

TEST_F(MainWindowTest, ASecondStartsArgumentsReachTheWindowAndShowIt) {
    TOneInstance instance(folder_.Path("instance"));
    window_->ListenTo(instance);
    // Minimised and then hidden, so the second start is shown to undo both states.
    window_->showMinimized();
    window_->hide();
    ASSERT_TRUE(instance.OnInstanceStarted);
    // A second start always shows the window, even with -hidden, while -forceclose still sets
    // ExitRequested.
    instance.OnInstanceStarted({"-hidden", "-forceclose"});
    EXPECT_TRUE(window_->isVisible());  // shown in every case
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_TRUE(window_->ExitRequested);

    // Destroying the window clears the instance's callback, so a later start calls nothing on the
    // destroyed window.
    window_.reset();
    EXPECT_FALSE(instance.OnInstanceStarted);  // nothing left pointing at the window
}

TEST_F(MainWindowTest, TheEndOfAScheduledRunPowersOff) {
    controller_->ShutdownRequested = true;
    // The power-off runs later from the event loop and only once; the request flag is cleared so
    // it is not repeated.
    window_->HandleCommandLine({});
    ASSERT_TRUE(test::RunLoopUntil([&] { return powerOff_.calls > 0; }, kWaitMs));
    EXPECT_EQ(powerOff_.calls, 1);
    EXPECT_FALSE(controller_->ShutdownRequested);
    EXPECT_NE(std::find(ui_.statuses.begin(), ui_.statuses.end(), "Shutting down windows"),
              ui_.statuses.end());
}

TEST_F(MainWindowTest, EachScheduleCheckKeepsTheRunAtStartupEntry) {
    const QString entry = QString::fromStdString(TTimerComm::EntryPath());
    // Asserted first, so the steps below never touch a startup entry outside the test's folder.
    ASSERT_TRUE(entry.startsWith(QString::fromStdString(folder_.Root()))) << entry.toStdString();
    // The tray icon is on: the window wrote the entry when it was made.
    EXPECT_TRUE(QFileInfo::exists(entry));

    // No tray icon and nothing scheduled: the check removes it.
    Settings().ShowInTray = false;
    // With no tray icon and no site due, the check removes the entry even though automatic
    // scheduled starts are on.
    Settings().SchStartAutomatic = true;
    controller_->StartScheduledSites(true);
    EXPECT_FALSE(QFileInfo::exists(entry));

    // A download due tomorrow: the check writes it again, to start hidden.
    TSite& site = controller_->Sites().NewSite();
    site.NextDownloadTime = Now() + 1.0;
    controller_->StartScheduledSites(true);
    ASSERT_TRUE(QFileInfo::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The rewritten entry starts the program with -hidden.
    EXPECT_TRUE(file.readAll().contains(" -hidden\n"));

    // A failure goes to the status window's error list.
    site.NextDownloadTime = 0;
    QFile::remove(entry);
    // A folder at the entry's path makes the removal fail, since no site is due again and the
    // check tries to remove the entry; the error goes only to the status window's error list.
    ASSERT_TRUE(QDir().mkpath(entry));  // a folder where the file should be
    controller_->StartScheduledSites(true);
    EXPECT_EQ(ui_.errorList,
              std::vector<std::string>{"Error setting timer: Error removing application startup "
                                       "registry entry"});
    QDir(entry).removeRecursively();
}

TEST_F(MainWindowTest, TreeKeysPressTheirActions) {
    window_->SelectNode(&Category("Kids"));
    QAction* back = window_->Actions().Back;
    QSignalSpy backs(back, &QAction::triggered);
    QSignalSpy properties(window_->Actions().Preferences, &QAction::triggered);
    QTreeView& tree = window_->SiteView();
    // Ctrl+B triggers Back only while the action is enabled, so the count stays at 1 after
    // disabling it.
    back->setEnabled(true);  // as after the panel moved on
    QTest::keyClick(&tree, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(backs.count(), 1);
    back->setEnabled(false);
    QTest::keyClick(&tree, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(backs.count(), 1);
    // Properties is for sites only: Alt+Enter on a category does nothing.
    QTest::keyClick(&tree, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(properties.count(), 0);
    // The keys leave the selection on Kids.
    EXPECT_EQ(window_->CurrentNode(), &Category("Kids"));
}

TEST_F(MainWindowTest, AddedSiteDownloadsPausesResumesAndUpdates) {
    test::TTestSite site;
    // The site's index links both pages; b.html is held, so the download stalls on it and stays
    // active until the file is released.
    site.Put("/", test::File("text/html", "<a href=\"a.html\">a</a> <a href=\"b.html\">b</a>"));
    site.Put("/a.html", test::File("text/html", "<p>a</p>"));
    site.Put("/b.html", test::File("text/html", "<p>b</p>"));
    site.Hold("/b.html");

    window_->AddSite(&Category("Computers"), site.Url("/"), nullptr, nkCustom);
    ASSERT_EQ(controller_->Sites().Count(), 1) << ::testing::PrintToString(ui_.shown);
    TSite& added = controller_->Sites().Item(0);
    EXPECT_EQ(window_->CurrentSite(), &added);
    EXPECT_EQ(window_->CurrentNode()->Parent(), &Category("Computers"));
    // The new site started at once (its schedule says "now") and stops at the held file.
    ASSERT_TRUE(test::RunLoopUntil([&] { return controller_->IsActive(added); }, kWaitMs));
    EXPECT_TRUE(window_->Actions().Pause->isEnabled());
    EXPECT_FALSE(window_->Actions().Preferences->isEnabled());

    // Pause: the site waits in the paused list and offers a resume.
    controller_->PauseAll();
    // Pausing happens while b.html is still held; releasing it then lets the job stop, and the
    // site is placed on the paused list.
    site.Release("/b.html");
    ASSERT_TRUE(
        test::RunLoopUntil([&] { return Idle() && !controller_->IsActive(added); }, kWaitMs));
    EXPECT_EQ(controller_->PausedList().Ids().size(), 1u);
    // SetButtons is called explicitly so the actions reflect the paused state before they are
    // checked.
    window_->SetButtons();
    EXPECT_TRUE(window_->Actions().ActionContinue->isChecked());
    EXPECT_EQ(window_->Actions().Go->iconText(), QStringLiteral("Resume"));

    // Resume paused sites finishes it.
    window_->Actions().ResumePaused->trigger();
    // Waits first for the site to become active again, so the idle check that follows cannot pass
    // on the idle state from before the resume.
    ASSERT_TRUE(test::RunLoopUntil([&] { return controller_->IsActive(added); }, kWaitMs));
    ASSERT_TRUE(
        test::RunLoopUntil([&] { return Idle() && !controller_->IsActive(added); }, kWaitMs));
    EXPECT_EQ(controller_->PausedList().Ids().size(), 0u);
    // After a full download the site's next action is an update, and it heads the history.
    EXPECT_EQ(added.Action(), saUpdate);
    EXPECT_GE(controller_->History().Count(), 1);
    EXPECT_EQ(controller_->History().Item(0), &added);

    // Its Files tab lists what came.
    QSignalSpy rows(window_->Panel(), &TPanelBack::SiteRowsShown);
    window_->SelectNode(controller_->Sites().SiteTree().NodeOfSite(added));
    window_->Panel()->OpenSite(added, ntSiteTree);
    ASSERT_TRUE(rows.count() > 0 || rows.wait(kWaitMs));
    // At least three rows: the index page and both linked pages.
    EXPECT_GE(window_->Panel()->Grid(pkFiles).Model().RowCount(), 3);

    // Update fetches the changed page.
    site.Change("/a.html", "<p>a, changed</p>");
    window_->SetButtons();
    EXPECT_EQ(window_->Actions().Go->iconText(), QStringLiteral("Update"));
    window_->Actions().Go->trigger();
    ASSERT_TRUE(test::RunLoopUntil([&] { return controller_->IsActive(added); }, kWaitMs));
    ASSERT_TRUE(
        test::RunLoopUntil([&] { return Idle() && !controller_->IsActive(added); }, kWaitMs));
    QFile page(QString::fromStdString(added.Folder() + "a.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << added.Folder();
    EXPECT_TRUE(page.readAll().contains("changed"));
}

TEST_F(MainWindowTest, NewSiteIsFiledInTheCategoryChosenInTheWizard) {
    // The wizard's choice of Finance wins over the Computers node passed to AddSite.
    chooseCategory_ = Category("Finance").Path();
    window_->AddSite(&Category("Computers"), "http://127.0.0.1:9/", nullptr, nkCustom);
    ASSERT_EQ(controller_->Sites().Count(), 1) << ::testing::PrintToString(ui_.shown);
    EXPECT_EQ(controller_->Sites().SiteTree().NodeOfSite(controller_->Sites().Item(0))->Parent(),
              &Category("Finance"));
}

TEST_F(MainWindowTest, PropertiesOpenOnTheSitesCategoryAndMoveItWhenAnotherIsChosen) {
    window_->AddSite(&Category("Computers"), "http://127.0.0.1:9/", nullptr, nkCustom);
    ASSERT_EQ(controller_->Sites().Count(), 1);
    TSite& site = controller_->Sites().Item(0);
    // The new site starts at once; nothing listens on its port.
    ASSERT_TRUE(test::RunLoopUntil([&] { return Idle() && !controller_->IsActive(site); }, kWaitMs));
    const auto parentOfSite = [&] {
        return controller_->Sites().SiteTree().NodeOfSite(site)->Parent();
    };
    // With chooseCategory_ empty, the box keeps the site's own category and the site stays put;
    // the second call picks Kids and the site is moved there.
    window_->SiteProperties(&site);
    EXPECT_EQ(parentOfSite(), &Category("Computers"));
    chooseCategory_ = Category("Kids").Path();
    window_->SiteProperties(&site);
    EXPECT_EQ(parentOfSite(), &Category("Kids"));
}

}  // namespace
}  // namespace quillon
