/*
 * Tests TSiteList. The areas covered are the sites file of categories, browse nodes and sites;
 * category paths and node moves in the site tree; the group tree that sorts sites by update group;
 * site numbering and lookup; opening site copies from folders; and start-up load and save with a
 * backup. The fixture has a schedule list with two groups, Nightly and Weekly, whose streamer is
 * never loaded or saved. Its helpers add a site under a category path or write a site copy file
 * into a temporary folder. Whole sites files are compared through Skeleton, so site entries show
 * only their names.
 */
#include "sitemodel/SiteList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/DataStreamer.h"
#include "foundation/Exceptions.h"
#include "foundation/Logging.h"
#include "sitemodel/Schedules.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using testing::ExpectError;
using testing::TempFolder;

// Permission bits of a file, or 0 when stat fails, so a missing file never matches a mode.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The text a site writes for itself; the round-trip test expects the same text in the site's own
// copy file.
std::string EntryOf(const TSite& site) {
    std::string text;
    site.WriteEntry(text);
    return text;
}

// The lines of a sites file with each site entry reduced to "site <name>".
std::vector<std::string> Skeleton(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Filter items and closing site tags are dropped too, leaving only structure, order and
        // site names.
        if (line.starts_with("<site ")) {
            // 7 is the length of ` name="`, so start points at the first character of the name.
            const std::size_t start = line.find(" name=\"") + 7;
            lines.push_back("site " + line.substr(start, line.find('"', start) - start));
        } else if (!line.starts_with("</site>") && !line.starts_with("<FilterItem")) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> ChildNames(const TTreeNode& node) {
    std::vector<std::string> names;
    for (int i = 0; i < node.Count(); ++i) names.push_back(node.Child(i).Name());
    return names;
}

class SiteListTest : public ::testing::Test {
protected:
    SiteListTest() {
        nightly.Name = "Nightly";
        weekly.Name = "Weekly";
    }

    // A site in the category of path (or at the top level for an empty path).
    TSite& AddSite(TSiteList& list, const std::string& name, const std::string& path) {
        TSite& site = list.NewSite();
        site.SetName(name);
        site.SetFirstStartAddress("http://" + name.substr(0, name.find(' ')) + ".example/");
        site.SetFolder(tmp.Path("sites/" + name + "/"));
        TTreeNode* category = path.empty() ? nullptr : list.FindOrCreateCategoryPath(path, true);
        list.SiteTree().InsertSite(category, site);
        return site;
    }

    // The copy of a site recording folder, written into the data subfolder
    // of where; returns the folder it was put in.
    std::string WriteCopy(const std::string& where, const std::string& name,
                          const std::string& folder, const std::string& extra = {}) {
        TSite site;
        site.SetName(name);
        site.SetFolder(folder);
        site.SetRootFile(folder + "www.example.com/index.html");
        site.SetPath("\\Sites\\Software\\");
        std::string entry = EntryOf(site);
        entry.insert(entry.find('>'), extra);
        tmp.Write(where + "Quillon/Quillon.dat", entry);
        return tmp.Path(where);
    }

    TempFolder tmp;
    TDataStreamer streamer{"/nonexistent/NewData.dat"};  // never loaded or saved
    TScheduleList schedules{streamer};
    // Add returns a group kept in schedules: nightly gets number 0 and weekly 1, and tests use
    // these as group numbers.
    TSchedule& nightly = schedules.Add();
    TSchedule& weekly = schedules.Add();
};

// ---- The sites file ----

TEST_F(SiteListTest, WrittenAndReadBackGivesTheSameFile) {
    // Builds categories, browse nodes and sites at the top level, in categories and in groups. It
    // then checks the written file, the sites' copy files, the read-back list, and a second write
    // that must give identical text.
    TSiteList list;
    list.SetSchedules(&schedules);
    list.CreateDefaultCategories();
    // A backslash inside a category name would clash with the path separator; the written file
    // shows it as R#D.
    list.SiteTree().InsertCategory(list.CategoryByPath("\\Sites\\Computers\\"), "R\\D");
    list.FindOrCreateCategoryPath("\\Sites\\Links\\", false);
    list.InsertBrowseNode("\\Sites\\Links\\", "Home page", "/docs/home.html");
    list.InsertBrowseNode("\\", "Manual", "/docs/manual.html");
    // A browse node under a plain category's path gets an added category of its own.
    list.InsertBrowseNode("\\Sites\\Kids\\", "Games", "/docs/games.html");

    TSite& acme = AddSite(list, "Acme", "\\Sites\\Business\\");
    acme.Filters().Items().emplace_back().Value = "*.zip";
    // A dirty site has its own copy file rewritten by WriteSitesFile, and the flag is cleared.
    acme.FolderCopyDirty = true;
    AddSite(list, "Bank One", "\\Sites\\Business\\Banks\\").SetScheduleRefNo(nightly.RefNo);
    AddSite(list, "Kids Zone", "\\Sites\\Kids\\").SetScheduleRefNo(weekly.RefNo);
    AddSite(list, "Loose", "");
    list.RebuildGroupTree();

    // A site opened from a read-only copy: never rewritten, written last.
    const std::string archiveFolder =
        WriteCopy("copies/archive/", "Archive", tmp.Path("copies/archive/"));
    const std::string archiveCopy = archiveFolder + "Quillon/Quillon.dat";
    const std::string archiveText = tmp.Read("copies/archive/Quillon/Quillon.dat");
    // The copy is made read-only before it is opened, and the opened site must report
    // ReadOnlyOrigin.
    ASSERT_EQ(::chmod(archiveCopy.c_str(), 0444), 0);
    const TOpenedSite archive = list.OpenSiteCopy(archiveFolder);
    ASSERT_EQ(archive.Result, scAdded);
    EXPECT_TRUE(archive.Site->ReadOnlyOrigin);
    // Marked dirty, yet its read-only copy must stay unchanged after the write.
    archive.Site->FolderCopyDirty = true;

    const std::string fileA = tmp.Path("A.dat");
    list.WriteSitesFile(fileA);
    const std::string textA = testing::FileText(fileA);
    // The sites file is created with mode 0600.
    EXPECT_EQ(ModeOf(fileA), 0600u);
    // The browse node given "\" is written under "\Sites\". Added categories with their browse
    // nodes come before the plain categories, which follow depth-first with their sites.
    EXPECT_EQ(
        Skeleton(textA),
        (std::vector<std::string>{
            "<sites>",
            "site Loose",  // top-level sites come before any category
            R"(<browsenode name="Manual" path="\Sites\" localfile="/docs/manual.html"></browsenode>)",
            R"(<addedcategory name="Kids" path="\Sites\"></addedcategory>)",
            R"(<browsenode name="Games" path="\Sites\Kids\" localfile="/docs/games.html"></browsenode>)",
            R"(<addedcategory name="Links" path="\Sites\"></addedcategory>)",
            R"(<browsenode name="Home page" path="\Sites\Links\" localfile="/docs/home.html"></browsenode>)",
            R"(<category name="Business" path="\Sites\"></category>)",
            R"(<category name="Banks" path="\Sites\Business\"></category>)",
            "site Bank One",
            "site Acme",
            R"(<category name="Computers" path="\Sites\"></category>)",
            R"(<category name="R#D" path="\Sites\Computers\"></category>)",
            R"(<category name="Finance" path="\Sites\"></category>)",
            R"(<category name="Humour" path="\Sites\"></category>)",
            R"(<category name="Kids" path="\Sites\"></category>)",
            "site Kids Zone",
            R"(<category name="Software" path="\Sites\"></category>)",
            "site Archive",
            "</sites>",
        }));
    // The file ends with CRLF after </sites>.
    EXPECT_TRUE(textA.ends_with("</site>\r\n</sites>\r\n"));
    EXPECT_EQ(tmp.Read("sites/Acme/Quillon/Quillon.dat"), EntryOf(acme));
    EXPECT_FALSE(acme.FolderCopyDirty);
    EXPECT_EQ(tmp.Read("copies/archive/Quillon/Quillon.dat"), archiveText);

    TSiteList read;
    read.SetSchedules(&schedules);
    read.ReadSitesFile(fileA);
    ASSERT_EQ(read.Count(), 5);
    // Sites read from the file get the Ids 1, 3, 5, 7 and 9 in file order.
    for (int i = 0; i < read.Count(); ++i) EXPECT_EQ(read.Item(i).Id, 2 * i + 1) << i;
    // File order: Loose, Bank One, Acme, Kids Zone, Archive.
    EXPECT_EQ(read.SiteTree().NodeOfSite(read.Item(0))->Parent(), nullptr);
    EXPECT_EQ(read.SiteTree().NodeOfSite(read.Item(1))->Parent()->Path(),
              "\\Sites\\Business\\Banks\\");
    EXPECT_EQ(read.Item(2).Filters().Items().size(), 1u);
    EXPECT_EQ(read.SiteTree().NodeOfSite(read.Item(4))->Parent(),
              read.CategoryByPath("\\Sites\\Software\\"));
    // Child 2 of the root is the added Links category, after the Manual browse node and the added
    // Kids; its only child is the Home page browse node.
    const TTreeNode* home = &read.CategoryByPath("\\Sites\\")->Child(2).Child(0);
    EXPECT_EQ(home->LocalFile(), "/docs/home.html");
    EXPECT_EQ(home->BrowsePath(), "\\Sites\\Links\\");
    // Bank One is under the first group node and Kids Zone under the second; Loose, Acme and
    // Archive join no group.
    TSiteTree& groups = read.GroupTree();
    ASSERT_EQ(groups.TopCount(), 2);
    EXPECT_EQ(ChildNames(groups.Top(0)), std::vector<std::string>{"Bank One"});
    EXPECT_EQ(ChildNames(groups.Top(1)), std::vector<std::string>{"Kids Zone"});

    // Opening the read-only copy again marks the site as before.
    EXPECT_EQ(read.OpenSiteCopy(archiveFolder).Result, scUpdated);
    const std::string fileB = tmp.Path("B.dat");
    read.WriteSitesFile(fileB);
    // The second write, from the read list, must match the first byte for byte, read-only site
    // included.
    EXPECT_EQ(testing::FileText(fileB), textA);
}

TEST_F(SiteListTest, ReaderErrors) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<sites>\r\n<filteritem kind=Include></filteritem>\r\n</sites>\r\n",
         "FilterItem found when not inside a site"},
        {"<sites>\r\n<folder name=x></folder>\r\n</sites>\r\n", "Unknown tag: folder"},
        {"<sites>\r\n<site name=\"A\" folder=\"/a/\">\r\n",
         "Error: Site file contains unclosed tags"},
        {"<sites>\r\n</category>\r\n</sites>\r\n",
         "Error in Sites File: Closing found but tag isn't open"},
        {"<sites>\r\n<site name=\"A\r\n",
         "Error in Sites File: Unterminated string in attribute string"},
        {"<sites>\r\n<site name=\"A\" files=\"many\"></site>\r\n</sites>\r\n",
         "'many' is not a valid integer value"},
    };
    // Each malformed file must make ReadSitesFile fail with exactly the listed message; a fresh
    // list is used for each row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TSiteList list;
        const std::string file = tmp.Write("Sites.dat", c.text);
        ExpectError([&] { list.ReadSitesFile(file); }, c.message);
    }
}

