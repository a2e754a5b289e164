// The embedded browser against pages served on 127.0.0.1: the location list,
// the history buttons, the veto, the desktop opener, and which pages may run
// app:// commands.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/LoopbackServer.h"
#include "foundation/Commands.h"
#include "foundation/Logging.h"
#include "ui/Browser.h"
#include "ui/ReturnComboBox.h"

namespace quillon {
namespace {

using test::LoopbackServer;
using test::RunLoopUntil;
using test::TRoute;

// QTest's QTRY_ macros report to QTest, not to GoogleTest: these tests wait
// with RunLoopUntil and spies instead.
constexpr int kWaitMs = 20000;

std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

// Closed after each answer: a connection the browser keeps open would hold
// the server's stop for its whole keep-alive time.
TRoute HtmlRoute(const std::string& path, const std::string& html) {
    return TRoute(path, html,
                  {{"Content-Type", "text/html; charset=utf-8"}, {"Connection", "close"}});
}

// A page from outside that tries every way of asking for a command: a link,
// a form posted to app://, and a script that sets the location.
const std::string kHostilePage = Page(
    "hostile",
    "<a id=\"link\" href=\"app://probe?from=link\" style=\"display:block;width:300px;"
    "height:60px\">run</a>"
    "<form id=\"form\" method=\"post\" action=\"app://probe\"><input name=\"from\" "
    "value=\"form\"><input id=\"send\" type=\"submit\"></form>"
    "<script>setTimeout(function(){location.href='app://probe?from=script'},0)</script>");

// Records what the desktop was asked to open and answers with a fixed code.
class FakeOpener : public TDesktopOpener {
public:
    FakeOpener(std::vector<std::string>* opened, int code) : opened_(opened), code_(code) {}
    int Open(const std::string& address) override {
        opened_->push_back(address);
        return code_;
    }

private:
    std::vector<std::string>* opened_;
    int code_;
};

class BrowserTest : public ::testing::Test {
protected:
    BrowserTest()
        : server_({HtmlRoute("/a", Page("a", "<a id=\"next\" href=\"/b\">b</a>")),
                   HtmlRoute("/b", Page("b", "<a id=\"blocked\" href=\"/blocked\">blocked</a>")),
                   HtmlRoute("/blocked", Page("blocked", "")),
                   HtmlRoute("/hostile", kHostilePage),
                   HtmlRoute("/outside", Page("outside", "<a id=\"link\" "
                                                         "href=\"app://probe?from=outside\">run</a>"))}) {
        host_.resize(800, 600);
        browser_ = new TBrowser(&host_);
        browser_->SetLocationBox(&box_);
        browser_->SetStatusBar(&bar_);
        browser_->SetActions(&back_, &forward_, &stop_, nullptr);
        browser_->SetMessagePrompt([this](const std::string& text) { prompts_.push_back(text); });
        browser_->OnNavigateComplete = [this](const std::string& address) {
            completed_.push_back(address);
        };
        host_.show();
        TLog::EventLog().SetShowLines(true, [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            if (line.find("Refused a program command") != std::string::npos) ++refused_;
        });
        probe_ = CommandManager().AddHandler(
            [this](TCommandManager&, TCommand& command, std::string&, bool& handled) {
                if (command.Name() != "probe") return;
                commands_.push_back(command.Value("from"));
                handled = true;
            },
            this, "probe");
    }
    ~BrowserTest() override {
        CommandManager().RemoveHandler(probe_);
        TLog::EventLog().SetShowLines(false);
    }

    // The commands refused so far (the browser logs each one).
    int Refusals() {
        std::lock_guard lock(mutex_);
        return refused_;
    }

    // Navigates and waits until the page has loaded.
    void Load(const std::string& path) {
        // A command cancelled earlier may still end as a failed load of its
        // own: wait for the page that was asked for.
        QSignalSpy loaded(browser_->View(), &QWebEngineView::loadFinished);
        browser_->Navigate(server_.Url(path));
        ASSERT_TRUE(RunLoopUntil(
            [&] {
                bool succeeded = false;
                for (const QList<QVariant>& arguments : loaded)
                    succeeded = succeeded || arguments.at(0).toBool();
                return succeeded &&
                       browser_->View()->url().toString().toStdString() == server_.Url(path);
            },
            kWaitMs))
            << path;
    }

