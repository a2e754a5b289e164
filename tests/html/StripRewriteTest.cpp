// Rewrite mode: pages in, pages out, byte for byte, for a site that holds
// every address locally or none, at dial-protection levels 0, 2 and 4.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "StripTestSupport.h"
#include "html/FastHTMLParser.h"

namespace quillon {
namespace {

using testing::Site;

// One rewrite row: a label, the page, whether the site holds every address locally, the
// dial-protection level, and the exact bytes expected.
struct RewriteCase {
    const char* name;
    const char* input;
    bool local;
    int level;
    std::string expected;
};

// Prints only the label for a failing parameter instead of the whole row.
void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

// The confirmation dial protection gives an href to address (a plain one,
// needing no escaping).
std::string OnClick(const std::string& address) {
    // Builds the onclick the parser adds to a dial-protected link: a confirm dialog naming the
    // address, then href set to the address on yes and to javascript:void(0) otherwise. The
    // address goes in unescaped, so this helper fits only addresses without quotes, "<", ">" or
    // "&", which the parser writes escaped.
    return "onclick=\"if(confirm('Marlowe Pro Dial Protection\\n\\nAre you sure you want to open "
           "the page " +
           address +
           "?\\n\\n(To alter dial protection settings open Options|options in Marlowe Pro)')) "
           "{href='" +
           address + "'}else{href='javascript:void(0)'}\"";
}

// The expected output for a remote href at level 4: the value becomes "Dial Protected", quillonwas
// keeps the absolute address, and the confirmation handler follows.
const std::string kDialProtected =
    "<tag href=\"Dial Protected\"  quillonwas=\"http://host/image.jpg\"  " +
    OnClick("http://host/image.jpg") + " >";

// Local rows make addresses relative and add quillonwas with the value as read. Remote rows make
// them absolute; at level 2 an image src, srcset or poster moves into quillonattrwas and
// quillonlinkwas, and at level 4 an href gets the confirmation while script and style addresses go
// to the protect page. A news link at level 2 is also sent to the protect page. A bare value
// holding a double quote is single-quoted, and one holding both quotes stays bare. A link into the
// page itself keeps only its fragment.
const RewriteCase kCases[] = {
    // Tags without links pass through.
    {"stylesheet without href", "<link rel=\"stylesheet\">", true, 4, "<link rel=\"stylesheet\">"},
    {"stylesheet without href, remote", "<link rel=\"stylesheet\">", false, 4,
     "<link rel=\"stylesheet\">"},

    // Local links become relative and keep their value.
    {"local href", "<img href=http://host/image.jpg></body>", true, 0,
     "<img href=\"image.jpg\"  quillonwas=\"http://host/image.jpg\" ></body>"},
    {"local src, empty href", "<img src=http://host/image.jpg><a href name=upgrade><tag>", true, 0,
     "<img src=\"image.jpg\"  quillonwas=\"http://host/image.jpg\" ><a href  quillonwas "
     "name=upgrade><tag>"},
    {"local fragment", "<a href=\"page.html#part\">", true, 0,
     "<a href=\"page.html#part\"  quillonwas=\"page.html#part\" >"},
    {"place in the page itself", "<a href=\"index.html#top\">", true, 0,
     "<a href=\"#top\"  quillonwas=\"index.html#top\" >"},
    {"bare fragment", "<a href=\"#top\">", true, 4, "<a href=\"#top\">"},

    // Remote links become absolute; dial protection guards them.
    {"remote fragment", "<a href=\"page.html#part\">", false, 0,
     "<a href=\"http://host/page.html#part\" >"},
    {"remote href, level 0", "<tag href=http://host/image.jpg>", false, 0,
     "<tag href=\"http://host/image.jpg\" >"},
    {"remote href, level 2", "<tag href=http://host/image.jpg>", false, 2,
     "<tag href=\"http://host/image.jpg\" >"},
    {"remote href, level 4", "<tag href=http://host/image.jpg>", false, 4, kDialProtected},
    {"remote src, level 0", "<img src=image.jpg>", false, 0,
     "<img src=\"http://host/image.jpg\" >"},
    {"remote src, level 2", "<img src=image.jpg>", false, 2,
     "<img quillonattrwas=\"src\"  quillonlinkwas=\"http://host/image.jpg\" >"},
    {"local src, level 4", "<img src=image.jpg>", true, 4,
     "<img src=\"image.jpg\"  quillonwas=\"image.jpg\" >"},

    // Values that are no addresses.
    {"mailto", "<a href=\"mailto:me@host\">", false, 4, "<a href=\"mailto:me@host\">"},
    {"news, level 0", "<a href=\"nntp://news/group\">", false, 0, "<a href=\"nntp://news/group\">"},
    {"news, level 2", "<a href=nntp://news/group>", false, 2,
     "<a href=\"Quillon/protected.html#link=nntp://news/group\"  quillonwas=\"nntp://news/group\" "
     ">"},
    {"javascript", "<a href=\"javascript:go('a.html')\">", false, 4,
     "<a href=\"javascript:go('a.html')\">"},
    {"javascript with tab", "<a href=\"java\tscript:go()\">", true, 4,
     "<a href=\"java\tscript:go()\">"},
    {"data", "<img src=\"data:image/png;base64,iVBORw0=\">", false, 2,
     "<img src=\"data:image/png;base64,iVBORw0=\">"},
    {"tel", "<a href=\"tel:+123\">", true, 0, "<a href=\"tel:+123\">"},

    // Addresses as browsers read them.
    {"white space around", "<a href=\" page.html\n\">", false, 0,
     "<a href=\"http://host/page.html\" >"},
    {"line break inside", "<a href=\"pa\nge.html\">", false, 0,
     "<a href=\"http://host/page.html\" >"},
    {"secure kept", "<a href=\"https://secure/x.html\">", false, 0,
     "<a href=\"https://secure/x.html\" >"},
    {"protocol-relative", "<img src=\"//cdn/i.png\">", false, 0, "<img src=\"http://cdn/i.png\" >"},

    // Values that would leave their quote are quoted otherwise.
    {"quote in bare value", "<a href=x\"onmouseover=\"alert(1)>", false, 0,
     "<a href='http://host/x\"onmouseover=\"alert(1)' >"},
    // Both quotes: only unquoted does the value read back as itself.
    {"both quotes in bare value", "<a href=x\"y'z>", false, 0,
     "<a href=http://host/x\"y'z >"},

    // base: links resolve against it, and it is disabled so that relative
    // links stay on the local copy.
    {"base, local", "<base href=\"http://host/dir/\"><a href=\"x.html\">", true, 0,
     "<base quillonattrwas=\"href\"  quillonlinkwas=\"http://host/dir/\" ><a href=\"dir/x.html\"  "
     "quillonwas=\"x.html\" >"},
    {"base, remote", "<base href=\"http://host/dir/\"><a href=\"x.html\">", false, 4,
     "<base quillonattrwas=\"href\"  quillonlinkwas=\"http://host/dir/\" ><a href=\"Dial "
     "Protected\"  quillonwas=\"http://host/dir/x.html\"  " +
         OnClick("http://host/dir/x.html") + " >"},
    {"base before it", "<style>p{background:url(i.png)}</style><base href=\"/dir/\">", false, 0,
     "<style>p{background:url(http://host/dir/i.png)}</style><base quillonattrwas=\"href\"  "
     "quillonlinkwas=\"/dir/\" >"},

    // applet: codebase is a folder, code lies in it.
    {"applet with codebase", "<applet codebase=http://host/sub/ code=file.flash>", true, 0,
     "<applet codebase=\"sub/\"  quillonwas=http://host/sub/ code=\"file.flash\"  "
     "quillonwas=file.flash >"},
    {"applet code first", "<applet code=a.class codebase=http://host/sub/>", true, 0,
     "<applet code=\"a.class\"  quillonwas=a.class codebase=\"sub/\"  quillonwas=http://host/sub/ "
     ">"},
    {"applet without codebase", "<applet code=http://host/sub/file.flash>", true, 0,
     "<applet code=\"sub/file.flash\"  quillonwas=http://host/sub/file.flash >"},
    {"applet remote", "<applet code=x.class>", false, 0,
     "<applet quillonattrwas=\"code\"  quillonlinkwas=x.class >"},

    // CSS.
    {"style element",
     "<style>background: url(\"http://host/script.html\") there "
     "url(http://host/script.html)</script>",
     true, 4, "<style>background: url(\"script.html\") there url(script.html)</script>"},
    {"style attribute", "<body style='text: url(\"http://host/script.html\") end'>", true, 4,
     "<body style='text: url(\"script.html\") end' >"},
    {"style remote, level 2", "<p style=\"background:url(i.png)\">", false, 2,
     "<p style=\"background:url(http://host/i.png)\" >"},
    {"style remote, level 4", "<style>@import \"s.css\";</style>", false, 4,
     "<style>@import \"Quillon/protected.html#link=http://host/s.css\";</style>"},
    {"style data url", "<style>p{background:url(data:image/png;base64,AA==)}</style>", false, 4,
     "<style>p{background:url(data:image/png;base64,AA==)}</style>"},

    // Scripts.
    {"script strings",
     "<script>hello \"http://host/script.html\" there \"http://host/script.html\"</script>", true,
     4, "<script>hello \"script.html\" there \"script.html\"</script>"},
    {"script concatenation", "<script>+ \"http://host/script.html\"</script>", true, 4,
     "<script>+ \"http://host/script.html\"</script>"},
    {"script append", "<script>u += 'x.js'</script>", true, 0, "<script>u += 'x.js'</script>"},
    {"event attribute", "<tag onclick='text \"http://host/script.html\" end'>", true, 4,
     "<tag onclick='text \"script.html\" end' >"},
    {"unquoted event attribute",
     "<tag onclick=go(\"http://host/a.html\") title=\"http://host/b.html\">", true, 0,
     "<tag onclick=go(\"a.html\") title=\"http://host/b.html\">"},
    // A string is made absolute nowhere: the script may use it as data.
    {"script remote, level 2", "<script>go(\"page.php?id=1\")</script>", false, 2,
     "<script>go(\"page.php?id=1\")</script>"},
    {"script remote, level 4", "<script>go(\"page.php?id=1\")</script>", false, 4,
     "<script>go(\"Quillon/protected.html#link=http://host/page.php?id=1\")</script>"},
    {"script escaped slashes, remote", "<script>var u=\"http:\\/\\/host\\/a.js\";</script>", false,
     0, "<script>var u=\"http:\\/\\/host\\/a.js\";</script>"},
    {"script escaped slashes, local", "<script>var u=\"http:\\/\\/host\\/a.js\";</script>", true, 0,
     "<script>var u=\"a.js\";</script>"},
    {"script prose", "<script>say(\"Done. OK\", \"Are you sure?\", \"0.75\")</script>", false, 4,
     "<script>say(\"Done. OK\", \"Are you sure?\", \"0.75\")</script>"},
    // The undo cuts script strings at an older version's dial-protection mark.
    {"script path holding the older mark",
     "<base href=\"http://host/Dial Protect=/\"><script>go('a.js')</script>", true, 0,
     "<base quillonattrwas=\"href\"  quillonlinkwas=\"http://host/Dial Protect=/\" "
     "><script>go('Dial%20Protect=/a.js')</script>"},
    {"script address holding the older mark",
     "<base href=\"http://host/Dial Protect=/\"><script>go('a.js')</script>", false, 4,
     "<base quillonattrwas=\"href\"  quillonlinkwas=\"http://host/Dial Protect=/\" "
     "><script>go('Quillon/protected.html#link=http://host/Dial%20Protect=/a.js')</script>"},
    {"unquoted style attribute, path with a space",
     "<base href=\"a b/\"><p style=background:url(c.png)>", true, 0,
     "<base quillonattrwas=\"href\"  quillonlinkwas=\"a b/\" ><p "
     "style=\"background:url(a\\ b/c.png)\" >"},
    {"script other scheme", "<script>open('mailto:me@host.com')</script>", false, 4,
     "<script>open('mailto:me@host.com')</script>"},

    // embed, param and form.
    {"param", "<param value=\"sub.flv\">", true, 0,
     "<param value=\"sub.flv\"  quillonwas=\"sub.flv\" >"},
    {"param setting", "<param name=quality value=high>", false, 4,
     "<param name=quality value=high>"},
    {"embed", "<embed src=sub.flv>", true, 4, "<embed src=\"sub.flv\"  quillonwas=\"sub.flv\" >"},
    {"several embeds", "<embed src=a.flv><p><embed src=b.flv>", true, 0,
     "<embed src=\"a.flv\"  quillonwas=\"a.flv\" ><p><embed src=\"b.flv\"  quillonwas=\"b.flv\" >"},
    {"embed remote", "<embed src=a.flv>", false, 4, "<embed src=\"http://host/a.flv\" >"},
    {"form local", "<form action=sub.php>", true, 4,
     "<form action=\"sub.php\"  quillonwas=\"sub.php\" >"},
    {"form remote", "<form action=sub.php>", false, 4, "<form action=\"http://host/sub.php\" >"},
    {"forms remote", "<form action=a><form method=b action=c>", false, 4,
     "<form action=\"http://host/a\" ><form method=b action=\"http://host/c\" >"},

    // Meta refresh.
    {"refresh content", "<meta http-equiv=\"refresh\" content=\"5, url=http://host/next.html\">",
     true, 0,
     "<meta http-equiv=\"refresh\" content=\"5, url=next.html\"  quillonwas=\"5, "
     "url=http://host/next.html\" >"},
    {"refresh url attribute", "<meta http-equiv=refresh url=http://host/next.html>", true, 0,
     "<meta http-equiv=refresh url=\"next.html\"  quillonwas=http://host/next.html >"},
    {"refresh remote, level 4", "<meta http-equiv=\"Refresh\" content=\"0; URL='next.html'\">",
     false, 4,
     "<meta http-equiv=\"Refresh\" content=\"0; "
     "URL='Quillon/protected.html#link=http://host/next.html'\"  quillonwas=\"0; "
     "URL='next.html'\" >"},
    {"refresh content first", "<meta content=\"0;url=next.html\" http-equiv=\"refresh\">", true, 0,
     "<meta content=\"0;url=next.html\"  quillonwas=\"0;url=next.html\" http-equiv=\"refresh\">"},
    {"refresh without address", "<meta http-equiv=\"refresh\" content=\"30\">", false, 4,
     "<meta http-equiv=\"refresh\" content=\"30\">"},

    // srcset and poster.
    {"srcset local", "<img srcset=\"a.jpg 1x, http://host/b.jpg 2x\" src=a.jpg>", true, 4,
     "<img srcset=\"a.jpg 1x, b.jpg 2x\"  quillonwas=\"a.jpg 1x, http://host/b.jpg 2x\" "
     "src=\"a.jpg\"  quillonwas=\"a.jpg\" >"},
    {"srcset remote, level 0", "<source srcset=\"a.jpg 1x,b.jpg 480w\">", false, 0,
     "<source srcset=\"http://host/a.jpg 1x,http://host/b.jpg 480w\"  quillonwas=\"a.jpg 1x,b.jpg "
     "480w\" >"},
    {"srcset remote, level 2", "<img srcset=\"a.jpg 1x\">", false, 2,
     "<img quillonattrwas=\"srcset\"  quillonlinkwas=\"a.jpg 1x\" >"},
    {"srcset with data url", "<img srcset=\"data:image/png;base64,AA,BB 1x, b.jpg 2x\">", true, 0,
     "<img srcset=\"data:image/png;base64,AA,BB 1x, b.jpg 2x\"  "
     "quillonwas=\"data:image/png;base64,AA,BB 1x, b.jpg 2x\" >"},
    {"srcset on another tag", "<div srcset=\"a.jpg 1x\">", true, 0, "<div srcset=\"a.jpg 1x\">"},
    {"poster", "<video poster=p.jpg>", true, 0, "<video poster=\"p.jpg\"  quillonwas=\"p.jpg\" >"},
    {"poster remote, level 2", "<video poster=p.jpg>", false, 2,
     "<video quillonattrwas=\"poster\"  quillonlinkwas=\"http://host/p.jpg\" >"},
    {"poster on another tag", "<div poster=p.jpg>", true, 0, "<div poster=p.jpg>"},

    // integrity goes with a local script or style sheet.
    {"integrity, local script",
     "<script integrity=\"sha384-abc\" src=\"http://host/app.js\"></script>", true, 0,
     "<script quillonattrwas=\"integrity\"  quillonlinkwas=\"sha384-abc\" src=\"app.js\"  "
     "quillonwas=\"http://host/app.js\" ></script>"},
    {"integrity, local style sheet", "<link href=s.css integrity=sha384-x rel=stylesheet>", true, 0,
     "<link href=\"s.css\"  quillonwas=\"s.css\" quillonattrwas=\"integrity\"  "
     "quillonlinkwas=sha384-x rel=stylesheet>"},
    {"integrity, remote script", "<script integrity=\"sha384-abc\" src=\"app.js\"></script>", false,
     0, "<script integrity=\"sha384-abc\" src=\"http://host/app.js\" ></script>"},

    // The page's own folder is "./": an empty link would be the page itself.
    {"own folder, local", "<a href=\"http://host/\">", true, 0,
     "<a href=\"./\"  quillonwas=\"http://host/\" >"},

    // A local path holding a quote is escaped by its code in a script string
    // or style url, so it ends no attribute around it.
    {"double quote in event and style attributes",
     "<base href=t\"htp://host/\"><p onclick=\"go('a.png')\" style=\"background:url(b.png)\">",
     true, 0,
     "<base quillonattrwas=\"href\"  quillonlinkwas='t\"htp://host/\"' ><p "
     "onclick=\"go('t\\x22htp://host/a.png')\" style=\"background:url(t\\22htp://host/b.png)\" >"},
    {"single quote in event and style attributes",
     "<base href=t'htp://host/><p onclick='go(\"a.png\")' style='background:url(\"b.png\")'>", true,
     0,
     "<base quillonattrwas=\"href\"  quillonlinkwas=\"t'htp://host/\" ><p "
     "onclick='go(\"t\\x27htp://host/a.png\")' "
     "style='background:url(\"t\\27htp://host/b.png\")' >"},

    // The marks of an earlier rewrite are undone first.
    {"undo, then local", "<img src=test quillonwas=\"http://host/link\" param=value>", true, 0,
     "<img src=\"link\"  quillonwas=\"http://host/link\" param=value>"},
};

// Value-parameterized fixture whose rows come from kCases.
class StripRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(StripRewrite, WritesThePage) {
    const RewriteCase& c = GetParam();
    // Site is built from the row's local flag and level; Rewrite returns the page as written.
    Site site(c.local, c.level);
    EXPECT_EQ(site.Rewrite(c.input), c.expected);
}

// gtest accepts only letters, digits and underscores in parameter names, so each other character
// becomes "_". Labels must stay distinct after that change.
INSTANTIATE_TEST_SUITE_P(Cases, StripRewrite, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

// A local site at level 4 still makes addresses relative; only the quillonwas marks are missing.
TEST(StripRewriteSettings, KeepOriginalsOffWritesNoMarks) {
    Site local(true, 4);
    local.parser.KeepOriginals = false;
    EXPECT_EQ(local.Rewrite("<img src=http://host/image.jpg><a href=\"x.html\">"),
              "<img src=\"image.jpg\" ><a href=\"x.html\" >");
    Site remote(false);
    remote.parser.KeepOriginals = false;
    // Remote links are made absolute with no marks, and the script string a.js is left as written.
    EXPECT_EQ(remote.Rewrite("<a href=x.html><img src=i.png><script>go('a.js')</script>"),
              "<a href=\"http://host/x.html\" ><img src=\"http://host/i.png\" "
              "><script>go('a.js')</script>");
    // The integrity attribute of a local script is dropped outright, without the quillonattrwas
    // copy it gets when originals are kept.
    EXPECT_EQ(local.Rewrite("<script src=a.js integrity=sha></script>"),
              "<script src=\"a.js\" ></script>");
}

// The page address is https here, so a protocol-relative image takes https, and the upper-case
// scheme is written in lower case.
TEST(StripRewriteSettings, SecureAddressesTurnPlainOnlyWhenAsked) {
    testing::EventLogLines log;
    Site site(false);
    const char* page = "<a href=\"HTTPS://secure/x.html\"><img src=\"//cdn/i.png\">";
    // A link that stays on line is written as its canonical address.
    EXPECT_EQ(site.Rewrite(page, dtHTML, "https://secure/"),
              "<a href=\"https://secure/x.html\" ><img src=\"https://cdn/i.png\" >");
    EXPECT_TRUE(log.Lines().empty());

    // With RewriteHttps on, both addresses become http. Only the explicit HTTPS link logs a from
    // and to pair; the protocol-relative one logs nothing.
    site.parser.RewriteHttps = true;
    EXPECT_EQ(site.Rewrite(page, dtHTML, "https://secure/"),
              "<a href=\"http://secure/x.html\" ><img src=\"http://cdn/i.png\" >");
    const std::vector<std::string> expected = {"https from: HTTPS://secure/x.html",
                                               "https to: http://secure/x.html"};
    EXPECT_EQ(log.Lines(), expected);
}

// With AllowHTTPS off at level 2, an https href is no longer a link and goes to the protect page
// with a quillonwas mark, while the same address in a script string is left alone.
TEST(StripRewriteSettings, SecureAddressesAreNoLinksWhenNotAllowed) {
    Site site(false, 2);
    site.parser.AllowHTTPS = false;
    EXPECT_EQ(site.Rewrite("<a href=\"https://secure/\"><script>go('https://secure/')</script>"),
              "<a href=\"Quillon/protected.html#link=https://secure/\"  "
              "quillonwas=\"https://secure/\" ><script>go('https://secure/')</script>");
}

// With no OnLocalName set, no address is held locally, so every link comes out absolute. An empty
// form action resolves to the page's own address.
TEST(StripRewriteSettings, WithoutLocalNameHandlerEveryLinkIsAbsolute) {
    TFastStripParser parser;
    EXPECT_EQ(parser.ParseText(pmRewrite, dtHTML, "<a href=x.html><form action=\"\">", 0,
                               "http://host/dir/page.html", "/tmp/page.html"),
              "<a href=\"http://host/dir/x.html\" ><form action=\"http://host/dir/page.html\" >");
}

// Script and style documents.
TEST(StripRewriteSettings, ScriptAndStyleFiles) {
    Site site(true);
    // In a script file, an absolute local address becomes relative, while the pieces of a
    // concatenation are left as they are.
    EXPECT_EQ(site.Rewrite("load('http://host/a.js'); x = 'b' + 'c.js';", dtScript),
              "load('a.js'); x = 'b' + 'c.js';");
    EXPECT_EQ(
        site.Rewrite("@import url(\"http://host/s.css\"); p { background: url(i.png) }", dtCSS),
        "@import url(\"s.css\"); p { background: url(i.png) }");
    // Once the site stops holding addresses, the same relative style url becomes absolute against
    // the page.
    site.holdsAll = false;
    EXPECT_EQ(site.Rewrite("p { background: url(i.png) }", dtCSS),
              "p { background: url(http://host/i.png) }");
}

// The confirmation script holds any address safely: it cannot end the
// attribute, and it cannot end the script's strings.
TEST(StripRewriteDialProtection, HostileAddressStaysInsideTheScript) {
    // At level 4 a remote href gets the confirmation handler, whatever characters the address
    // holds.
    Site site(false, 4);
    // The double quote becomes \x22, so it ends neither the attribute nor the script string, and
    // "<", ">" and "&" become entities. quillonwas keeps the raw value in single quotes.
    const std::string out = site.Rewrite("<a href='http://evil/x\");alert(1)//<b>&'>");
    EXPECT_EQ(out,
              "<a href=\"Dial Protected\"  quillonwas='http://evil/x\");alert(1)//<b>&'  "
              "onclick=\"if(confirm('Marlowe Pro Dial Protection\\n\\nAre you sure you want to "
              "open the page http://evil/x\\x22);alert(1)//&lt;b&gt;&amp;?\\n\\n(To alter dial "
              "protection settings open Options|options in Marlowe Pro)')) "
              "{href='http://evil/x\\x22);alert(1)//&lt;b&gt;&amp;'}else{href='javascript:void(0)'}"
              "\" >");

    // An address with single quotes is checked by reading the output back, not by comparing bytes.
    const std::string single = site.Rewrite("<a href=\"http://evil/x');alert(1);('\">");
    TFastHTMLParser reread;
    reread.ReadHTMLString(single, dtHTML);
    // One tag with exactly three parameters (href, quillonwas, onclick) shows that the address
    // opened no new tag or attribute.
    ASSERT_EQ(reread.TagCount(), 1);
    const TTagData& tag = reread.Tag(0);
    ASSERT_EQ(tag.ParamCount(), 3);
    EXPECT_TRUE(tag.Param(2).NameEquals("onclick"));
    // Each single quote must come back as \x27 inside the href assignment, so it cannot close the
    // script's quoted string.
    const std::string script = tag.Param(2).GetValue();
    EXPECT_NE(script.find("{href='http://evil/x\\x27);alert(1);(\\x27'}"), std::string::npos)
        << script;
}

}  // namespace
}  // namespace quillon