// Reads a <sitetree> root with nested categories, an infopointer entry and an unknown attribute,
// and checks where each node lands.
TEST_F(SiteListTest, ReadingPlacesNodesByPathAndByNesting) {
    TSiteList list;
    const std::string file = tmp.Write(
        "Sites.dat",
        "<sitetree>\r\n"
        "<site name=\"Top\" folder=\"/t/\" path=\"\"></site>\r\n"
        "<category name=\"Old\" path=\"\\Sites\\\">\r\n"
        "<category name=\"Inner\"><infopointer name=\"Deep\" folder=\"/d/\"></infopointer>"
        "</category>\r\n"
        "<site name=\"InOld\" folder=\"/o/\" path=\"\" futureattribute=\"1\"></site>\r\n"
        "</category>\r\n"
        "<site name=\"After\" folder=\"/a/\" path=\"\"></site>\r\n"
        "<browsenode name=\"Page\" path=\"\\Links\\\" localfile=\"/p.html\"></browsenode>\r\n"
        "<browsenode name=\"PAGE\" path=\"\\Sites\\Links\\\" "
        "localfile=\"/q.html\"></browsenode>\r\n"
        "</sitetree>\r\n");
    list.ReadSitesFile(file);

    // A site with an empty path goes into the category read last, or to the
    // top level before any; a closing tag makes the enclosing category current.
    TSiteTree& tree = list.SiteTree();
    // Top is read before any category, so it stays at the top level.
    EXPECT_EQ(tree.NodeOfSite(*list.SiteByFolder("/t/"))->Parent(), nullptr);
    const TTreeNode* sites = list.CategoryByPath("\\Sites\\");
    ASSERT_EQ(sites, tree.First());
    EXPECT_EQ(ChildNames(*sites), (std::vector<std::string>{"Links", "Old", "After"}));
    const TTreeNode* old = list.CategoryByPath("\\Sites\\Old\\");
    ASSERT_NE(old, nullptr);
    // InOld, with an empty path, joins Old after Inner; its unknown futureattribute does not fail
    // this read.
    EXPECT_EQ(ChildNames(*old), (std::vector<std::string>{"Inner", "InOld"}));
    EXPECT_EQ(ChildNames(old->Child(0)), std::vector<std::string>{"Deep"});
    const TTreeNode& links = sites->Child(0);
    // The second browse node of the same name replaces the first one's target.
    EXPECT_EQ(links.Kind(), nkAddedCategory);
    ASSERT_EQ(links.Count(), 1);
    // The two browse nodes differ only in the case of their names and land in the same Links; the
    // second one's file wins.
    EXPECT_EQ(links.Child(0).LocalFile(), "/q.html");
}

