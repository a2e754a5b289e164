// Whole downloads from servers whose links try to lead the engine astray:
// dot segments out of the site's folder, file addresses, upper-case schemes,
// and endless address spaces (traps).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/AddressTraps.h"
#include "engine/DLEngine.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::LoopbackServer;
using test::TRoute;

class HostileAddressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        StartGlobals({temp_.Path("data"), temp_.Path("docs"), temp_.Path("program"),
                      temp_.Path("data/html"), std::string(QUILLON_SOURCE_RESOURCES)});
        Settings().Paralel = 3;
        Settings().TimeOut = 5;
        site_.SetName("Hostile");
        site_.SetFolder(temp_.Path("site") + "/");
    }

    // Downloads the site with its default depths (the whole site) and waits
    // for the end.
    void Download(const std::string& start) {
        site_.SetFirstStartAddress(start);
        TDLEngine engine;
        bool done = false;
        engine.OnSiteDone = [&done](TClientData&) { done = true; };
        engine.AddSite(site_, saStrip, false, true);
        ASSERT_TRUE(test::RunLoopUntil([&] { return done; }, 120000));
    }

    std::string LinkList() const { return temp_.Read("site/Quillon/LinkList.dat"); }

    testing::TempFolder temp_;
    TSite site_;
};

std::size_t CountOf(const std::vector<std::string>& paths, const std::string& path) {
    return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), path));
}

// A link with ".." passes the folder rule only when the rule sees the path the
// server serves; file addresses and other schemes never become requests, and
// an upper-case scheme is the same web address.
TEST_F(HostileAddressesTest, LinksAreJudgedByTheAddressTheServerServes) {
    test::TTestSite web;
    const std::string origin = web.Origin();
    web.Put("/scope/index.html", test::File("text/html",
                                            "<a href=\"/scope/../private/admin.html\">a</a>"
                                            "<a href=\"" +
                                                origin +
                                                "/scope/./x/../../private/key.html\">b</a>"
                                                "<a href=\"/scope/%2e%2e/private/enc.html\">c</a>"
                                                "<a href=\"HTTP://" +
                                                origin.substr(7) +
                                                "/scope/upper.html\">d</a>"
                                                "<a href=\"file://localhost/etc/passwd\">e</a>"
                                                "<a href=\"file:x.html\">f</a>"
                                                "<a href=\"file:/etc/passwd\">g</a>"
                                                "<a href=\"javascript:go('x.html')\">h</a>"
                                                "<a href=\"mailto:a@b.example\">i</a>"
                                                "<img src=\"data:image/png;base64,AAAA\">"));
    web.Put("/scope/upper.html", test::File("text/html", "<p>in scope</p>"));
    web.Put("/private/admin.html", test::File("text/html", "<p>secret</p>"));
    web.Put("/private/key.html", test::File("text/html", "<p>secret</p>"));
    Download(web.Url("/scope/index.html"));

    const std::vector<std::string> requested = web.Requested();
    for (const std::string& path : requested) {
        EXPECT_FALSE(path.starts_with("/private/")) << path;
        EXPECT_EQ(path.find(':'), std::string::npos) << path;
        EXPECT_EQ(path.find("%2e"), std::string::npos) << path;
    }
    EXPECT_EQ(CountOf(requested, "/scope/upper.html"), 1u);
    EXPECT_TRUE(std::filesystem::exists(temp_.Path("site/upper.html")));

    const std::string links = LinkList();
    for (const std::string& line : std::vector<std::string>{
             "Ho;" + origin + "/private/admin.html", "Ho;" + origin + "/private/key.html",
             "Wp;" + origin + "/scope/%2e%2e/private/enc.html", "Wp;file://localhost/etc/passwd",
             "Wp;file:x.html", "Wp;file:/etc/passwd"}) {
        EXPECT_NE(links.find(line + "\r\n"), std::string::npos) << line << "\n" << links;
    }
}

// An endless calendar (each month links to the next) and a page whose relative
// link repeats its folder at every step ("x/" on ".../x/"). The server stops
// after kPages months and kLevels folders, so that a run without detection
// ends too.
class TrapsTest : public HostileAddressesTest {
protected:
    static constexpr int kPages = 300;
    static constexpr int kLevels = 30;

    TrapsTest()
        : server_({TRoute("/index.html",
                          "<a href=\"cal.php?month=0\">calendar</a><a href=\"grow/\">folders</a>",
                          {{"Content-Type", "text/html"}}),
                   TRoute("/cal.php", Calendar), TRoute(R"(/grow/.*)", Growing)}) {}

    static void Calendar(const httplib::Request& request, httplib::Response& response) {
        const int month = std::stoi(request.get_param_value("month"));
        std::string body = "<a href=\"index.html\">home</a>";
        if (month > 0)
            body += "<a href=\"cal.php?month=" + std::to_string(month - 1) + "\">back</a>";
        if (month + 1 < kPages)
            body += "<a href=\"cal.php?month=" + std::to_string(month + 1) + "\">next</a>";
        response.set_content(body, "text/html");
    }
    static void Growing(const httplib::Request& request, httplib::Response& response) {
        const auto depth = std::count(request.path.begin(), request.path.end(), '/');
        response.set_content(depth <= kLevels ? "<a href=\"x/\">deeper</a>" : "<p>end</p>",
                             "text/html");
    }

    std::size_t CalendarPages() { return CountOf(server_.Requested(), "/cal.php"); }
    std::size_t FolderPages() {
        const std::vector<std::string> requested = server_.Requested();
        return static_cast<std::size_t>(
            std::count_if(requested.begin(), requested.end(),
                          [](const std::string& path) { return path.starts_with("/grow/"); }));
    }

    LoopbackServer server_;
};

TEST_F(TrapsTest, RunawayPatternsAreStoppedAndListed) {
    Download(server_.Url("/index.html"));

    EXPECT_EQ(CalendarPages(), static_cast<std::size_t>(kMaxQueryChain));
    // "/grow/" and the four folders below it that name "x" at most four times.
    EXPECT_EQ(FolderPages(), static_cast<std::size_t>(kMaxSegmentRepeats + 1));
    const std::string links = LinkList();
    const std::string month = server_.Url("/cal.php?month=" + std::to_string(kMaxQueryChain));
    EXPECT_NE(links.find("Tr;" + month + "\r\n"), std::string::npos) << links;
    EXPECT_NE(links.find("Tr;" + server_.Url("/grow/x/x/x/x/x/") + "\r\n"), std::string::npos)
        << links;
}

TEST_F(TrapsTest, WithoutDetectionTheWholeAddressSpaceIsFollowed) {
    site_.SetDetectTraps(false);
    Download(server_.Url("/index.html"));

    EXPECT_EQ(CalendarPages(), static_cast<std::size_t>(kPages));
    EXPECT_EQ(FolderPages(), static_cast<std::size_t>(kLevels));
    EXPECT_EQ(LinkList().find("Tr;"), std::string::npos);
}

}  // namespace
}  // namespace quillon
