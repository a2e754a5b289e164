// The rules of the two trees: pictures, drags and drops, deleting categories,
// the sites a category download starts, dropped and copied addresses, and the
// "docommand" rebuild.

#include "app/TreeRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DoCommand.h"
#include "foundation/Commands.h"
#include "foundation/Exceptions.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

// \Sites\ with Business (holding Acme and the category Banks with Bank One),
// the empty Kids, an added category with a browse node, and the site Top
// directly under the root; the group tree with one group holding Acme.
class TreeRulesTest : public ::testing::Test {
protected:
    // CreateDefaultCategories must run before Child, since Business and Kids only exist once it
    // has filled the tree under its first node.
    void SetUp() override {
        TSiteTree& tree = list_.SiteTree();
        list_.CreateDefaultCategories();
        root_ = tree.First();
        business_ = &Child(*root_, "Business");
        kids_ = &Child(*root_, "Kids");
        banks_ = &tree.InsertCategory(business_, "Banks");
        acme_ = &tree.InsertSite(business_, Site("Acme"));
        bankOne_ = &tree.InsertSite(banks_, Site("Bank One"));
        top_ = &tree.InsertSite(root_, Site("Top"));
        added_ = &tree.InsertCategory(root_, "Saved pages", nkAddedCategory);
        browse_ = &tree.InsertBrowseNode(added_, "Page", "\\Sites\\Saved pages", "/tmp/p.html");
        // The group node is top level because its parent is null, and the site under it refers to
        // the same TSite as acme_.
        group_ = &list_.GroupTree().InsertScheduleNode(nullptr, "Daily", 1);
        groupSite_ = &list_.GroupTree().InsertSite(group_, *acme_->Site());
    }
    // Sites are made by list_, so they live as long as the fixture's list, and the tree nodes only
    // point at them.
    TSite& Site(const std::string& name) {
        TSite& site = list_.NewSite();
        site.SetName(name);
        return site;
    }
    // Searches only the direct children and returns the first match. It throws when none matches,
    // so a changed set of default categories fails SetUp instead of leaving a null pointer.
    static TTreeNode& Child(TTreeNode& parent, const std::string& name) {
        for (int i = 0; i < parent.Count(); ++i) {
            if (parent.Child(i).Name() == name) return parent.Child(i);
        }
        throw Exception("no " + name);
    }

    TSiteList list_;
    TTreeNode* root_ = nullptr;
    TTreeNode *business_ = nullptr, *kids_ = nullptr, *banks_ = nullptr;
    TTreeNode *acme_ = nullptr, *bankOne_ = nullptr, *top_ = nullptr;
    TTreeNode *added_ = nullptr, *browse_ = nullptr, *group_ = nullptr, *groupSite_ = nullptr;
};

// The picture of a category depends on whether it is expanded, which is why business_ appears
// twice. A site keeps the same picture in both trees.
TEST_F(TreeRulesTest, Pictures) {
    struct Row {
        TTreeNode* node;
        bool expanded, groupTree;
        TTreeImage image;
    };
    const std::vector<Row> rows = {
        {root_, true, false, tiRoot},          {business_, true, false, tiOpenCategory},
        {business_, false, false, tiClosedCategory}, {acme_, false, false, tiSite},
        {added_, true, false, tiAddedCategory}, {browse_, false, false, tiBrowseNode},
        {group_, true, true, tiGroup},         {groupSite_, false, true, tiSite},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TreeImageOf(*row.node, row.expanded, row.groupTree), row.image) << row.node->Path();
}

TEST_F(TreeRulesTest, DragsAndDrops) {
    EXPECT_TRUE(CanStartDrag(*business_));
    // Only the added category and the browse node refuse a drag. Any other node, even the root,
    // may start one.
    EXPECT_TRUE(CanStartDrag(*root_));  // a category; where it can go is the drop's question
    EXPECT_TRUE(CanStartDrag(*acme_));
    EXPECT_FALSE(CanStartDrag(*added_));
    EXPECT_FALSE(CanStartDrag(*browse_));

    struct Row {
        TTreeNode* dragged;
        TTreeNode* target;
        TDropVerdict verdict;
    };
    // IntoItself covers the dragged category, its child and its grandchild, so the check reaches
    // any depth below it. A null target, the added category and a browse node are never drop
    // places.
    const std::vector<Row> rows = {
        {business_, kids_, TDropVerdict::Move},        // a category into another
        {acme_, kids_, TDropVerdict::Move},            // a site into a category
        {acme_, top_, TDropVerdict::Move},             // onto a site: into its category
        {groupSite_, group_, TDropVerdict::Move},      // a site onto a group
        {business_, business_, TDropVerdict::IntoItself},
        {business_, banks_, TDropVerdict::IntoItself},  // one of its own children
        {business_, bankOne_, TDropVerdict::IntoItself},
        {acme_, added_, TDropVerdict::NotATarget},
        {acme_, browse_, TDropVerdict::NotATarget},
        {acme_, nullptr, TDropVerdict::NotATarget},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TreeDropVerdict(*row.dragged, row.target), row.verdict)
            << row.dragged->Name() << " onto " << (row.target ? row.target->Name() : "nothing");
    }
}

