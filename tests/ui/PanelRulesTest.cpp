// The panel's rules that need no widgets: "viewsite" requests, the file-type
// filter, the rows of a file list, and Next Site / Previous Site.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Commands.h"
#include "foundation/Exceptions.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteHistory.h"
#include "sitemodel/SiteList.h"
#include "support/TestSupport.h"
#include "ui/PanelRules.h"
#include "ui/SiteNavigation.h"

namespace quillon {
namespace {

// Two sites, ids 0 and 1. Read parses the address as an app command and resolves the site against
// this list.
class ViewSiteTest : public ::testing::Test {
protected:
    ViewSiteTest() {
        sites_.NewSite();
        sites_.NewSite();
    }
    TViewSiteRequest Read(const std::string& address) {
        return ReadViewSite(ParseAppCommand(address), sites_);
    }
    TSiteList sites_;
};

// Attribute names match in any case ("SiteID"), and so do the tab and filetypes values ("Files",
// "TextAndGraphics").
TEST_F(ViewSiteTest, ReadsEveryAttribute) {
    const TViewSiteRequest request =
        Read("app://viewsite?SiteID=1&navtype=sitehistory&tab=Files&filetypes=TextAndGraphics");
    EXPECT_EQ(request.Site, &sites_.Item(1));
    EXPECT_EQ(request.Navigation, ntSiteHistory);
    EXPECT_EQ(request.Tab, pkFiles);
    EXPECT_EQ(request.Filter, ftTextAndGraphics);

    // Only siteid is required. The defaults are the site tree, the browser page and all file
    // types.
    const TViewSiteRequest defaults = Read("app://viewsite?siteid=0");
    EXPECT_EQ(defaults.Site, &sites_.Item(0));
    EXPECT_EQ(defaults.Navigation, ntSiteTree);
    EXPECT_EQ(defaults.Tab, pkBrowser);
    EXPECT_EQ(defaults.Filter, ftAll);
    // "navtype" is compared as written; any other value means the site tree.
    EXPECT_EQ(Read("app://viewsite?siteid=0&navtype=SiteHistory").Navigation, ntSiteTree);
}

// Unknown attribute names are reported lowercased ("Colour" becomes 'colour'), while bad values
// are quoted as written ("Links"). Site id 7 is past the two sites, and "1x" is rejected rather
// than read as 1.
TEST_F(ViewSiteTest, ErrorsNameWhatWasWrong) {
    const struct {
        const char* address;
        const char* message;
    } cases[] = {
        {"app://viewsite?siteid=1&tab=Links", "Unknown panel page: 'Links'"},
        {"app://viewsite?siteid=1&filetypes=other", "Unknown file type: 'other'"},
        {"app://viewsite?siteid=1&Colour=red", "Unknown parameter: 'colour'"},
        {"app://viewsite?tab=files", "SiteID must be specified in call to ViewSite"},
        {"app://viewsite", "SiteID must be specified in call to ViewSite"},
        {"app://viewsite?siteid=7", "Unknown SiteID: '7'"},
        {"app://viewsite?siteid=1x", "Unknown SiteID: '1x'"},
        // An unknown attribute is reported before a missing site.
        {"app://viewsite?page=2", "Unknown parameter: 'page'"},
    };
    // Every case must throw, so reaching ADD_FAILURE means the address was accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        try {
            Read(c.address);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// The filter goes by MIME-type prefix: "text/" is text, "image/" is graphics, "audio/" and
// "video/" are multimedia, and anything else is other. Start pages pass ftStartPages only when
// flagged. Prefixes are case-sensitive, so "Text/HTML" falls under other.
TEST(FileTypeFilterTest, ByTheBeginningOfTheMimeType) {
    const struct {
        const char* type;
        bool startPage;
        std::vector<FileTypeFilter> passes;
    } cases[] = {
        {"text/html", true, {ftAll, ftText, ftTextAndGraphics, ftStartPages}},
        {"text/css", false, {ftAll, ftText, ftTextAndGraphics}},
        {"image/png", false, {ftAll, ftGraphics, ftTextAndGraphics}},
        {"audio/ogg", false, {ftAll, ftMultimedia}},
        {"video/mp4", false, {ftAll, ftMultimedia}},
        {"application/pdf", false, {ftAll, ftOther}},
        {"Text/HTML", false, {ftAll, ftOther}},  // case counts
        {"", false, {ftAll, ftOther}},
    };
    // One caption per filter, seven in all, indexed by filter in the failure message.
    ASSERT_EQ(FileTypeFilterCaptions().size(), 7u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The loop relies on ftAll being the first filter and ftStartPages the last.
        for (int filter = ftAll; filter <= ftStartPages; ++filter) {
            const bool expected =
                std::find(c.passes.begin(), c.passes.end(), filter) != c.passes.end();
            EXPECT_EQ(PassesFileTypeFilter(c.type, c.startPage, FileTypeFilter(filter)), expected)
                << FileTypeFilterCaptions()[static_cast<std::size_t>(filter)];
        }
    }
}

// SiteRows splits one list into Files, What's New and Errors. Files holds the entries whose local
// file exists, whatever their status. Errors holds failed and waiting entries but not filtered-out
// ones.
TEST(SiteRowsTest, FilesWhatsNewAndErrorsFromTheList) {
    testing::TempFolder folder;
    const std::string site = folder.Path("site/");
    folder.Write("site/index.html", "<p>home");
    folder.Write("site/img/logo.png", "png");
    folder.Write("site/big.zip", "zip");
    TDiskFileList list("", site);
    auto add = [&](const std::string& url, const std::string& local, FileStatus status,
                   const std::string& type, bool isNew, int code, std::uint8_t flags) {
        const int index = AddFile(list, url, "", flags, "", -1, 0, 0, 0, local);
        TFileDataHandle entry = list.Get(index);
        entry->SetStatus(status);
        entry->SetFileType(type);
        entry->SetNewFile(isNew);
        entry->SetStatusCode(code);
        // The present flag follows having a local path, so missing.css is flagged present though
        // no file was written.
        entry->SetFilePresent(!local.empty());
    };
    // Flag 8 marks the start page.
    add("http://h/", site + "index.html", FileStatus::Success, "text/html", true, 200, 8);
    add("http://h/img/logo.png", site + "img/logo.png", FileStatus::Success, "image/png", false,
        200, 0);
    add("http://h/big.zip", site + "big.zip", FileStatus::TooLarge, "application/zip", false, 200,
        0);
    add("http://h/gone.html", "", FileStatus::Failed, "", false, 404, 0);
    add("http://h/missing.css", site + "missing.css", FileStatus::Success, "text/css", true, 200,
        0);
    add("http://h/later.html", "", FileStatus::NewWaiting, "", false, 0, 0);
    add("http://h/out.html", "", FileStatus::FilteredOut, "", false, 0, 0);

    const TSiteRows rows = SiteRows(list);
    ASSERT_EQ(rows.Files.size(), 3u);  // the files that are on disk
    EXPECT_EQ(rows.Files[0].Name, "index.html");
    // The folder is the directory of the local file, with its trailing slash, and Name is the last
    // part of the path.
    EXPECT_EQ(rows.Files[0].Folder, site);
    EXPECT_EQ(rows.Files[0].RemoteFile, "http://h/");
    EXPECT_TRUE(rows.Files[0].StartPage);
    EXPECT_EQ(rows.Files[1].Name, "logo.png");
    EXPECT_EQ(rows.Files[1].Folder, site + "img/");
    EXPECT_FALSE(rows.Files[1].StartPage);
    // The too-large zip is still listed because its file is on disk.
    EXPECT_EQ(rows.Files[2].MimeType, "application/zip");
    ASSERT_EQ(rows.WhatsNew.size(), 1u);
    // The What's New row refers to list entry 0. missing.css is new but not on disk, so it is left
    // out.
    EXPECT_EQ(rows.WhatsNew[0].Entry, 0);

    ASSERT_EQ(rows.Errors.size(), 2u);
    EXPECT_EQ(rows.Errors[0].Address, "http://h/gone.html");
    EXPECT_EQ(rows.Errors[0].Status, 404);
    EXPECT_EQ(rows.Errors[0].Reason, "The server can't find the file.");
    // The waiting entry counts as an error, and the filtered-out one does not.
    EXPECT_EQ(rows.Errors[1].Address, "http://h/later.html");
}

// A tree "Sites" > {A: site0, B: {site1, site2}}, a history site2, site0.
class SiteNavigationTest : public ::testing::Test {
protected:
    // Sites are in tree order site0, site1, site2 across categories A and B. site2 is added to the
    // history last, so it comes first.
    SiteNavigationTest() {
        for (int i = 0; i < 3; ++i) {
            TSite& site = sites_.NewSite();
            site.SetName("site" + std::to_string(i));
            site.SetFolder(folder_.Path("s" + std::to_string(i) + "/"));
        }
        TSiteTree& tree = sites_.SiteTree();
        TTreeNode& root = tree.InsertCategory(nullptr, "Sites");
        TTreeNode& a = tree.InsertCategory(&root, "A");
        TTreeNode& b = tree.InsertCategory(&root, "B");
        nodes_.push_back(&tree.InsertSite(&a, sites_.Item(0)));
        nodes_.push_back(&tree.InsertSite(&b, sites_.Item(1)));
        nodes_.push_back(&tree.InsertSite(&b, sites_.Item(2)));
        history_.Add(sites_.Item(0), nullptr, 1);
        history_.Add(sites_.Item(2), nullptr, 2);
    }
    TSite* Site(int i) { return &sites_.Item(i); }

    testing::TempFolder folder_;
    TSiteList sites_;
    // Members start in declaration order, so history_ follows folder_ and sites_, which its
    // initializer uses, and navigation_ follows history_.
    TSiteHistory history_{folder_.Path("history.dat"), 50, sites_};
    std::vector<TTreeNode*> nodes_;
    TSiteNavigation navigation_{&history_};
};

// A place holds the site, its tree node, a grid row and a row count. A step with no site to go to
// returns a null Site, and the Have functions agree with Step in every case.
TEST_F(SiteNavigationTest, EachNavigationType) {
    const struct {
        const char* name;
        int type;
        TNavigationPlace place;
        TSite* next;
        TSite* previous;
    } cases[] = {
        {"none", ntNone, {Site(0), nodes_[0], 0, 3}, nullptr, nullptr},
        {"history first", ntSiteHistory, {Site(2), nullptr, -1, 0}, Site(0), nullptr},
        {"history last", ntSiteHistory, {Site(0), nullptr, -1, 0}, nullptr, Site(2)},
        {"tree across categories", ntSiteTree, {Site(0), nodes_[0], -1, 0}, Site(1), nullptr},
        {"tree middle", ntSiteTree, {Site(1), nodes_[1], -1, 0}, Site(2), Site(0)},
        {"group tree end", ntGroupTree, {Site(2), nodes_[2], -1, 0}, nullptr, Site(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(navigation_.Step(c.type, c.place, true).Site, c.next);
        EXPECT_EQ(navigation_.Step(c.type, c.place, false).Site, c.previous);
        EXPECT_EQ(navigation_.HaveNextSite(c.type, c.place), c.next != nullptr);
        EXPECT_EQ(navigation_.HavePrevSite(c.type, c.place), c.previous != nullptr);
    }
}

// Row 1 of 3 steps to row 2 or to row 0. Row 2 has no next row and row 0 has no previous one.
TEST_F(SiteNavigationTest, SitesGridMovesByRow) {
    EXPECT_EQ(navigation_.Step(ntSitesGrid, {nullptr, nullptr, 1, 3}, true).GridRow, 2);
    EXPECT_EQ(navigation_.Step(ntSitesGrid, {nullptr, nullptr, 1, 3}, false).GridRow, 0);
    EXPECT_TRUE(navigation_.HaveNextSite(ntSitesGrid, {nullptr, nullptr, 1, 3}));
    EXPECT_FALSE(navigation_.HaveNextSite(ntSitesGrid, {nullptr, nullptr, 2, 3}));
    EXPECT_FALSE(navigation_.HavePrevSite(ntSitesGrid, {nullptr, nullptr, 0, 3}));
}

// Types outside the known values, above or below, throw with the name of the function.
TEST_F(SiteNavigationTest, UnknownTypeRaises) {
    try {
        navigation_.HaveNextSite(5, {});
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Unknown NavigationType in HaveNextSite");
    }
    try {
        navigation_.HavePrevSite(-1, {});
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Unknown NavigationType in HavePrevSite");
    }
}

}  // namespace
}  // namespace quillon