    void RunScript(const QString& script) {
        browser_->View()->page()->runJavaScript(script);
    }

    // Clicks the element. (A click through QTest's mouse events is lost
    // when it comes before the page's first frame is drawn, which a loaded
    // machine makes likely; the element's own click() does what the user's
    // click does.)
    void Click(const QString& id) {
        RunScript("document.getElementById('" + id + "').click()");
    }

    LoopbackServer server_;
    QWidget host_;
    TReturnComboBox box_;
    QStatusBar bar_;
    QAction back_{"Back"};
    QAction forward_{"Forward"};
    QAction stop_{"Stop"};
    TBrowser* browser_ = nullptr;
    std::vector<std::string> prompts_;
    std::vector<std::string> completed_;
    std::vector<std::string> commands_;
    int probe_ = 0;
    std::mutex mutex_;
    int refused_ = 0;
};

TEST(ProgressTextTest, PercentOfTheMaximumOrNothing) {
    const struct {
        long long progress, maximum;
        std::string text;
    } cases[] = {{0, 0, ""}, {5, 0, ""}, {0, 100, "0%"}, {1, 3, "33%"}, {100, 100, "100%"},
                 {512, 1024, "50%"}};
    for (const auto& c : cases)
        EXPECT_EQ(ProgressText(c.progress, c.maximum), c.text) << c.progress << "/" << c.maximum;
}

TEST_F(BrowserTest, LocationListHoldsEachAddressOnceNewestFirst) {
    Load("/a");
    Load("/b");
    Load("/a");
    ASSERT_EQ(box_.count(), 2);
    EXPECT_EQ(box_.itemText(0).toStdString(), server_.Url("/a"));
    EXPECT_EQ(box_.itemText(1).toStdString(), server_.Url("/b"));
    EXPECT_EQ(box_.currentText().toStdString(), server_.Url("/a"));
    // The load is over: the progress panel is cleared.
    EXPECT_EQ(bar_.findChild<QLabel*>("progressPanel")->text(), "");
    ASSERT_FALSE(completed_.empty());
    EXPECT_EQ(completed_.back(), server_.Url("/a"));
}

TEST_F(BrowserTest, EnterAndListChoiceInTheLocationBoxNavigate) {
    Load("/a");
    Load("/b");
    QSignalSpy loaded(browser_->View(), &QWebEngineView::loadFinished);
    box_.setCurrentIndex(1);  // "/a"
    emit box_.activated(1);
    ASSERT_TRUE(loaded.wait(kWaitMs));
    EXPECT_EQ(browser_->View()->url().toString().toStdString(), server_.Url("/a"));

    box_.setEditText(QString::fromStdString(server_.Url("/b")));
    box_.setFocus();
    QTest::keyClick(&box_, Qt::Key_Return);
    ASSERT_TRUE(loaded.wait(kWaitMs));
    EXPECT_EQ(browser_->View()->url().toString().toStdString(), server_.Url("/b"));
}

TEST_F(BrowserTest, BackAndForwardFollowTheHistory) {
    int stateChanges = 0;
    browser_->OnCommandStateChange = [&stateChanges] { ++stateChanges; };
    Load("/a");
    EXPECT_FALSE(browser_->CanGoBack());
    EXPECT_FALSE(back_.isEnabled());
    EXPECT_FALSE(stop_.isEnabled()) << "nothing left to stop once the page is in";
    Load("/b");
    ASSERT_TRUE(RunLoopUntil([&] { return browser_->CanGoBack(); }, kWaitMs));
    EXPECT_TRUE(back_.isEnabled());
    EXPECT_FALSE(forward_.isEnabled());

    QSignalSpy loaded(browser_->View(), &QWebEngineView::loadFinished);
    browser_->Back();
    ASSERT_TRUE(loaded.wait(kWaitMs));
    ASSERT_TRUE(RunLoopUntil([&] { return browser_->CanGoForward(); }, kWaitMs));
    EXPECT_TRUE(forward_.isEnabled());
    EXPECT_FALSE(browser_->CanGoBack());
    EXPECT_FALSE(back_.isEnabled());
    EXPECT_GE(stateChanges, 2);
    EXPECT_EQ(browser_->View()->url().toString().toStdString(), server_.Url("/a"));
}

TEST_F(BrowserTest, BeforeNavigateCanVetoAFollowedLink) {
    std::vector<std::string> asked;
    std::vector<std::string> frames;
    browser_->OnBeforeNavigate = [&asked](const std::string& address, bool& cancel) {
        asked.push_back(address);
        cancel = address.ends_with("/blocked");
    };
    browser_->OnBeforeNavigateDetailed = [&frames](const std::string&, bool& cancel,
                                                   const TNavigationDetails& details) {
        frames.push_back(details.TargetFrame + (cancel ? " cancelled" : ""));
    };
    Load("/b");
    const size_t completedBefore = completed_.size();
    Click("blocked");
    ASSERT_TRUE(RunLoopUntil([&] { return !asked.empty() && asked.back() == server_.Url("/blocked"); }, kWaitMs));
    EXPECT_EQ(frames.back(), " cancelled");
    // The veto is no failed page, and the page stays.
    Load("/a");
    EXPECT_EQ(completed_.size(), completedBefore + 1);
    for (const std::string& path : server_.Requested()) EXPECT_NE(path, "/blocked");
}

TEST_F(BrowserTest, WithoutTheEmbeddedBrowserTheDesktopOpensTheAddress) {
    std::vector<std::string> opened;
    browser_->UseEmbeddedBrowser = false;
    browser_->SetOpener(std::make_unique<FakeOpener>(&opened, 0));
    browser_->Navigate("/home/user/Sites/example/index.html");
    EXPECT_EQ(opened, std::vector<std::string>{"/home/user/Sites/example/index.html"});
    EXPECT_TRUE(prompts_.empty());
    EXPECT_EQ(box_.count(), 0);
    EXPECT_TRUE(browser_->View()->url().isEmpty());

    browser_->SetOpener(std::make_unique<FakeOpener>(&opened, 5));
    browser_->Navigate("http://example.com/");
    EXPECT_EQ(prompts_, std::vector<std::string>{"Error opening site:  (5)"});
}

TEST_F(BrowserTest, PagesFromOutsideNeverRunCommands) {
    Load("/hostile");  // its script asks at once
    ASSERT_TRUE(RunLoopUntil([&] { return Refusals() == 1; }, kWaitMs)) << Refusals();
    Click("link");
    ASSERT_TRUE(RunLoopUntil([&] { return Refusals() == 2; }, kWaitMs)) << Refusals();
    Click("send");
    ASSERT_TRUE(RunLoopUntil([&] { return Refusals() == 3; }, kWaitMs)) << Refusals();
    EXPECT_TRUE(commands_.empty());
    EXPECT_TRUE(prompts_.empty());
    // No cancelled command was reported as a failed page.
    EXPECT_EQ(completed_.size(), 1u);
}

TEST_F(BrowserTest, ThePagesTheProgramMakesRunCommands) {
    QSignalSpy loaded(browser_->View(), &QWebEngineView::loadFinished);
    browser_->ShowGeneratedPage(
        "<a id=\"link\" href=\"app://probe?from=link\" style=\"display:block;width:300px;"
        "height:60px\">run</a><form method=\"get\" action=\"app://probe\"><input name=\"from\" "
        "value=\"form\"><input id=\"send\" type=\"submit\"></form>",
        QUrl(QString::fromStdString(server_.Url("/"))));
    ASSERT_TRUE(loaded.wait(kWaitMs));
    const size_t completedBefore = completed_.size();
    Click("link");
    ASSERT_TRUE(RunLoopUntil([&] { return commands_.size() == 1u; }, kWaitMs)) << commands_.size();
    EXPECT_EQ(commands_[0], "link");
    Click("send");
    ASSERT_TRUE(RunLoopUntil([&] { return commands_.size() == 2u; }, kWaitMs)) << commands_.size();
    EXPECT_EQ(commands_[1], "form");

    // Once an outside page replaced it, the same link runs nothing.
    Load("/outside");
    EXPECT_EQ(completed_.size(), completedBefore + 1);
    Click("link");
    ASSERT_TRUE(RunLoopUntil([&] { return Refusals() == 1; }, kWaitMs)) << Refusals();
    EXPECT_EQ(commands_.size(), 2u);
}

}  // namespace
}  // namespace quillon
