/*
 * Builds the start page the program generates from a sample world kept in a temporary folder.
 * TWorld owns the site list, history, commands, settings and page generator. When full is set, the
 * constructor adds sites, history entries, a feed file and an icon. Only after that does it create
 * the grabber, news and paused-list objects, which take the world's commands and folder. Html sets
 * the page colours and then asks the page generator for the start page.
 */
#include "WelcomeScene.h"

#include "app/GrabberManager.h"
#include "app/MetaManager.h"
#include "engine/ActiveList.h"
#include "foundation/Commands.h"
#include "foundation/DateTime.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "news/InAppRSS.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteHistory.h"
#include "sitemodel/SiteList.h"

namespace quillon::screenshots {
namespace {

// Written to rss.xml in the sample folder only when full is set.
const char kFeed[] =
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>News</title>"
    "<item><title>Version 2.4 updates large sites faster</title><guid>1</guid>"
    "<pubDate>Tue, 10 Mar 2026 08:00:00 GMT</pubDate></item>"
    "<item><title>Copies now keep each page's icon</title><guid>2</guid>"
    "<pubDate>Mon, 02 Mar 2026 08:00:00 GMT</pubDate></item>"
    "<item><title>Update groups for daily news sites</title><guid>3</guid>"
    "<pubDate>Fri, 20 Feb 2026 08:00:00 GMT</pubDate></item>"
    "</channel></rss>";

const char kIcon[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">"
    "<rect width=\"32\" height=\"32\" rx=\"6\" fill=\"#7a2e1d\"/>"
    "<text x=\"16\" y=\"22\" font-size=\"18\" text-anchor=\"middle\" fill=\"#fff\" "
    "font-family=\"sans-serif\">N</text></svg>";

// Always gives the same address, so the full page shows a proposed address.
class FixedSource : public TAddressSource {
public:
    std::string CurrentAddress() override { return "https://www.example.org/field-guide/"; }
};

}  // namespace

struct TSampleWelcome::TWorld {
    // Members are built in declaration order, so sites exists when history takes it, and history
    // and commands exist when pages takes them. Reordering the fields would hand over unbuilt
    // objects.
    explicit TWorld(const std::string& root)
        : history(root + "history.dat", 10, sites),
          pages(history, commands, std::string(QUILLON_SOURCE_RESOURCES) + "/html", root + "html") {
        settings.NewsFeedURL = "http://127.0.0.1:9/feed.xml";  // never fetched
    }

    TSite& AddSite(const std::string& name, SiteAction action, int newPages, int day) {
        TSite& site = sites.NewSite();
        site.SetName(name);
        site.SetLastAction(action);
        site.SetNewPages(newPages);
        // The hour is 9 + day % 8. Day 6 gives 15:25 on 6 March 2026, and day 10 gives 11:25 on 10
        // March.
        site.SetLastUpdate(EncodeDateTime(2026, 3, day, 9 + day % 8, 25, 0));
        return site;
    }

    TSiteList sites;
    TSiteHistory history;
    TCommandManager commands;
    TSettings settings;
    TMetaManager pages;
    std::unique_ptr<TGrabberManager> grabber;
    std::unique_ptr<TInAppRSS> news;
    std::unique_ptr<TActiveList> paused;
};

TSampleWelcome::TSampleWelcome(bool full) {
    const std::string root = folder_.path().toStdString() + "/";
    // folder_ is declared before world_, so root already exists when the world is made inside it.
    world_ = std::make_unique<TWorld>(root);
    TWorld& world = *world_;
    if (full) {
        WriteFileDurably(root + "rss.xml", kFeed);
        TSite& handbook = world.AddSite("Project Handbook", saStrip, 148, 6);
        TSite& guide = world.AddSite("Field Guide to Birds", saContinueStrip, 37, 8);
        TSite& news = world.AddSite("Example News", saUpdate, 12, 10);
        // The icon file lies inside the temporary folder, so it goes away with the rest of the
        // sample.
        news.SetIconFile(root + "favicon01.svg");
        WriteFileDurably(news.IconFile(), kIcon);
        world.history.Add(handbook, nullptr, handbook.LastUpdate());
        world.history.Add(guide, nullptr, guide.LastUpdate());
        world.history.Add(news, nullptr, news.LastUpdate());
    }
    // The factory gives a FixedSource only when full is set; otherwise it gives an empty pointer.
    world.grabber = std::make_unique<TGrabberManager>(world.commands, [full] {
        return full ? std::make_unique<FixedSource>() : std::unique_ptr<FixedSource>();
    });
    world.news = std::make_unique<TInAppRSS>(world.commands, world.settings, root);
    world.paused = std::make_unique<TActiveList>(world.sites, world.commands, root + "Active.dat");
    if (full) {
        // The two paused sites are added after paused exists and have no new pages.
        world.paused->AddSite(world.AddSite("City Council Minutes", saStrip, 0, 9));
        world.paused->AddSite(world.AddSite("Photography Forum", saStrip, 0, 9));
    }
}

// Defaulted here, where TWorld is complete, because destroying the unique_ptr needs the full type.
TSampleWelcome::~TSampleWelcome() = default;

std::string TSampleWelcome::Html(bool dark) {
    // The colours are set on every call, so one object serves both the light and the dark picture.
    world_->pages.Colours = dark ? TPageColours::Dark : TPageColours::Light;
    return world_->pages.PrepareStartPage();
}

QUrl TSampleWelcome::BaseUrl() const {
    return QUrl::fromLocalFile(QString::fromStdString(world_->pages.OutputFolder() + "/"));
}

}  // namespace quillon::screenshots
