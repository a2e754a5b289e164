// Discover mode: which addresses a page reports, and how.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "StripTestSupport.h"
#include "foundation/Exceptions.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using testing::kPage;
using testing::Site;

// address, isPage, kind
using Found = std::tuple<std::string, int, int>;

// One parameter row holds a label, a page and the reports it should give. Only the expected list
// is sorted before comparing, so Site::Discover must hand its reports back already in sorted
// order.
struct DiscoverCase {
    const char* place;
    const char* input;
    std::vector<Found> expected;
};

// Without this, gtest would print the whole struct for a failing parameter; here the label alone
// names the row.
void PrintTo(const DiscoverCase& c, std::ostream* os) {
    *os << c.place;
}

const DiscoverCase kCases[] = {
    {"href", "<a href=\"a.html#part\">", {{"http://host/a.html", 1, 0}}},
    {"href of an area", "<area href=/map/b.html>", {{"http://host/map/b.html", 1, 0}}},
    {"base and the links after and before it",
     "<img src=first.png><base href=\"http://other/dir/\"><a href=a.html>",
     {{"http://other/dir/", 1, 0},
      {"http://other/dir/a.html", 1, 0},
      {"http://other/dir/first.png", 0, 16}}},
    {"meta refresh content",
     "<meta http-equiv=\"refresh\" content=\"0; url=next.html\">",
     {{"http://host/next.html", 1, 0}}},
    {"meta refresh url attribute",
     "<meta http-equiv=refresh url=next.html>",
     {{"http://host/next.html", 1, 0}}},
    {"meta without refresh", "<meta name=\"x\" content=\"0; url=next.html\">", {}},
    {"link href", "<link rel=stylesheet href=s.css>", {{"http://host/s.css", 0, 0}}},
    {"frames and scripts",
     "<frame src=f.html><iframe src=i.html></iframe><script src=j.js></script>",
     {{"http://host/f.html", 0, 0}, {"http://host/i.html", 0, 0}, {"http://host/j.js", 0, 0}}},
    {"applet",
     "<applet codebase=classes/ code=A.class archive=a.jar>",
     {{"http://host/classes/A.class", 0, 0}, {"http://host/a.jar", 0, 16}}},
    {"applet with fragments",
     "<applet codebase=\"#lasses/\" code=\"Game.class#x\">",
     {{"http://host/Game.class", 0, 0}}},
    {"embedded attributes",
     "<img src=i.png lowsrc=l.png dynsrc=d.avi><body background=bg.gif>"
     "<object data=o.swf codebase=http://plugins/><embed src=e.mid pluginspage=http://plug/>",
     {{"http://host/bg.gif", 0, 16},
      {"http://host/d.avi", 0, 16},
      {"http://host/e.mid", 0, 16},
      {"http://host/i.png", 0, 16},
      {"http://host/l.png", 0, 16},
      {"http://host/o.swf", 0, 16},
      {"http://plug/", 0, 16},
      {"http://plugins/", 0, 16}}},
    {"param",
     "<param name=movie value=m.swf><param name=quality value=high>",
     {{"http://host/m.swf", 0, 16}}},
    {"form", "<form action=\"find.php\" method=post>", {{"http://host/find.php", 0, 16}}},
    {"script strings",
     "<script>var a = \"data.json\", b = 'x' + \"tail.html\", c = \"Done. OK\";</script>",
     {{"http://host/data.json", 0, 16}}},
    {"script data and patterns",
     "<script>var i = [\"library/xml.dom\", \"about.rst\", \"div.body\", \"(?:\", \"0.2em\", "
     "\".html\"]; img = \"_images/pic.png\";</script>",
     {{"http://host/_images/pic.png", 0, 16}}},
    {"event attributes",
     "<div onclick=\"go('next.php?id=1')\" onmouseover='show(\"pic.gif\")'>",
     {{"http://host/next.php?id=1", 0, 16}, {"http://host/pic.gif", 0, 16}}},
    {"style element",
     "<style>@import \"imp.css\"; b { background: url(\"bg2.png\") } i { src: url(f.woff) "
     "}</style>",
     {{"http://host/bg2.png", 0, 16},
      {"http://host/f.woff", 0, 16},
      {"http://host/imp.css", 0, 16}}},
    {"style attribute", "<p style=\"background: url('st.png')\">", {{"http://host/st.png", 0, 16}}},
    {"srcset",
     "<img srcset=\"s1.png 1x, s2.png 2x\"><picture><source srcset=\"w.webp 480w\">",
     {{"http://host/s1.png", 0, 16}, {"http://host/s2.png", 0, 16}, {"http://host/w.webp", 0, 16}}},
    {"poster",
     "<video poster=p.jpg src=v.mp4>",
     {{"http://host/p.jpg", 0, 16}, {"http://host/v.mp4", 0, 16}}},
    {"secure addresses stay secure",
     "<a href=\"https://secure/a.html\"><img src=//cdn/i.png>",
     {{"http://cdn/i.png", 0, 16}, {"https://secure/a.html", 1, 0}}},
    {"file addresses stay file addresses",
     "<a href=\"file://localhost/etc/passwd\"><a href=\"file:x.html\"><img "
     "src=\"file:/etc/passwd\">"
     "<a href=\"FILE:y.html\">",
     {{"FILE:y.html", 1, 0},
      {"file://localhost/etc/passwd", 1, 0},
      {"file:/etc/passwd", 0, 16},
      {"file:x.html", 1, 0}}},
    {"values that are no addresses",
     "<a href=\"#top\"><a href=\"mailto:me@host\"><a href=\"nntp://news/g\">"
     "<a href=\"javascript:go('a.html')\"><a href=\"tel:+1\"><img "
     "src=\"data:image/gif;base64,R0==\">"
     "<style>p{background:url(data:image/png;base64,AA==)}</style>"
     "<script>x = \"mailto:me@host.com\"</script>",
     {}},
    {"marks of an earlier rewrite",
     "<img src=\"image.jpg\"  quillonwas=\"http://host/img/image.jpg\" ><a "
     "quillonattrwas=\"href\"  quillonlinkwas=\"http://host/away.html\" >",
     {{"http://host/away.html", 1, 0}, {"http://host/img/image.jpg", 0, 16}}},
};