// An entry whose folder matches a listed site updates that site in place. The object and tree node
// stay the same, the name changes, and start addresses, filters and group membership are not
// doubled.
TEST_F(SiteListTest, AnEntryForAKnownFolderUpdatesThatSite) {
    TSiteList list;
    list.SetSchedules(&schedules);
    TSite& site = AddSite(list, "Acme", "\\Sites\\Business\\");
    site.Filters().Items().emplace_back().Value = "*.zip";
    site.SetScheduleRefNo(nightly.RefNo);
    list.RebuildGroupTree();
    TTreeNode* node = list.SiteTree().NodeOfSite(site);
    std::string entry = EntryOf(site);
    // Only the name changes, so the folder still matches Acme's.
    entry.replace(entry.find("Acme"), 4, "Acme Corp");
    const std::string file = tmp.Write("Sites.dat", "<sites>\r\n" + entry + "</sites>\r\n");

    list.ReadSitesFile(file);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(site.Name(), "Acme Corp");
    EXPECT_EQ(list.SiteTree().NodeOfSite(site), node);
    EXPECT_EQ(site.StartURLs().Count(), 1);
    EXPECT_EQ(site.Filters().Items().size(), 1u);
    EXPECT_EQ(list.GroupTree().Top(0).Count(), 1);
}

