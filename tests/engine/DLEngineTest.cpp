#include "engine/DLEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::TSiteFile;
using test::TTestSite;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TSiteFile Page(std::string body) {
    return test::File("text/html", "<html><body>" + std::move(body) + "</body></html>");
}

// A site with every kind of link a copier meets.
void BuildSite(TTestSite& site) {
    site.Put("/index.html",
             Page("<link rel=\"stylesheet\" href=\"style.css\"><script src=\"script.js\"></script>"
                  "<a href=\"page1.html\">one</a><img src=\"img/logo.png\">"
                  "<a href=\"frames.html\">frames</a><a href=\"old.html\">moved</a>"
                  "<a href=\"missing.html\">gone</a><a href=\"list.php?id=1\">query</a>"
                  "<a href=\"" +
                  site.OtherOrigin() +
                  "/other.html\">elsewhere</a>"
                  "<a href=\"file:///etc/passwd\">local</a>"));
    site.Put("/page1.html",
             Page("<a href=\"index.html\">home</a><a href=\"deep/page2.html\">deeper</a>"));
    site.Put("/deep/page2.html", Page("too deep"));
    site.Put("/style.css",
             test::File("text/css", "@import \"more.css\";\nbody { background: url(img/bg.png) }"));
    site.Put("/more.css", test::File("text/css", "p { color: red }"));
    site.Put("/script.js", test::File("application/javascript", "var x = 1;"));
    site.Put(
        "/frames.html",
        test::File("text/html", "<html><frameset><frame src=\"frame1.html\"></frameset></html>"));
    site.Put("/frame1.html", Page("in a frame"));
    site.Put("/old.html", test::Redirect(301, "/new.html"));
    site.Put("/new.html", Page("moved here"));
    site.Put("/list.php?id=1", Page("a query page"));
    site.Put("/img/logo.png", test::File("image/png", std::string("\x89PNG logo", 9)));
    site.Put("/img/bg.png", test::File("image/png", std::string("\x89PNG back", 9)));
    site.Put("/other.html", Page("another server"));
}

class DLEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        folders_ = std::make_unique<testing::TempFolder>();
        TProgramFolders folders{folders_->Path("data"), folders_->Path("docs"),
                                folders_->Path("program"), folders_->Path("data/html"),
                                std::string(QUILLON_SOURCE_RESOURCES)};
        StartGlobals(folders);
        Settings().Retries = 3;
        Settings().Paralel = 3;
        Settings().TimeOut = 5;
        BuildSite(server_);
        site_.SetName("Test site");
        site_.SetFolder(folders_->Path("site") + "/");
        site_.SetFirstStartAddress(server_.Url("/index.html"));
        site_.SetPrimaryDepth(2);
        site_.SetServerDepth(0);
        site_.SetOtherDepth(0);
    }

    // Runs one download of the site to its end; the job's end status.
    int Run(TDLEngine& engine, SiteAction action) {
        int endStatus = -1;
        engine.OnSiteDone = [&](TClientData& job) { endStatus = job.EndStatus; };
        engine.AddSite(site_, action, false, true);
        EXPECT_TRUE(test::RunLoopUntil([&] { return endStatus >= 0; }, 30000));
        return endStatus;
    }
    std::string SiteFile(const std::string& name) const { return site_.Folder() + name; }

    std::unique_ptr<testing::TempFolder> folders_;
    TTestSite server_;
    TSite site_;
};

TEST_F(DLEngineTest, FullDownloadBrowsesOffline) {
    TDLEngine engine;
    EXPECT_EQ(Run(engine, saStrip), esCompleteWorking);

    for (const char* name : {"index.html", "page1.html", "style.css", "more.css", "script.js",
                             "img/logo.png", "img/bg.png", "frames.html", "frame1.html"})
        EXPECT_TRUE(fs::exists(SiteFile(name))) << name;
    EXPECT_FALSE(fs::exists(SiteFile("deep/page2.html")));
    const std::vector<std::string> requested = server_.Requested();
    for (const char* outside : {"/deep/page2.html", "/other.html"})
        EXPECT_EQ(std::count(requested.begin(), requested.end(), outside), 0) << outside;
    for (const auto& entry : fs::recursive_directory_iterator(site_.Folder()))
        EXPECT_NE(entry.path().extension(), ".temp") << entry.path();

    // Every local link is relative and names a file that exists.
    const std::string index = ReadAll(SiteFile("index.html"));
    EXPECT_EQ(index.find(server_.Origin() + "/page1.html\""), std::string::npos) << index;
    std::regex link("(href|src)=\"([^\"#:]+)\"");
    for (auto it = std::sregex_iterator(index.begin(), index.end(), link);
         it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(fs::exists(SiteFile((*it)[2].str()))) << (*it)[2].str();
    EXPECT_NE(index.find("quillonwas"), std::string::npos);
    EXPECT_NE(index.find("href=\"page1.html\""), std::string::npos);

    // Rejected addresses with their reasons.
    const std::string links = ReadAll(SiteFile("Quillon/LinkList.dat"));
    EXPECT_NE(links.find("Td;" + server_.Origin() + "/deep/page2.html\r\n"), std::string::npos)
        << links;
    EXPECT_NE(links.find("Th;" + server_.OtherOrigin() + "/other.html\r\n"), std::string::npos);
    EXPECT_NE(links.find("Wp;file:///etc/passwd\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(SiteFile("Quillon/FileList.dat")));
}

}  // namespace
}  // namespace quillon