class StripDiscover : public ::testing::TestWithParam<DiscoverCase> {};

// The lists are compared whole, so a missing, extra or repeated report fails the row.
TEST_P(StripDiscover, ReportsEveryLink) {
    Site site;
    std::vector<Found> found;
    for (const testing::Report& r : site.Discover(GetParam().input)) {
        found.emplace_back(r.address, r.isPage, r.kind);
    }
    std::vector<Found> expected = GetParam().expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(site.asked.empty());  // discover mode never asks for local names
}

// ValuesIn runs ReportsEveryLink once for each row of kCases.
INSTANTIATE_TEST_SUITE_P(Places, StripDiscover, ::testing::ValuesIn(kCases));

TEST(StripDiscoverDetails, ReportsCarryLocalNameAndLevel) {
    Site site;
    const std::vector<testing::Report> expected = {
        {"http://host/sub/a.html", 1, 0, "/site/sub/a.html", "", "", 7},
        {"http://other/b.png", 0, 16, "/site/other/b.png", "", "", 7},
    };
    EXPECT_EQ(site.Discover("<a href=sub/a.html><img src=http://other/b.png>"), expected);
}

// ProcessURL resolves against PageAddress and keeps the fragment in newValue, though the report
// drops it. Discover mode sets isLocal false even when it came in true. The Level set here, 12,
// goes into every report.
TEST(StripDiscoverDetails, ProcessURLAndProcessLinkPassTheirArguments) {
    Site site;
    site.parser.PageAddress = "http://host/dir/page.html";
    site.parser.Level = 12;
    std::string newValue;
    bool isLocal = true;
    site.parser.ProcessURL("moved.html#x", "login", ltEmbedded, lkStartAddress, newValue, isLocal);
    EXPECT_FALSE(isLocal);
    EXPECT_EQ(newValue, "http://host/dir/moved.html#x");
    // The query part, "q=1", and the name, "search", passed to ProcessLink appear as the report's
    // extra fields.
    site.parser.ProcessLink("find.php", lpAddress, "q=1", "search", ltEmbedded, lkStartAddress,
                            newValue, isLocal);
    site.parser.ProcessURL("next.html", "", ltPage, lkNone, newValue, isLocal);
    const std::vector<testing::Report> expected = {
        {"http://host/dir/moved.html", 0, 24, "/site/dir/moved.html", "", "login", 12},
        {"http://host/dir/find.php", 0, 24, "/site/dir/find.php", "q=1", "search", 12},
        {"http://host/dir/next.html", 1, 0, "/site/dir/next.html", "", "", 12},
    };
    EXPECT_EQ(site.reports, expected);
    // For a javascript value, ProcessLink returns false, hands the value back unchanged and
    // reports nothing, so the count stays at 3.
    EXPECT_FALSE(site.parser.ProcessLink("javascript:x()", lpAddress, {}, {}, ltEmbedded, lkNone,
                                         newValue, isLocal));
    EXPECT_EQ(newValue, "javascript:x()");
    EXPECT_EQ(site.reports.size(), 3u);
}