// ---- Category paths ----

TEST_F(SiteListTest, CategoryPaths) {
    TSiteList list;
    TSiteTree& tree = list.SiteTree();
    // An empty tree gets the root "Sites" whatever the path says first.
    TTreeNode* x = list.FindOrCreateCategoryPath("\\Other\\X\\", true);
    EXPECT_EQ(x->Path(), "\\Sites\\X\\");
    // Lookup ignores case and a missing trailing backslash; an empty path gives nullptr.
    EXPECT_EQ(list.FindOrCreateCategoryPath("\\sites\\x", true), x);
    EXPECT_EQ(list.FindOrCreateCategoryPath("", true), nullptr);

    // Without plain the later parts are added categories; a plain category of
    // the same name does not stand in for a missing added one.
    TTreeNode* deep = list.FindOrCreateCategoryPath("\\Sites\\Links\\Deep\\", false);
    EXPECT_EQ(deep->Kind(), nkAddedCategory);
    EXPECT_EQ(deep->Parent()->Kind(), nkAddedCategory);
    TTreeNode* under = list.FindOrCreateCategoryPath("\\Sites\\X\\More\\", false);
    EXPECT_EQ(under->Kind(), nkAddedCategory);
    // Plain X does not count on an added path, so an added X is made under the root beside it.
    ASSERT_NE(under->Parent(), x);
    EXPECT_EQ(under->Parent()->Kind(), nkAddedCategory);
    EXPECT_EQ(under->Parent()->Name(), "X");
    EXPECT_EQ(under->Parent()->Parent(), tree.First());
    EXPECT_EQ(list.FindOrCreateCategoryPath("\\Sites\\x\\more", false), under);

    // CategoryByPath finds plain categories only. The added Links, a path without the root part,
    // an unknown root and a lower-case x below the root all give nullptr.
    EXPECT_EQ(list.CategoryByPath("\\SITES\\X\\"), x);
    EXPECT_EQ(list.CategoryByPath("\\Sites\\"), tree.First());
    for (const char* missing : {"\\Sites\\x\\", "\\Sites\\Links\\", "X\\", "\\Other\\"})
        EXPECT_EQ(list.CategoryByPath(missing), nullptr) << missing;
}

