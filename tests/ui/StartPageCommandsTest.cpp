// The start page as the panel shows it: every link and form on it reaches
// the handler of its app:// command when clicked.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWebEngineView>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/GrabberManager.h"
#include "app/MetaManager.h"
#include "engine/ActiveList.h"
#include "engine/LoopbackServer.h"
#include "foundation/Commands.h"
#include "foundation/DateTime.h"
#include "foundation/Globals.h"
#include "news/InAppRSS.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteHistory.h"
#include "sitemodel/SiteList.h"
#include "support/TestSupport.h"
#include "ui/Browser.h"
#include "ui/PanelBack.h"

namespace quillon {
namespace {

// Milliseconds that each RunLoopUntil wait may take before the test fails.
constexpr int kWaitMs = 20000;

// The address the web browser is said to show; its "?", "=" and "&" must
// survive the form and the command's parsing.
const char kGrabbed[] = "http://127.0.0.1/search?q=birds&page=2";

// Always reports kGrabbed, so the addsite form is expected to carry exactly that address in its
// url attribute.
class FixedSource : public TAddressSource {
public:
    std::string CurrentAddress() override { return kGrabbed; }
};

// The commands of the main window, which the test stands in for.
const std::set<std::string> kMainWindowCommands{"addsite",  "resumepaused",   "editpausedsites",
                                                "docommand", "siteproperties", "downloadsite"};

// One observed event: a command's name with its attributes in order, or a generated page's name
// with its parameters.
struct TReceived {
    std::string Name;
    TPageParameters Attributes;
};

// Copies the attributes in the command's own order, so comparing them with expected parameters
// also checks their order.
TPageParameters AttributesOf(const TCommand& command) {
    TPageParameters attributes;
    for (const TAttr& attr : command.Attrs()) attributes.emplace_back(attr.name, attr.value.AsString());
    return attributes;
}

class StartPageCommandsTest : public ::testing::Test {
protected:
    // Globals start before anything else, as the steps below use Settings(), CommandManager() and
    // the folders named here.
    void SetUp() override {
        StartGlobals({folder_.Path("data/"), folder_.Path("docs/"), folder_.Path("program/"),
                      folder_.Path("data/html/"), folder_.Path("resources/")});
        Settings().NewsFeedURL = "http://127.0.0.1:9/feed.xml";  // never fetched here
        // The local feed file gives the start page one news item, the one the news case expects
        // with id 0.
        folder_.Write("data/rss.xml",
                      "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>"
                      "<item><title>Faster updates</title><guid>1</guid></item></channel></rss>");

        // Item(0) gets a history entry and Item(1) goes on the paused list; the ids the test reads
        // depend on this order.
        TSite& copied = AddSite("Field Notes");
        TSite& paused = AddSite("Paused Forum");
        history_ = std::make_unique<TSiteHistory>(folder_.Path("history.dat"), 10, sites_);
        history_->Add(copied, nullptr, EncodeDateTime(2026, 3, 8, 9, 30, 0));
        pages_ = std::make_unique<TMetaManager>(*history_, CommandManager(),
                                                std::string(QUILLON_SOURCE_RESOURCES) + "/html",
                                                folder_.Path("data/html"));
        // The grabber takes its address from a FixedSource made by this factory.
        grabber_ = std::make_unique<TGrabberManager>(
            CommandManager(), [] { return std::make_unique<FixedSource>(); });
        news_ = std::make_unique<TInAppRSS>(CommandManager(), Settings(), folder_.Path("data/"));
        pausedList_ =
            std::make_unique<TActiveList>(sites_, CommandManager(), folder_.Path("Active.dat"));
        pausedList_->AddSite(paused);

        TPanelHost host;
        // Each page the panel asks for is recorded before it is built, which is how panel-handled
        // commands are observed.
        host.GeneratePage = [this](const std::string& page, const TPageParameters& parameters) {
            generated_.push_back({page, parameters});
            return pages_->GeneratePage(page, parameters);
        };
        host.PageBaseUrl = [this] { return "file://" + folder_.Path("data/html/"); };
        host.SiteChosen = [this](TSite& site) { chosen_ = &site; };
        // The panel shows the sites and history built above and reports through host.
        panel_ = std::make_unique<TPanelBack>(sites_, history_.get(), host);
        panel_->resize(900, 600);
        panel_->show();

        // Plays the main window: commands outside kMainWindowCommands return untouched for other
        // handlers, and each of its own is recorded once and marked handled.
        mainWindow_ = CommandManager().AddHandler(
            [this](TCommandManager& commands, TCommand& command, std::string& result,
                   bool& handled) {
                if (!kMainWindowCommands.contains(command.Name())) return;
                received_.push_back({command.Name(), AttributesOf(command)});
                handled = true;
                // The main window re-issues the chosen command with the other fields.
                if (command.Name() != "docommand") return;
                // For example, docommand with siteid, command=viewsite, navtype and tab becomes
                // viewsite with siteid, navtype and tab; only viewsite is dispatched on, so
                // Properties and Update stop at the record.
                TCommand chosen(command.Value("command"));
                for (const TAttr& attr : command.Attrs())
                    if (attr.name != "command") chosen.Add(attr.name, attr.value.AsString(), '"', true);
                if (chosen.Name() == "viewsite") commands.Dispatch(chosen, result);
            },
            this, "mainwindow");
        // Collects any message the commands raise; the test expects none.
        CommandManager().OnMessage = [this](const std::string& text) { messages_.push_back(text); };
    }