// In a script document, the string "Hello. World" is not taken for an address. Strings that are
// taken resolve against the script's own address, so lib/a.js under /js/ gives /js/lib/a.js.
TEST(StripDiscoverDetails, ScriptAndStyleDocuments) {
    Site site;
    const std::vector<testing::Report> script =
        site.Discover("load('lib/a.js'); var s = \"Hello. World\"; go(\"http://other/p.php?x=1\");",
                      dtScript, "http://host/js/main.js");
    ASSERT_EQ(script.size(), 2u);
    EXPECT_EQ(script[0].address, "http://host/js/lib/a.js");
    EXPECT_EQ(script[1].address, "http://other/p.php?x=1");
    // Style urls and @import resolve against the style sheet, so "../img/p.png" read from /css/
    // gives /img/p.png.
    const std::vector<testing::Report> style =
        site.Discover("@import url(base.css); p { background: url('../img/p.png') }", dtCSS,
                      "http://host/css/site.css");
    ASSERT_EQ(style.size(), 2u);
    EXPECT_EQ(style[0].address, "http://host/css/base.css");
    EXPECT_EQ(style[1].address, "http://host/img/p.png");
    EXPECT_EQ(style[1].kind, 16);
}

// The file entry points: the input is read, the event log names it, and in
// rewrite mode the page file is written (also over the input itself).
TEST(StripParseFiles, ReadsLogsAndWrites) {
    testing::TempFolder folder;
    testing::EventLogLines log;
    Site site(true);
    site.parser.SiteFolder = folder.Root();
    const std::string input = folder.Write("page.html.temp", "<a href=http://host/x.html>");
    // Discover mode reports the link but writes no output file, and InputFile keeps the path that
    // was read.
    site.parser.Parse(pmDiscover, input, 3, kPage, folder.Path("page.html"));
    EXPECT_EQ(site.reports.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("page.html")));
    EXPECT_EQ(site.parser.InputFile(), input);

    site.parser.Parse(pmRewrite, input, 3, kPage, folder.Path("page.html"));
    EXPECT_EQ(folder.Read("page.html"), "<a href=\"x.html\"  quillonwas=\"http://host/x.html\" >");
    EXPECT_EQ(site.parser.PageFile, "file:///" + folder.Path("page.html"));

    const std::string script = folder.Write("a.js", "go('http://host/b.js')");
    // Output and input are the same file here, so the script is rewritten in place.
    site.parser.ParseScript(pmRewrite, script, 0, kPage, script);
    EXPECT_EQ(folder.Read("a.js"), "go('b.js')");
    const std::string style = folder.Write("s.css", "p{background:url(http://host/i.png)}");
    site.parser.ParseCSS(pmRewrite, style, 0, kPage, "file:///" + style);
    EXPECT_EQ(folder.Read("s.css"), "p{background:url(i.png)}");

    // Each entry point logs one "Parse: " line naming its input file, never its output, and
    // discover logs as rewrite does.
    const std::vector<std::string> lines = {"Parse: " + input, "Parse: " + input,
                                            "Parse: " + script, "Parse: " + style};
    EXPECT_EQ(log.Lines(), lines);
}