TEST_F(SiteListTest, MoveNode) {
    TSiteList list;
    list.SetSchedules(&schedules);
    list.CreateDefaultCategories();
    TTreeNode* business = list.CategoryByPath("\\Sites\\Business\\");
    TSite& acme = AddSite(list, "Acme", "\\Sites\\Business\\");
    AddSite(list, "Bank", "\\Sites\\Business\\Banks\\").SetScheduleRefNo(nightly.RefNo);
    TSite& toys = AddSite(list, "Toys", "\\Sites\\Kids\\");
    list.InsertBrowseNode("\\Sites\\", "Page", "/p.html");
    list.RebuildGroupTree();
    TSiteTree& tree = list.SiteTree();
    TTreeNode* banks = list.CategoryByPath("\\Sites\\Business\\Banks\\");
    TTreeNode* page = &tree.First()->Child(0);

    // The third argument is moved onto the second. A browse node can neither take nor make a move,
    // and business cannot go into its own child Banks.
    EXPECT_FALSE(list.MoveNode(tree, *page, *business));   // onto a browse node
    EXPECT_FALSE(list.MoveNode(tree, *banks, *business));  // into itself
    EXPECT_FALSE(list.MoveNode(tree, *business, *page));   // a browse node does not move
    // Dropped on a site, business goes into that site's parent, Kids; its path and its children
    // follow.
    ASSERT_TRUE(list.MoveNode(tree, *tree.NodeOfSite(toys), *business));  // a site: its parent
    EXPECT_EQ(business->Path(), "\\Sites\\Kids\\Business\\");
    EXPECT_EQ(ChildNames(*business), (std::vector<std::string>{"Banks", "Acme"}));
    EXPECT_EQ(ChildNames(*business->Parent()), (std::vector<std::string>{"Business", "Toys"}));
    EXPECT_EQ(tree.NodeOfSite(acme)->Parent(), business);

    // In the group tree a site moved under a group joins it.
    TSiteTree& groups = list.GroupTree();
    TSite& bank = *groups.Top(0).Child(0).Site();
    // Bank's node goes onto the Weekly group node, which changes the site's ScheduleRefNo and
    // leaves Nightly empty.
    ASSERT_TRUE(list.MoveNode(groups, groups.Top(1), groups.Top(0).Child(0)));
    EXPECT_EQ(bank.ScheduleRefNo(), weekly.RefNo);
    EXPECT_EQ(groups.Top(0).Count(), 0);
    EXPECT_EQ(groups.Top(1).Child(0).Site(), &bank);
}

// CategoryOutline fills outline with the plain categories depth-first and returns the position of
// the chosen one, or -1. The count starts at the root: Sites 0, Business 1, Banks 2, Computers 3,
// Finance 4, Humour 5. Toys's category Kids is therefore 6; the added Links is not listed.
TEST_F(SiteListTest, CategoryOutline) {
    TSiteList list;
    TSiteTree outline;
    EXPECT_EQ(list.CategoryOutline(outline, nullptr, nullptr), -1);
    list.CreateDefaultCategories();
    list.FindOrCreateCategoryPath("\\Sites\\Business\\Banks\\", true);
    list.FindOrCreateCategoryPath("\\Sites\\Links\\", false);
    TSite& toys = AddSite(list, "Toys", "\\Sites\\Kids\\");

    EXPECT_EQ(
        list.CategoryOutline(outline, nullptr, list.CategoryByPath("\\Sites\\Business\\Banks\\")),
        2);
    ASSERT_EQ(outline.TopCount(), 1);
    EXPECT_EQ(ChildNames(outline.Top(0)),
              (std::vector<std::string>{"Business", "Computers", "Finance", "Humour", "Kids",
                                        "Software"}));
    EXPECT_EQ(ChildNames(outline.Top(0).Child(0)), std::vector<std::string>{"Banks"});
    EXPECT_EQ(list.CategoryOutline(outline, &toys, nullptr), 6);
    EXPECT_EQ(list.CategoryOutline(outline, nullptr, &list.SiteTree().First()->Child(0)), -1);
}

