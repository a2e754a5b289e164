/*
 * Tests page processing and link lookup against an on-disk file list. Entries are added as
 * finished downloads would leave them, each as a ".temp" file. PageProcess is then run on one
 * index, in rewrite or discover mode, and the files it leaves and the links it reports are
 * checked. The fixture wires the parser's OnLocalName to LinkLookup, so each link the parser meets
 * is resolved through the same list the test filled. LinkLookupTest fills a fixed set of entries
 * and calls LinkLookup directly, with and without a TKnownAddresses memo, and a last test checks
 * the root PointParserAtSite gives the parser.
 */
#include "engine/PageProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NetUtils.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The site "http://host/" downloaded into "<temp>/site/": each entry added
// with Add waits as "<local name>.temp", as a finished download leaves it.
// The parser is set up as the parse thread sets up its own.
class PageProcessTest : public ::testing::Test {
protected:
    // folder_ may be built from temp_, and files_ from folder_, only because the members are
    // declared in that order; reordering them would read an unbuilt member.
    PageProcessTest() : folder_(temp_.Path("site/")), files_("", folder_) {
        site_.SetFolder(folder_);
        site_.SetRemoteRoot("http://host/");
        PointParserAtSite(parser_, site_, dpNone);
        // Each link the parser meets becomes a local name through LinkLookup over files_; the
        // parser's own proposed name is only computed if LinkLookup asks for it, and isLocal false
        // leaves the link pointing at the web.
        parser_.OnLocalName = [this](TAbstractStripParser& sender, const std::string& address,
                                     const std::string& postData, std::string& localName,
                                     bool& isLocal) {
            isLocal = LinkLookup(
                site_, files_, address, postData, [&] { return sender.ProposedLocalName(address); },
                localName);
        };
    }

    // Registers the entry as a successful, present download of the given type and writes its
    // content to "<name>.temp", the file PageProcess reads and renames; flags such as ffEmbedded
    // go to AddFile unchanged.
    int Add(const std::string& address, const std::string& name, const std::string& type,
            const std::string& content, std::uint8_t flags = 0) {
        const int index = AddFile(files_, address, "", flags, "", -1, 0, 0, 0, folder_ + name);
        const TFileDataHandle entry = files_.Get(index);
        entry->SetStatus(FileStatus::Success);
        entry->SetFilePresent(true);
        entry->SetFileType(type);
        temp_.Write("site/" + name + ".temp", content);
        return index;
    }

    // Passes the entry's own stored URL and local name, so a test sees what PageProcess does with
    // the entry exactly as the list holds it.
    void Process(int index, TParseMode mode = pmRewrite) {
        const TFileDataHandle entry = files_.Get(index);
        PageProcess(site_, files_, parser_, mode, index, entry->GetURL(), entry->GetLocalName());
    }

    std::string Read(const std::string& name) const { return temp_.Read("site/" + name); }
    bool Exists(const std::string& name) const { return fs::exists(folder_ + name); }

    TempFolder temp_;
    const std::string folder_;
    TDiskFileList files_;
    TSite site_;
    TFastStripParser parser_;
};

// Covers one link of each kind: a held relative link stays relative, a redirect is written as its
// target, a failed entry becomes its absolute web address, and an absolute link to a held file
// becomes local.
TEST_F(PageProcessTest, RewritePointsLinksAtTheLocalCopiesAndRemovesTheTempFile) {
    const int page = Add("http://host/", "index.html", "text/html",
                         "<a href=\"style.css\">s</a><a href=\"old\">o</a>"
                         "<a href=\"missing.html\">m</a><img src=\"http://host/logo.png\">");
    Add("http://host/style.css", "style.css", "text/css", "");
    Add("http://host/logo.png", "logo.png", "image/png", "", ffEmbedded);
    // The redirect and the failed entry get no .temp file; they exist only as list entries whose
    // status is set by hand.
    const int old = AddFile(files_, "http://host/old", "", 0, "", 0, 0, 0, 0, folder_ + "old");
    const int target = Add("http://host/new.html", "new.html", "text/html", "");
    files_.Get(old)->SetStatus(FileStatus::LocationChange);
    files_.Get(old)->SetRedirectsTo(target);
    const int missing = AddFile(files_, "http://host/missing.html", "", 0, "", 0, 0, 0, 0,
                                folder_ + "missing.html");
    files_.Get(missing)->SetStatus(FileStatus::Failed);

    Process(page);

    const std::string written = Read("index.html");
    EXPECT_NE(written.find("href=\"style.css\""), std::string::npos) << written;
    EXPECT_NE(written.find("href=\"new.html\""), std::string::npos) << written;
    EXPECT_NE(written.find("href=\"http://host/missing.html\""), std::string::npos) << written;
    EXPECT_NE(written.find("src=\"logo.png\""), std::string::npos) << written;
    EXPECT_FALSE(Exists("index.html.temp"));
}