// Three outcomes: the root is refused as an error, a category with contents is only warned about
// (Business holds Acme and Banks), and an empty one leads to a question naming it.
TEST_F(TreeRulesTest, CategoryDelete) {
    EXPECT_EQ(CategoryDelete(*root_).Kind, TCategoryDelete::Error);
    EXPECT_EQ(CategoryDelete(*root_).Text, "You cannot delete the root node");
    EXPECT_EQ(CategoryDelete(*business_).Kind, TCategoryDelete::Warning);
    EXPECT_EQ(CategoryDelete(*business_).Text, "You cannot delete a category unless it is empty.");
    EXPECT_EQ(CategoryDelete(*kids_).Kind, TCategoryDelete::Ask);
    EXPECT_EQ(CategoryDelete(*kids_).Text, "Delete the category 'Kids'?");
}

// Bank One is expected before Acme although Acme was inserted first, so the result follows the
// tree's order, not the order sites were made. The browse node under the added category adds
// nothing under the root.
TEST_F(TreeRulesTest, SitesBelowANodeInTreeOrder) {
    auto names = [](const std::vector<TSite*>& sites) {
        std::vector<std::string> out;
        for (const TSite* site : sites) out.push_back(site->Name());
        return out;
    };
    EXPECT_EQ(names(SitesBelow(*business_)), (std::vector<std::string>{"Bank One", "Acme"}));
    EXPECT_EQ(names(SitesBelow(*root_)), (std::vector<std::string>{"Bank One", "Acme", "Top"}));
    EXPECT_TRUE(SitesBelow(*kids_).empty());
    EXPECT_EQ(names(SitesBelow(*group_)), (std::vector<std::string>{"Acme"}));
}

// The http scheme is stripped whatever its case, and https is kept. For the clipboard, only http
// addresses and www names are offered. Other schemes and plain words give an empty string.
TEST(TreeRules, DroppedAndCopiedAddresses) {
    EXPECT_EQ(DroppedAddress("HTTP://example.org/a"), "example.org/a");
    EXPECT_EQ(DroppedAddress("https://example.org/"), "https://example.org/");
    EXPECT_EQ(ClipboardAddress("Http://example.org/"), "example.org/");
    EXPECT_EQ(ClipboardAddress("WWW.example.org"), "WWW.example.org");
    EXPECT_EQ(ClipboardAddress("ftp://example.org"), "");
    EXPECT_EQ(ClipboardAddress("some words"), "");
    EXPECT_EQ(ClipboardQuestion("www.example.org"),
              "Would you like to add the site 'www.example.org' to Marlowes site list?");
}

// The command attribute becomes the head before "?", wherever it stood. Every other attribute
// follows in its given order, quoted and ended by "&". With no others, just "command?" remains.
TEST(DoCommand, RebuildsTheNamedCommand) {
    EXPECT_EQ(DoCommandText(ParseAppCommand("app://docommand?command=addsite&url=http://a/")),
              "addsite?url=\"http://a/\"&");
    EXPECT_EQ(DoCommandText(ParseAppCommand("app://docommand?name=A&command=viewsite&siteid=3")),
              "viewsite?name=\"A\"&siteid=\"3\"&");
    EXPECT_EQ(DoCommandText(ParseAppCommand("app://docommand?command=listcommands")),
              "listcommands?");
    // A try block is used instead of EXPECT_THROW so that the exact message of the missing command
    // attribute can be compared.
    try {
        DoCommandText(ParseAppCommand("app://docommand?siteid=3"));
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Command DoCommand must have a command attribute.");
    }
}

}  // namespace
}  // namespace quillon