// ---- Sites ----

TEST_F(SiteListTest, SitesAreNumberedFoundAndDeletedFromBothTrees) {
    // Sites get Ids from 0 in creation order. SiteByFolder accepts a folder without its trailing
    // slash but not one in another case. DeleteSite removes the site from the list, its category
    // and its group.
    TSiteList list;
    list.SetSchedules(&schedules);
    std::vector<int> changed;
    list.OnSiteChanged = [&](TSiteList&, TSite& site) { changed.push_back(site.Id); };
    TSite& first = AddSite(list, "A", "\\Sites\\");
    TSite& second = AddSite(list, "B", "\\Sites\\");
    EXPECT_EQ(first.Id, 0);
    EXPECT_EQ(second.Id, 1);
    second.SetScheduleRefNo(weekly.RefNo);
    list.AddToGroupTree(second);
    // After the site has joined its group, OnSiteChanged has reported it.
    EXPECT_EQ(changed.back(), 1);

    EXPECT_EQ(list.SiteByNumber(1), &second);
    EXPECT_EQ(list.SiteByNumber(7), nullptr);
    EXPECT_EQ(list.SiteByFolder(tmp.Path("sites/B")), &second);
    EXPECT_EQ(list.SiteByFolder(tmp.Path("SITES/B/")), nullptr);

    list.DeleteSite(1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.SiteTree().First()->Count(), 1);
    EXPECT_EQ(list.GroupTree().Top(1).Count(), 0);
    // Item past the end throws with the index in the message.
    ExpectError([&] { list.Item(1); }, "List index out of bounds (1)");
}

// The group was made after RebuildGroupTree, so AddToGroupTree adds no node for it unless its
// second argument is true.
TEST_F(SiteListTest, GroupNodeIsMadeOnlyWhenAsked) {
    TSiteList list;
    TSite& site = AddSite(list, "A", "\\Sites\\");
    list.SetSchedules(&schedules);
    schedules.Clear();
    list.RebuildGroupTree();
    TSchedule& group = schedules.Add();
    group.Name = "Later";
    site.SetScheduleRefNo(group.RefNo);
    list.AddToGroupTree(site);
    EXPECT_TRUE(list.GroupTree().Empty());
    list.AddToGroupTree(site, true);
    ASSERT_EQ(list.GroupTree().TopCount(), 1);
    EXPECT_EQ(list.GroupTree().Top(0).RefNo(), group.RefNo);
    EXPECT_EQ(list.GroupTree().Top(0).Child(0).Site(), &site);
}

TEST_F(SiteListTest, EarliestDownload) {
    const struct {
        std::vector<std::pair<TDateTime, bool>> sites;  // next download time, busy
        int earliest;
    } cases[] = {
        {{{5, false}, {3, false}, {3, false}}, 1},  // a tie goes to the first
        {{{0, false}, {4, true}, {6, false}}, 2},   // never due and busy ones skipped
        {{{0, false}, {2, true}}, -1},
        {{}, -1},
    };
    // EarliestDownload skips sites with a time of 0 and busy sites, and takes the smallest time,
    // the first one on a tie. It returns nullptr when no site is left, and then when is not
    // checked.
    for (const auto& c : cases) {
        TSiteList list;
        for (const auto& [next, busy] : c.sites) {
            TSite& site = list.NewSite();
            site.NextDownloadTime = next;
            site.Busy = busy;
        }
        TDateTime when = -1;
        TSite* site = list.EarliestDownload(&when);
        if (c.earliest < 0) {
            EXPECT_EQ(site, nullptr);
        } else {
            EXPECT_EQ(site, &list.Item(c.earliest));
            EXPECT_EQ(when, c.sites[static_cast<std::size_t>(c.earliest)].first);
        }
    }
}

