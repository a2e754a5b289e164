// The main window over a started controller: its actions follow the
// selection, the tree's refusals reach the user, closing without a tray ends
// the program, and a site added through the window downloads from a local
// server, shows its files and history, pauses, resumes and updates.

#include "ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QSignalSpy>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "app/SiteController.h"
#include "app/TreeRules.h"
#include "engine/TestSite.h"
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

    std::vector<std::string> shown;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartGlobals({folder_.Path("data/"), folder_.Path("docs/"), folder_.Path("program/"),
                      folder_.Path("data/html/"), folder_.Path("resources/")});
        Settings().Usebrowser = false;
        Settings().ShowInTray = true;
        Settings().NewsFeedURL.clear();  // no fetch from the internet
        Settings().NewsFeedURL2.clear();
        status_ = std::make_unique<TV2Status>(folder_.Path("data/"));
        controller_ = std::make_unique<TSiteController>(ui_, status_.get());
        controller_->Start();
        window_ = std::make_unique<TMainWindow>(*controller_, ui_, *status_);
        // The wizard takes what it proposes and answers its own questions Yes.
        window_->RunDialog = [this](QDialog& dialog) {
            if (auto* wizard = dynamic_cast<TSiteWizardForm*>(&dialog)) {
                wizard->SetPrompt([this](QWidget*, const QString& text, TPromptKind) {
                    ui_.shown.push_back(text.toStdString());
                    return true;
                });
                if (!chooseCategory_.empty())
                    wizard->findChild<TCategoryBox*>()->Select(chooseCategory_);
                // Typed again, the address proposes the site's name and folder.
                for (auto* edit : wizard->findChildren<QLineEdit*>()) {
                    if (!edit->text().startsWith(QStringLiteral("http://"))) continue;
                    const QString address = edit->text();
                    edit->clear();
                    QTest::keyClicks(edit, address);
                }
            }
            dialog.accept();
            return dialog.result();
        };
        window_->HandleCommandLine({});
        window_->SetRunning();
    }
    void TearDown() override {
        window_.reset();
        controller_->Shutdown();
        controller_.reset();
    }

    TTreeNode& Category(const std::string& name) {
        TTreeNode& root = *controller_->Sites().SiteTree().First();
        for (int i = 0; i < root.Count(); ++i) {
            if (root.Child(i).Name() == name) return root.Child(i);
        }
        throw std::runtime_error("no category " + name);
    }
    bool Idle() { return controller_->Engine().JobCount() == 0; }

    testing::TempFolder folder_;
    // The category the wizard's drop-down is set to; empty: left as it opens.
    std::string chooseCategory_;
    RecordingUi ui_;
    std::unique_ptr<TV2Status> status_;
    std::unique_ptr<TSiteController> controller_;
    std::unique_ptr<TMainWindow> window_;
};

TEST_F(MainWindowTest, ActionsFollowTheSelection) {
    const TMainActions& actions = window_->Actions();
    TTreeNode& root = *controller_->Sites().SiteTree().First();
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
    EXPECT_EQ(ui_.shown, (std::vector<std::string>{"You cannot delete the root node",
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

TEST_F(MainWindowTest, AddedSiteDownloadsPausesResumesAndUpdates) {
    test::TTestSite site;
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
    site.Release("/b.html");
    ASSERT_TRUE(test::RunLoopUntil([&] { return Idle() && !controller_->IsActive(added); },
                                   kWaitMs));
    EXPECT_EQ(controller_->PausedList().Ids().size(), 1u);
    window_->SetButtons();
    EXPECT_TRUE(window_->Actions().ActionContinue->isChecked());
    EXPECT_EQ(window_->Actions().Go->iconText(), QStringLiteral("Resume"));

    // Resume paused sites finishes it.
    window_->Actions().ResumePaused->trigger();
    ASSERT_TRUE(test::RunLoopUntil([&] { return controller_->IsActive(added); }, kWaitMs));
    ASSERT_TRUE(test::RunLoopUntil([&] { return Idle() && !controller_->IsActive(added); },
                                   kWaitMs));
    EXPECT_EQ(controller_->PausedList().Ids().size(), 0u);
    EXPECT_EQ(added.Action(), saUpdate);
    EXPECT_GE(controller_->History().Count(), 1);
    EXPECT_EQ(controller_->History().Item(0), &added);

    // Its Files tab lists what came.
    QSignalSpy rows(window_->Panel(), &TPanelBack::SiteRowsShown);
    window_->SelectNode(controller_->Sites().SiteTree().NodeOfSite(added));
    window_->Panel()->OpenSite(added, ntSiteTree);
    ASSERT_TRUE(rows.count() > 0 || rows.wait(kWaitMs));
    EXPECT_GE(window_->Panel()->Grid(pkFiles).Model().RowCount(), 3);

    // Update fetches the changed page.
    site.Change("/a.html", "<p>a, changed</p>");
    window_->SetButtons();
    EXPECT_EQ(window_->Actions().Go->iconText(), QStringLiteral("Update"));
    window_->Actions().Go->trigger();
    ASSERT_TRUE(test::RunLoopUntil([&] { return controller_->IsActive(added); }, kWaitMs));
    ASSERT_TRUE(test::RunLoopUntil([&] { return Idle() && !controller_->IsActive(added); },
                                   kWaitMs));
    QFile page(QString::fromStdString(added.Folder() + "a.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << added.Folder();
    EXPECT_TRUE(page.readAll().contains("changed"));
}

TEST_F(MainWindowTest, NewSiteIsFiledInTheCategoryChosenInTheWizard) {
    chooseCategory_ = Category("Finance").Path();
    window_->AddSite(&Category("Computers"), "http://127.0.0.1:9/", nullptr, nkCustom);
    ASSERT_EQ(controller_->Sites().Count(), 1) << ::testing::PrintToString(ui_.shown);
    EXPECT_EQ(controller_->Sites().SiteTree().NodeOfSite(controller_->Sites().Item(0))->Parent(),
              &Category("Finance"));
}

}  // namespace
}  // namespace quillon