    // The handler and OnMessage capture this fixture, so they are removed before the members they
    // write to go away.
    void TearDown() override {
        CommandManager().OnMessage = nullptr;
        CommandManager().RemoveHandler(mainWindow_);
        panel_.reset();
        pausedList_.reset();
        news_.reset();
        grabber_.reset();
    }

    // Each site gets its own folder under the temporary folder, named after the site.
    TSite& AddSite(const std::string& name) {
        TSite& site = sites_.NewSite();
        site.SetName(name);
        site.SetFolder(folder_.Path(name + "/"));
        return site;
    }

    // The start page through the panel's own command, loaded in the welcome browser.
    void ShowStartPage() {
        CommandManager().Execute("app://showwelcomepage?page=welcome");
        ASSERT_NE(panel_->WelcomeBrowser(), nullptr);
        // The page loads from the event loop, so its end is still to come.
        QSignalSpy loaded(panel_->WelcomeBrowser()->View(), &QWebEngineView::loadFinished);
        // Waits for a loadFinished that reports success; failed loads in between do not end the
        // wait.
        ASSERT_TRUE(test::RunLoopUntil(
            [&] {
                return std::any_of(loaded.begin(), loaded.end(), [](const QList<QVariant>& result) {
                    return result.at(0).toBool();
                });
            },
            kWaitMs));
        // Drops the welcome page's own generation so only the page the click asks for can arrive.
        generated_.clear();
    }

    testing::TempFolder folder_;
    TSiteList sites_;
    std::unique_ptr<TSiteHistory> history_;
    std::unique_ptr<TMetaManager> pages_;
    std::unique_ptr<TGrabberManager> grabber_;
    std::unique_ptr<TInAppRSS> news_;
    std::unique_ptr<TActiveList> pausedList_;
    std::unique_ptr<TPanelBack> panel_;
    int mainWindow_ = 0;
    TSite* chosen_ = nullptr;
    std::vector<TReceived> received_;
    std::vector<TReceived> generated_;
    std::vector<std::string> messages_;
};

TEST_F(StartPageCommandsTest, EveryCommandOfTheStartPageReachesItsHandler) {
    // Ids as text, the form in which the page's attributes carry them.
    const std::string copiedId = std::to_string(sites_.Item(0).Id);
    const std::string pausedId = std::to_string(sites_.Item(1).Id);
    // Picks the action of the first recent download and presses Go.
    auto go = [](int option) {
        // Options 0, 1 and 2 are expected to pick viewsite, siteproperties and downloadsite.
        return "const form = document.querySelector('form.docommand');"
               "form.command.selectedIndex = " +
               std::to_string(option) + "; form.querySelector('button').click();";
    };
    struct Case {
        const char* what;
        std::string script;
        std::string name;  // the command the handler receives
        TPageParameters attributes;
        bool byPanel;  // handled by the panel: its page generation shows it
        const TSite* chosen = nullptr;  // the site viewsite went on to open
    };
    // The news item's id 0 is the first item of the local feed; only Browse goes on to open a
    // site.
    const std::vector<Case> cases = {
        {"Download with the grabbed address", "document.querySelector('form.addsite button').click()",
         "addsite", {{"url", kGrabbed}}, false},
        {"Resume", "document.querySelector('ul.paused a').click()", "resumepaused",
         {{"siteid", pausedId}}, false},
        {"Edit paused sites", "document.querySelector('a[href=\"app://editpausedsites\"]').click()",
         "editpausedsites", {}, false},
        {"Go with Browse", go(0), "docommand",
         {{"siteid", copiedId}, {"command", "viewsite"}, {"navtype", "sitehistory"},
          {"tab", "browser"}},
         false, &sites_.Item(0)},
        {"Go with Properties", go(1), "docommand",
         {{"siteid", copiedId}, {"command", "siteproperties"}}, false},
        {"Go with Update", go(2), "docommand", {{"siteid", copiedId}, {"command", "downloadsite"}},
         false},
        {"a news item", "document.querySelector('ul.news a').click()", "feeddetails",
         {{"page", "feeddetails"}, {"id", "0"}}, true},
        {"Show all news", "document.querySelector('p.more a[href*=\"feedlist\"]').click()",
         "feedlist", {{"page", "feedlist"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a freshly loaded start page, since a click may lead the view
        // elsewhere.
        ShowStartPage();
        received_.clear();
        chosen_ = nullptr;
        // runJavaScript returns at once; the click's effects arrive through the event loop.
        panel_->WelcomeBrowser()->View()->page()->runJavaScript(QString::fromStdString(c.script));
        // Panel-handled commands show up as page generations, the rest as main window records.
        std::vector<TReceived>& arrived = c.byPanel ? generated_ : received_;
        ASSERT_TRUE(test::RunLoopUntil([&] { return !arrived.empty(); }, kWaitMs));
        // A single click must yield exactly one command, not a repeat or a second one.
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].Name, c.name);
        EXPECT_EQ(arrived[0].Attributes, c.attributes);
        // Browse goes on, through the main window, to the panel's viewsite.
        EXPECT_EQ(chosen_, c.chosen);
        // Browse also leaves the panel on the copied site in site history navigation.
        if (c.chosen != nullptr) {
            EXPECT_EQ(panel_->CurrentSite(), c.chosen);
            EXPECT_EQ(panel_->Navigation(), ntSiteHistory);
        }
    }
    // The streamed front() is evaluated only when the expectation fails, that is, when messages_
    // is not empty.
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

}  // namespace
}  // namespace quillon