// ---- Site copies ----

TEST_F(SiteListTest, OpeningAMovedSiteCopy) {
    // The copy records /old/place/Site/ but is found in moved/Site/. The site takes the found
    // folder and keeps the recorded one as OldFolder, and its root file moves along with it.
    TSiteList list;
    const std::string folder = WriteCopy("moved/Site/", "Moved", "/old/place/Site/");
    // The folder is given without its trailing slash; the site's folder has it added.
    const TOpenedSite opened = list.OpenSiteCopy(folder.substr(0, folder.size() - 1));
    ASSERT_EQ(opened.Result, scAdded);
    TSite& site = *opened.Site;
    EXPECT_EQ(site.Folder(), folder);
    EXPECT_EQ(site.OldFolder, "/old/place/Site/");
    EXPECT_EQ(site.RootFile(), folder + "www.example.com/index.html");
    EXPECT_FALSE(site.ReadOnlyOrigin);
    EXPECT_EQ(list.SiteTree().NodeOfSite(site)->Parent()->Path(), "\\Sites\\Software\\");
}

// OpenSiteCopy gives scNothing for a folder with no readable copy, scAdded for a new site and
// scUpdated for a folder already listed. OpenSiteFolders counts only the sites it adds.
TEST_F(SiteListTest, OpeningSiteCopiesAndSiteFolders) {
    TSiteList list;
    const std::string a = WriteCopy("root/a/", "A", tmp.Path("root/a/"));
    WriteCopy("root/b/", "B", tmp.Path("root/b/"));
    const std::string bad = WriteCopy("root/c/", "C", tmp.Path("root/c/"), " colour=\"red\"");
    std::filesystem::create_directories(tmp.Path("root/plain"));
    tmp.Write("root/file.txt", "not a folder");

    EXPECT_EQ(list.OpenSiteCopy(tmp.Path("root/plain/")).Result, scNothing);
    // An unknown attribute fails a copy's read; the half-read site goes again.
    EXPECT_EQ(list.OpenSiteCopy(bad).Result, scNothing);
    EXPECT_EQ(TLog::EventLog().LastMessage(), "Unable to open site: " + bad);
    EXPECT_EQ(list.Count(), 0);

    EXPECT_EQ(list.OpenSiteCopy(a).Result, scAdded);
    EXPECT_EQ(list.OpenSiteFolders(tmp.Path("root")), 1);  // b; a was there already
    EXPECT_EQ(list.Count(), 2);
    const TOpenedSite again = list.OpenSiteCopy(a);
    EXPECT_EQ(again.Result, scUpdated);
    EXPECT_EQ(again.Site, list.SiteByFolder(a));
    EXPECT_EQ(list.Count(), 2);
}

// ---- Start-up load and save ----