// A page whose one link would be rewritten if it were parsed.
constexpr const char* kLinkingPage = "<a href=\"http://host/logo.png\">logo</a>";

// The same linking content is stored under six names; only the plain page and the script get the
// link rewritten, while the embedded page, the copies under NoReParse and the binary are only
// renamed from .temp.
TEST_F(PageProcessTest, OnlyPagesScriptsAndStyleSheetsAreRewrittenTheRestIsRenamed) {
    Add("http://host/logo.png", "logo.png", "image/png", "png");
    struct Case {
        std::string name, type;
        std::uint8_t flags;
        bool noReParse;
        bool rewritten;
    };
    const std::vector<Case> cases = {
        {"page.html", "text/html", 0, false, true},
        {"code.js", "application/javascript", 0, false, true},  // the address is a string
        {"frame.html", "text/html", ffEmbedded, false, false},
        {"copy.html", "text/html", 0, true, false},
        {"copy.css", "text/css", 0, true, false},
        {"data.bin", "application/octet-stream", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // site_ is shared by every case, so NoReParse has to be set afresh each time or the last
        // case's value would leak into the next.
        site_.SetNoReParse(c.noReParse);
        Process(Add("http://host/" + c.name, c.name, c.type, kLinkingPage, c.flags));
        EXPECT_FALSE(Exists(c.name + ".temp"));
        const std::string written = Read(c.name);
        if (c.rewritten) {
            EXPECT_NE(written.find("href=\"logo.png\""), std::string::npos) << written;
        } else {
            EXPECT_EQ(written, kLinkingPage);
        }
    }
}

// Addresses inside script strings and CSS url() values are rewritten to the local name "logo.png"
// with the rest of the text kept byte for byte.
TEST_F(PageProcessTest, ScriptsAndStyleSheetsHaveTheirAddressesRewritten) {
    Add("http://host/logo.png", "logo.png", "image/png", "png");
    Process(Add("http://host/app.js", "app.js", "application/javascript",
                "var a = \"http://host/logo.png\";"));
    Process(Add("http://host/look.css", "look.css", "text/css",
                "body { background: url(http://host/logo.png) }"));
    EXPECT_EQ(Read("app.js"), "var a = \"logo.png\";");
    EXPECT_EQ(Read("look.css"), "body { background: url(logo.png) }");
    // A style sheet imported by another is embedded, and still leads to its pictures.
    Process(Add("http://host/imported.css", "imported.css", "text/css",
                "p { background: url(http://host/logo.png) }", ffEmbedded));
    EXPECT_EQ(Read("imported.css"), "p { background: url(logo.png) }");
}

// With its .temp in place, the download overwrites an older copy of the same name; without it,
// Process throws and the old copy is left as it was.
TEST_F(PageProcessTest, ARenameReplacesTheOldCopyButAMissingDownloadKeepsIt) {
    const int fresh = Add("http://host/a.png", "a.png", "image/png", "new");
    temp_.Write("site/a.png", "old");
    Process(fresh);
    EXPECT_EQ(Read("a.png"), "new");

    const int lost = Add("http://host/b.png", "b.png", "image/png", "");
    // The .temp is removed after Add, so the entry claims a download that is not on disk.
    fs::remove(folder_ + "b.png.temp");
    temp_.Write("site/b.png", "kept");
    EXPECT_THROW(Process(lost), std::exception);
    EXPECT_EQ(Read("b.png"), "kept");
}

TEST_F(PageProcessTest, APageIsStoredUnderTheNameItsLinksAreGiven) {
    // page.php served as HTML; the page linking to it is processed first.
    struct Case {
        bool changeExtensions;
        std::string stored;
    };
    // With change extensions on, a page.php served as text/html is stored and linked as
    // "page.php.html"; with it off, both stay "page.php".
    for (const Case& c : {Case{true, "page.php.html"}, Case{false, "page.php"}}) {
        SCOPED_TRACE(c.stored);
        // Clearing the list lets each case start from fresh entries; the files on disk from the
        // earlier case stay and are overwritten.
        files_.Clear();
        site_.SetChangeExtensions(c.changeExtensions);
        const int linking =
            Add("http://host/", "index.html", "text/html", "<a href=\"page.php\">p</a>");
        const int page = Add("http://host/page.php", "page.php", "text/html", "<p>");
        // The linking page is processed before the target, so its link is written from the planned
        // name before the target file itself is stored.
        Process(linking);
        Process(page);
        EXPECT_NE(Read("index.html").find("href=\"" + c.stored + "\""), std::string::npos);
        EXPECT_EQ(Read(c.stored), "<p>");
        // The entry is left as it was: the name is stored, and marked, once
        // the whole site has been processed.
        EXPECT_EQ(files_.Get(page)->GetFlags(), 0);
        EXPECT_EQ(files_.Get(page)->GetLocalName(), folder_ + "page.php");
    }
}

// Discover mode reports links instead of writing the page: the .temp stays and no final file
// appears, and each report carries the entry's index as its level.
TEST_F(PageProcessTest, DiscoverReportsTheLinksAndPerformsTheEntrysWebAction) {
    auto filler = std::make_unique<TWAFormFiller>();
    filler->Name = "search";
    filler->SetFromRequest("http://host/find.php?q=word", "");
    site_.WebActions().Add(std::move(filler));

    const std::string page =
        "<a href=\"next.html\">n</a><form action=\"find.php\"><input name=q>"
        "<input type=submit></form>";
    struct Case {
        std::string action;
        bool submitted;
    };
    // Only an action name that matches a registered web action submits the form; an unknown name
    // and an empty one both report just the links.
    for (const Case& c : {Case{"search", true}, Case{"unknown", false}, Case{"", false}}) {
        SCOPED_TRACE(c.action);
        files_.Clear();
        const int index = Add("http://host/", "index.html", "text/html", page);
        files_.Get(index)->SetDLActionName(c.action);
        std::vector<std::string> reported;
        parser_.OnLink = [&](TAbstractStripParser&, const std::string& address, const std::string&,
                             int level, std::uint8_t, std::uint8_t kind, const std::string&) {
            EXPECT_EQ(level, index);
            reported.push_back(address + " " + std::to_string(kind));
        };
        Process(index, pmDiscover);

        // Order is part of the check: the anchor, then the form's action, then the filled request
        // when the action is performed.
        std::vector<std::string> expected = {"http://host/next.html 0", "http://host/find.php 16"};
        if (c.submitted) expected.push_back("http://host/find.php?q=word 24");
        EXPECT_EQ(reported, expected);
        EXPECT_TRUE(Exists("index.html.temp"));
        EXPECT_FALSE(Exists("index.html"));
    }
}

// ---- LinkLookup ----

class LinkLookupTest : public PageProcessTest {
protected:
    // Builds a fixed list: a folder index, a name with a space, a sub-folder index, a redirect to
    // a held page, a redirect to a failed page, a form answer held only for post data "q=1", and a
    // page typed as HTML.
    LinkLookupTest() {
        Add("http://host/", "index.html", "text/html", "");
        Add("http://host/a%20b.html", "a b.html", "text/html", "");
        Add("http://host/docs/", "docs/index.html", "text/html", "");
        const int target = Add("http://host/new.html", "new.html", "text/html", "");
        Redirect("http://host/old", target);
        const int gone =
            AddFile(files_, "http://host/gone.html", "", 0, "", 0, 0, 0, 0, folder_ + "gone.html");
        files_.Get(gone)->SetStatus(FileStatus::Failed);
        Redirect("http://host/dead", gone);
        const int form = AddFile(files_, "http://host/form.php", "q=1", 0, "", 0, 0, 0, 0,
                                 folder_ + "form.php.7.html");
        files_.Get(form)->SetStatus(FileStatus::Success);
        Add("http://host/page.php", "page.php", "text/html", "");
    }

    // Shared across lookups within one test, so entries it keeps in one case are the ones a later
    // case is answered from.
    TKnownAddresses found_;

    // The answer for address, through the entries kept in found_.
    std::string LookUpKept(const std::string& address) {
        // The proposer returns an empty string, so any answer must come from the list entries
        // found or kept, not from a proposed name.
        std::string localName;
        LinkLookup(
            site_, files_, address, "", [] { return std::string(); }, localName, false, &found_);
        return localName;
    }

    // Every redirect entry gets the same local name "r"; a lookup never answers with it, only with
    // the name of the entry it redirects to.
    void Redirect(const std::string& address, int target) {
        const int index = AddFile(files_, address, "", 0, "", 0, 0, 0, 0, folder_ + "r");
        files_.Get(index)->SetStatus(FileStatus::LocationChange);
        files_.Get(index)->SetRedirectsTo(target);
    }
};

// Scheme and host compare without case, a folder matches without its "/", and a redirect is
// followed. Post data must match, https and a query are only folded away when the site asks, and a
// foreign host is held when the proposed name matches a held file.
TEST_F(LinkLookupTest, FindsTheFileThatStandsForALink) {
    struct Case {
        std::string link;
        std::string postData;
        std::string expected;  // below the site folder; empty: not held
        bool rewriteHttps = false;
        bool ignoreQuery = false;
        std::string proposed = {};  // the parser's local name when not the usual one
    };
    const std::vector<Case> cases = {
        {"http://host/", "", "index.html"},
        {"HTTP://Host/", "", "index.html"},
        {"http://host", "", "index.html"},            // a folder without its "/"
        {"http://host/docs", "", "docs/index.html"},  // a file or a folder
        {"http://host/a b.html", "", "a b.html"},
        {"http://host/old", "", "new.html"},
        {"http://host/gone.html", "", ""},
        {"http://host/dead", "", ""},
        {"http://host/nowhere.html", "", ""},
        {"http://host/form.php", "q=1", "form.php.7.html"},
        {"http://host/form.php", "", ""},
        {"https://host/new.html", "", "new.html", true},
        {"https://host/new.html", "", ""},
        {"http://host/new.html?x=1", "", "new.html", false, true},
        {"http://host/new.html?x=1", "", ""},
        {"http://host/page.php", "", "page.php.html"},
        {"http://mirror/new.html", "", "new.html", false, false, "new.html"},
        // A link a rewrite wrote to a file whose name holds a space.
        {"http://mirror/a%20b.html", "", "a b.html", false, false, "a%20b.html"},
        {"http://mirror/a%20c.html", "", "", false, false, "a%20c.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link + " [" + c.postData + "]");
        site_.SetRewriteHttps(c.rewriteHttps);
        site_.SetIgnoreQuery(c.ignoreQuery);
        const std::string proposed = c.proposed.empty()
                                         ? URLToLocalPath(c.link, folder_, "http://host/")
                                         : folder_ + c.proposed;
        // Alone, and twice with the entries found kept across all cases (the
        // second time from what the first kept).
        TKnownAddresses* const memos[] = {nullptr, &found_, &found_};
        for (TKnownAddresses* memo : memos) {
            // Cases that turn on https rewriting run only without the memo, so no kept entry from
            // them reaches the later cases.
            if (c.rewriteHttps && memo != nullptr) continue;
            std::string localName;
            const bool found = LinkLookup(
                site_, files_, c.link, c.postData, [&] { return proposed; }, localName, false,
                memo);
            // The result and the name agree: a held link yields its full path below the folder,
            // and an unheld one leaves the name empty.
            EXPECT_EQ(found, !c.expected.empty());
            EXPECT_EQ(localName, c.expected.empty() ? "" : folder_ + c.expected);
        }
    }
}

TEST_F(LinkLookupTest, AKeptEntryIsAnsweredAsItStandsNow) {
    // The same address is looked up through found_ three times; each answer follows the entry's
    // current status and redirect target, not what was kept the first time.
    const int moving = Add("http://host/moving.html", "moving.html", "text/html", "");
    const auto lookUp = [this] { return LookUpKept("http://host/moving.html"); };
    EXPECT_EQ(lookUp(), folder_ + "moving.html");
    files_.Get(moving)->SetStatus(FileStatus::LocationChange);
    files_.Get(moving)->SetRedirectsTo(files_.IndexOf("http://host/new.html", ""));
    EXPECT_EQ(lookUp(), folder_ + "new.html");
    files_.Get(moving)->SetRedirectsTo(files_.IndexOf("http://host/gone.html", ""));
    EXPECT_EQ(lookUp(), "");
}

// The final name of a kept entry is remembered, and made anew once what it is
// made from changes.
TEST_F(LinkLookupTest, AKeptEntrysNameFollowsItsTypeFlagsAndLocalName) {
    // An entry with no type keeps "typed.php"; the HTML type makes it "typed.php.html",
    // ffNameFixed holds the stored name, and a new local name is extended again.
    const int typed = Add("http://host/typed.php", "typed.php", "", "");
    const TFileDataHandle entry = files_.Get(typed);
    const auto lookUp = [this] { return LookUpKept("http://host/typed.php"); };
    EXPECT_EQ(lookUp(), folder_ + "typed.php");
    entry->SetFileType("text/html");
    EXPECT_EQ(lookUp(), folder_ + "typed.php.html");
    EXPECT_EQ(lookUp(), folder_ + "typed.php.html");
    entry->SetFlags(ffNameFixed);
    EXPECT_EQ(lookUp(), folder_ + "typed.php");
    entry->SetFlags(0);
    entry->SetLocalName(folder_ + "other.php");
    EXPECT_EQ(lookUp(), folder_ + "other.php.html");
}

TEST_F(LinkLookupTest, ALocalFileLinkIsHeldOnlyInsideTheSiteFolder) {
    std::string localName = "ignored";
    const std::string inside = "file://" + folder_ + "f.html";
    const auto proposed = [] { return std::string("ignored"); };
    EXPECT_TRUE(LinkLookup(site_, files_, inside, "", proposed, localName));
    EXPECT_EQ(localName, inside);
    EXPECT_FALSE(LinkLookup(site_, files_, "file:///elsewhere/f.html", "", proposed, localName));
}

TEST(PointParserAtSite, TakesTheRootFromTheSiteOrItsFirstStartAddress) {
    struct Case {
        std::string remoteRoot, startAddress, root;
        bool rewriteHttps;
    };
    const std::vector<Case> cases = {
        {"http://host/dir/", "http://host/dir/start.html", "http://host/dir/", false},
        {"", "www.host.com/start/", "http://www.host.com/start/", false},
        {"", "https://host/", "https://host/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startAddress);
        TSite site;
        site.SetFolder("/site/");
        site.SetRemoteRoot(c.remoteRoot);
        site.SetFirstStartAddress(c.startAddress);
        site.SetRewriteHttps(c.rewriteHttps);
        TFastStripParser parser;
        // AllowHTTPS is set false first, so a true result can only come from PointParserAtSite
        // following the site's RewriteHttps.
        parser.AllowHTTPS = false;
        PointParserAtSite(parser, site, dpNone);
        EXPECT_EQ(parser.RootAddress, c.root);
        EXPECT_EQ(parser.SiteFolder, "/site/");
        EXPECT_EQ(parser.RewriteHttps, c.rewriteHttps);
        EXPECT_EQ(parser.AllowHTTPS, c.rewriteHttps);
    }
}

}  // namespace
}  // namespace quillon