// Neither a missing input nor an output in a missing folder is ignored; each throws EOSError to
// the caller.
TEST(StripParseFiles, FileErrorsReachTheCaller) {
    testing::TempFolder folder;
    Site site;
    EXPECT_THROW(site.parser.Parse(pmDiscover, folder.Path("missing.html"), 0, kPage,
                                   folder.Path("out.html")),
                 EOSError);
    const std::string input = folder.Write("in.html", "<p>");
    EXPECT_THROW(site.parser.Parse(pmRewrite, input, 0, kPage, folder.Path("no/such/out.html")),
                 EOSError);
}

// The page is never written through a symbolic link, and a failed write
// names the file and the system's reason.
TEST(StripParseFiles, WritesOnlyBelowTheSiteFolderAndReportsFailures) {
    testing::TempFolder folder;
    Site site;
    // The symbolic link lies inside the site folder but points outside it, so the write must be
    // refused and the target left as it was.
    site.parser.SiteFolder = folder.Root() + "site";
    std::filesystem::create_directory(folder.Path("site"));
    const std::string outside = folder.Write("outside.html", "kept");
    std::filesystem::create_symlink(outside, folder.Path("site/page.html"));
    const std::string input = folder.Write("in.html", "<p>");
    EXPECT_THROW(site.parser.Parse(pmRewrite, input, 0, kPage, folder.Path("site/page.html")),
                 EOSError);
    EXPECT_EQ(folder.Read("outside.html"), "kept");

    // The first half has already been checked when the test skips on a system without /dev/full.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // With SiteFolder set to /dev, the target lies below the site folder, so the write itself
    // fails rather than the folder rule. The message then quotes the path and the system's text,
    // and ErrorCode keeps errno.
    site.parser.SiteFolder = "/dev";
    try {
        site.parser.Parse(pmRewrite, input, 0, kPage, "/dev/full");
        ADD_FAILURE() << "no error";
    } catch (const EOSError& error) {
        EXPECT_STREQ(error.what(), "Cannot write file \"/dev/full\": No space left on device");
        EXPECT_EQ(error.ErrorCode(), ENOSPC);
    }
}

// With the output at /site/sub/page.html, the protect page under /site is reached as
// "../Quillon/protected.html".
TEST(StripParseFiles, DialProtectLinkIsRelativeToThePage) {
    Site site;
    site.parser.ParseText(pmRewrite, dtHTML, "", 0, kPage, "/site/sub/page.html");
    EXPECT_EQ(site.parser.DialProtectLink, "../Quillon/protected.html");
    // With no protect page set, the link falls back to the page's own output path.
    site.parser.DialProtectPage.clear();
    site.parser.ParseText(pmRewrite, dtHTML, "", 0, kPage, "/site/sub/page.html");
    EXPECT_EQ(site.parser.DialProtectLink, "/site/sub/page.html");
    // Discover mode leaves DialProtectLink empty. BaseAddress holds the resolved base only until
    // the next parse, which clears it.
    site.parser.ParseText(pmDiscover, dtHTML, "<base href=/x/>", 0, kPage, "/site/sub/page.html");
    EXPECT_EQ(site.parser.DialProtectLink, "");
    EXPECT_EQ(site.parser.BaseAddress, "http://host/x/");
    site.parser.ParseText(pmDiscover, dtHTML, "<p>", 0, kPage, "/site/sub/page.html");
    EXPECT_EQ(site.parser.BaseAddress, "");
}

}  // namespace
}  // namespace quillon