TEST_F(SiteListTest, LoadFallsBackToTheBackup) {
    const std::string good =
        "<sites>\r\n<category name=\"FromMain\" path=\"\\Sites\\\"></category>\r\n</sites>\r\n";
    const std::string backup =
        "<sites>\r\n<category name=\"FromBackup\" path=\"\\Sites\\\"></category>\r\n</sites>\r\n";
    const std::string broken =
        "<sites>\r\n<category name=\"Half\" path=\"\\Sites\\\"></category>\r\n<bogus>\r\n";
    const std::string empty = "<sites>\r\n</sites>\r\n";
    // Each row writes Sites.dat and Sites.bak or leaves them missing. It states the flags
    // LoadSites must report and the first category under the root afterwards. A file with an empty
    // tree counts as failed. When both files are broken, the half-read main file's content is
    // kept.
    const struct {
        const char* name;
        const std::string* sitesFile;  // nullptr: missing
        const std::string* backupFile;
        const char* category;  // below the root after loading
        bool failed, loadedBackup, backupFailed, defaults;
    } cases[] = {
        {"good", &good, &backup, "FromMain", false, false, false, false},
        {"broken", &broken, &backup, "FromBackup", true, true, false, false},
        {"empty tree", &empty, &backup, "FromBackup", true, true, false, false},
        {"missing", nullptr, &backup, "FromBackup", true, true, false, false},
        {"both broken", &broken, &broken, "Half", true, false, true, false},
        {"neither", nullptr, nullptr, "Business", false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data;
        if (c.sitesFile) data.Write("Sites.dat", *c.sitesFile);
        if (c.backupFile) data.Write("Sites.bak", *c.backupFile);
        TSiteList list;
        // The third argument names a folder holding no site copies.
        const TSitesLoadResult result = LoadSites(list, data.Root(), data.Path("nowhere"));
        EXPECT_EQ(result.SitesFileFailed, c.failed);
        EXPECT_EQ(result.LoadedBackup, c.loadedBackup);
        EXPECT_EQ(result.BackupFailed, c.backupFailed);
        EXPECT_EQ(result.CreatedDefaults, c.defaults);
        ASSERT_FALSE(list.SiteTree().Empty());
        EXPECT_EQ(list.SiteTree().First()->Child(0).Name(), c.category);
        // The user's file is left as it was; a good one becomes the backup.
        EXPECT_EQ(data.Read("Sites.dat"), c.sitesFile ? *c.sitesFile : "");
        // Only a good main file is copied over the backup.
        if (c.sitesFile == &good) {
            EXPECT_EQ(data.Read("Sites.bak"), good);
        } else {
            EXPECT_EQ(data.Read("Sites.bak"), c.backupFile ? *c.backupFile : "");
        }
    }
}

// With no sites file, LoadSites opens the site copies under the given root; having found one, it
// creates no default categories.
TEST_F(SiteListTest, LoadOpensTheSiteFoldersOfAnEmptyStart) {
    WriteCopy("root/a/", "A", tmp.Path("root/a/"));
    TSiteList list;
    const TSitesLoadResult result = LoadSites(list, tmp.Path("data"), tmp.Path("root"));
    EXPECT_EQ(result.SitesFound, 1);
    EXPECT_FALSE(result.CreatedDefaults);
    EXPECT_FALSE(result.SitesFileFailed);
    EXPECT_EQ(list.Count(), 1);
}

// SaveSites writes Sites.dat with mode 0600 by way of Sites.dat.tmp, which is gone afterwards. The
// first save leaves no backup, and each later save keeps the previous Sites.dat as Sites.bak.
TEST_F(SiteListTest, SaveKeepsThePreviousFileAsBackup) {
    TSiteList list;
    list.CreateDefaultCategories();
    const std::string data = tmp.Path("data/");
    std::filesystem::create_directories(data);
    SaveSites(list, data);
    const std::string first = tmp.Read("data/Sites.dat");
    EXPECT_NE(first.find("Software"), std::string::npos);
    EXPECT_EQ(ModeOf(data + "Sites.dat"), 0600u);
    EXPECT_FALSE(std::filesystem::exists(data + "Sites.bak"));

    AddSite(list, "Acme", "\\Sites\\Business\\");
    SaveSites(list, data);
    EXPECT_EQ(tmp.Read("data/Sites.bak"), first);
    EXPECT_EQ(ModeOf(data + "Sites.bak"), 0600u);
    const std::string second = tmp.Read("data/Sites.dat");
    EXPECT_NE(second.find("Acme"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(data + "Sites.dat.tmp"));

    // A file that cannot be written leaves both files alone.
    std::filesystem::create_directories(data + "Sites.dat.tmp/x");
    EXPECT_THROW(SaveSites(list, data), EOSError);
    EXPECT_EQ(tmp.Read("data/Sites.dat"), second);
    EXPECT_EQ(tmp.Read("data/Sites.bak"), first);
    std::filesystem::remove_all(data + "Sites.dat.tmp");

    // A site whose copy cannot be written is still saved; its error is raised.
    TSite& stuck = AddSite(list, "Stuck", "\\Sites\\");
    // A plain file where the site's folder should be makes its copy fail. SaveSites still replaces
    // Sites.dat and the backup, then throws.
    tmp.Write("blocker", "a file where a folder should be");
    stuck.SetFolder(tmp.Path("blocker/site/"));
    stuck.FolderCopyDirty = true;
    EXPECT_THROW(SaveSites(list, data), Exception);
    EXPECT_NE(tmp.Read("data/Sites.dat").find("name=\"Stuck\""), std::string::npos);
    EXPECT_EQ(tmp.Read("data/Sites.bak"), second);
}

}  // namespace
}  // namespace quillon
