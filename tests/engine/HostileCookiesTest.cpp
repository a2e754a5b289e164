// Whole downloads from servers that flood the cookie jar.

#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/DLEngine.h"
#include "engine/LoopbackServer.h"
#include "engine/SiteGlobals.h"
#include "foundation/Globals.h"
#include "sitemodel/Cookies.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::LoopbackServer;
using test::RunLoopUntil;
using test::TRoute;

constexpr int kPages = 20;
constexpr int kCookiesPerPage = 500;
constexpr const char* kFuture = "Wed, 09 Jun 2100 10:18:14 GMT";
constexpr const char* kPast = "Thu, 01 Jan 2015 00:00:00 GMT";

// What the server saw: the longest Cookie header and the pages it answered.
struct TSeen {
    std::mutex mutex;
    std::size_t longestCookieHeader = 0;
    std::vector<std::string> answered;
};

// "/" links to kPages pages; each sets kCookiesPerPage persistent cookies of
// 300 bytes, one cookie over any sane size, and deletes "old" by an expiry in
// the past.
std::vector<TRoute> CookieFlood(const std::shared_ptr<TSeen>& seen) {
    auto note = [seen](const httplib::Request& request) {
        std::lock_guard lock(seen->mutex);
        seen->longestCookieHeader =
            std::max(seen->longestCookieHeader, request.get_header_value("Cookie").size());
        seen->answered.push_back(request.path);
    };
    std::string index = "<html><body>";
    for (int page = 1; page <= kPages; ++page)
        index += "<a href=\"p" + std::to_string(page) + ".html\">p</a>";
    index += "</body></html>";
    return {
        TRoute("/",
               [note, index](const httplib::Request& request, httplib::Response& response) {
                   note(request);
                   response.set_header("Set-Cookie",
                                       std::string("old=1; path=/; expires=") + kFuture);
                   response.set_content(index, "text/html");
               }),
        TRoute(R"(/p(\d+)\.html)",
               [note](const httplib::Request& request, httplib::Response& response) {
                   note(request);
                   const std::string page = request.matches[1];
                   for (int i = 0; i < kCookiesPerPage; ++i)
                       response.set_header("Set-Cookie", "p" + page + "c" + std::to_string(i) +
                                                             "=" + std::string(300, 'v') +
                                                             "; path=/; expires=" + kFuture);
                   response.set_header("Set-Cookie", "huge=" + std::string(8 * 1024, 'h'));
                   response.set_header("Set-Cookie", std::string("old=; path=/; expires=") + kPast);
                   response.set_content("<html><body>page " + page + "</body></html>", "text/html");
               }),
        TRoute("/favicon.ico", "", {}, 404),
    };
}

class HostileCookies : public ::testing::Test {
protected:
    void SetUp() override { test::StartSiteGlobals(folders_, 1, 3); }

    // Runs a full download of address into a fresh site; its end status.
    int Download(TSite& site, const std::string& address) {
        site.SetName("Cookie flood");
        site.SetFolder(folders_.Path("site") + "/");
        site.SetFirstStartAddress(address);
        site.SetPrimaryDepth(2);
        int endStatus = -1;
        TDLEngine engine;
        engine.OnSiteDone = [&](TClientData& job) { endStatus = job.EndStatus; };
        engine.AddSite(site, saStrip, false, true);
        EXPECT_TRUE(RunLoopUntil([&] { return endStatus >= 0; }, 60000));
        return endStatus;
    }

    testing::TempFolder folders_;
};

TEST_F(HostileCookies, AFloodKeepsTheHeaderCappedAndTheJarWithinLimits) {
    auto seen = std::make_shared<TSeen>();
    LoopbackServer server(CookieFlood(seen));
    TSite site;
    Download(site, server.Url("/"));

    {
        std::lock_guard lock(seen->mutex);
        // Every page was answered: no request was refused for its header.
        EXPECT_EQ(seen->answered.size(), static_cast<std::size_t>(kPages + 1));
        EXPECT_GT(seen->longestCookieHeader, 0u);
        EXPECT_LE(seen->longestCookieHeader, TCookieList::kMaxCookieHeaderBytes);
    }

    // The file holds the newest cookies, within the limits, none expired and
    // none too large; it reads back whole.
    const std::string file = site.Cookies().FileName();
    TCookieList saved;
    saved.DropExpiredOnLoad = false;
    saved.Load(file);
    ASSERT_GT(saved.Count(), 0);
    EXPECT_LE(saved.Count(), TCookieList::kMaxCookiesPerDomain);
    for (int i = 0; i < saved.Count(); ++i) {
        const TCookie& cookie = saved.Get(i);
        EXPECT_TRUE(cookie.Name.starts_with("p")) << cookie.Name;
        EXPECT_GT(cookie.Expires, Now()) << cookie.Name;
    }
}

}  // namespace
}  // namespace quillon
