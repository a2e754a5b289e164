// Pages are read once, beside the transfers, and rewritten as soon as their
// links are admitted, each link written for the name its target is planned to
// get. The parse pass rewrites again only the pages whose targets turned out
// otherwise (failed, redirected, renamed for their type). The copy equals the
// one made when every page is rewritten after the download, and an update of
// an unchanged copy rewrites nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "engine/DLEngine.h"
#include "engine/SiteGlobals.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::RunLoopUntil;

test::TSiteFile Page(const std::string& body) {
    return test::File("text/html", "<html><body>" + body + "</body></html>");
}

// The files of a copy by their path in it, without the program's data folder.
std::map<std::string, std::string> CopiedFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_regular_file() && !name.starts_with("Quillon/"))
            files[name] = testing::FileText(entry.path().string());
    }
    return files;
}

// How often each file of folder was read by a parser, from the event log.
std::map<std::string, int> Reads(const std::string& eventLog, const std::string& folder) {
    std::map<std::string, int> reads;
    const std::string text = testing::FileText(eventLog);
    const std::regex parse("Parse: " + folder + "([^\\r\\n]*)\\.temp");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), parse);
         it != std::sregex_iterator(); ++it)
        ++reads[(*it)[1].str()];
    return reads;
}

std::int64_t ModifiedNanoseconds(const std::string& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return -1;
    return status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
}

class PagePipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::StartSiteGlobals(temp_, 1, 3);
        // Pages that stay right whatever happens to the rest, and pages whose
        // targets fail, move or are renamed for their type after they arrived.
        server_.Put("/index.html", Page("<a href=\"a.html\">a</a><a href=\"b.html\">b</a>"
                                        "<a href=\"c.html\">c</a><link rel=stylesheet "
                                        "href=\"style.css\"><img src=\"img/pic.png\">"));
        server_.Put("/a.html", Page("<a href=\"index.html\">up</a><a href=\"gone.html\">gone</a>"
                                    "<img src=\"img/pic.png\">"));
        server_.Put("/b.html", Page("<a href=\"moved.html\">moved</a>"
                                    "<a href=\"report.v1\">report</a><a href=\"c.html\">c</a>"));
        server_.Put("/c.html", Page("<a href=\"index.html\">up</a><img src=\"img/pic.png\">"
                                    "<script src=\"code.js\"></script>"));
        server_.Put("/style.css", test::File("text/css", "body { background: url(img/bg.png) }"));
        server_.Put("/code.js", test::File("application/javascript", "var page = 'a.html';"));
        server_.Put("/moved.html", test::Redirect(301, "/target.html"));
        server_.Put("/target.html", Page("<a href=\"index.html\">up</a>"));
        server_.Put("/report.v1", test::File("application/pdf", "%PDF-1.4 report"));
        server_.Put("/img/pic.png", test::File("image/png", "\x89PNG pic"));
        server_.Put("/img/bg.png", test::File("image/png", "\x89PNG bg"));
    }

    void Configure(TSite& site, const std::string& folder) {
        site.SetName(folder);
        site.SetFolder(temp_.Path(folder) + "/");
        site.SetFirstStartAddress(server_.Url("/index.html"));
        site.SetPrimaryDepth(3);
        site.SetServerDepth(0);
        site.SetOtherDepth(0);
        site.SetChangeExtensions(true);
        site.SetQuickUpdate(false);
    }

    int Run(TDLEngine& engine, TSite& site, SiteAction action) {
        int endStatus = -1;
        engine.OnSiteDone = [&endStatus](TClientData& job) { endStatus = job.EndStatus; };
        engine.AddSite(site, action, false, true);
        EXPECT_TRUE(RunLoopUntil([&] { return endStatus >= 0; }, 20000));
        engine.OnSiteDone = nullptr;
        return endStatus;
    }

    std::string EventLog() const { return temp_.Path("data/Log.log"); }

    testing::TempFolder temp_;
    test::TTestSite server_;
};

TEST_F(PagePipelineTest, PagesRewrittenAsTheyArriveGiveTheCopyOfARewriteAfterTheDownload) {
    TSite late;
    Configure(late, "late");
    TDLEngine withoutWorkers;
    withoutWorkers.SetPageWorkerCount(0);
    ASSERT_EQ(Run(withoutWorkers, late, saStrip), esCompleteWorking);

    TSite early;
    Configure(early, "early");
    TDLEngine engine;
    ASSERT_EQ(Run(engine, early, saStrip), esCompleteWorking);

    const auto want = CopiedFiles(late.Folder());
    const auto got = CopiedFiles(early.Folder());
    ASSERT_TRUE(want.contains("report.pdf"));
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, text] : want) EXPECT_EQ(got.at(name), text) << name;
    for (const auto& entry : fs::recursive_directory_iterator(early.Folder()))
        EXPECT_NE(entry.path().extension(), ".rewrite") << entry.path();

    // Read once as they arrived; read again only where a target turned out
    // otherwise: a failed page (a), a redirect and a renamed file (b).
    const auto reads = Reads(EventLog(), early.Folder());
    for (const char* once : {"index.html", "c.html", "style.css", "code.js", "target.html"})
        EXPECT_EQ(reads.count(once) ? reads.at(once) : 0, 1) << once;
    for (const char* twice : {"a.html", "b.html"})
        EXPECT_EQ(reads.count(twice) ? reads.at(twice) : 0, 2) << twice;
}

TEST_F(PagePipelineTest, AnUpdateRewritesOnlyWhenALinkTargetChanged) {
    TSite site;
    Configure(site, "site");
    TDLEngine engine;
    ASSERT_EQ(Run(engine, site, saStrip), esCompleteWorking);
    const auto before = CopiedFiles(site.Folder());
    const std::int64_t modified = ModifiedNanoseconds(site.Folder() + "c.html");

    // Nothing changed: every answer is 304 and no page is read or written.
    const auto readsBefore = Reads(EventLog(), site.Folder());
    ASSERT_EQ(Run(engine, site, saUpdate), esCompleteWorking);
    EXPECT_EQ(Reads(EventLog(), site.Folder()), readsBefore);
    EXPECT_EQ(CopiedFiles(site.Folder()), before);
    EXPECT_EQ(ModifiedNanoseconds(site.Folder() + "c.html"), modified);

    // A picture that went away: the unchanged pages that show it point at the
    // web again.
    test::TSiteFile missing;
    missing.Status = 404;
    missing.Version = 2;
    server_.Put("/img/pic.png", missing);
    ASSERT_EQ(Run(engine, site, saUpdate), esCompleteWorking);
    const std::string page = testing::FileText(site.Folder() + "c.html");
    EXPECT_NE(page.find("src=\"" + server_.Url("/img/pic.png") + "\""), std::string::npos) << page;
}

}  // namespace
}  // namespace quillon
