/*
 * Exercises TSiteTree: where inserted nodes land among their siblings, the depth-first walk and
 * paths, moves and removals, and renames that re-sort a node. RecordingListener logs each
 * TTreeListener notice together with the parent's child count at that moment. This lets the tests
 * check that Begin notices arrive before a change and End notices after it, as a view expects. The
 * last test uses the tree owned by a TSiteList, whose sites are the ones a new name is expected to
 * re-sort.
 */
#include "sitemodel/SiteTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

// Collects the names of a node's direct children in their current order, reading Name() at call
// time, so site nodes give their site's present name.
std::vector<std::string> ChildNames(const TTreeNode& node) {
    std::vector<std::string> names;
    for (int i = 0; i < node.Count(); ++i) names.push_back(node.Child(i).Name());
    return names;
}

TEST(SiteTree, InsertKeepsTheSiblingOrder) {
    TSiteTree tree;
    TTreeNode& root = tree.InsertCategory(nullptr, "Sites");
    TSite beta, alpha, alphaAgain;
    beta.SetName("beta");
    alpha.SetName("Alpha");
    alphaAgain.SetName("alpha");

    tree.InsertSite(&root, beta);
    tree.InsertCategory(&root, "Zoo");
    tree.InsertBrowseNode(&root, "x", "\\Sites\\", "/x.html");
    tree.InsertSite(&root, alpha);
    tree.InsertScheduleNode(&root, "Mango", 4);
    tree.InsertCategory(&root, "M", nkAddedCategory);
    tree.InsertCategory(&root, "apple");
    tree.InsertBrowseNode(&root, "A", "\\Sites\\", "/a.html");
    tree.InsertSite(&root, alphaAgain);  // equal ignoring case: after the first
    tree.InsertCategory(&root, "R\\D");

    // The expectation fixes the sibling order: browse nodes first, then the added category, then
    // categories and schedule nodes together, then sites. Each group is sorted ignoring case, with
    // equal names kept in insertion order. A backslash in a category name becomes '#'.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"A", "x", "M", "apple", "Mango", "R#D",
                                                          "Zoo", "Alpha", "alpha", "beta"}));
    // Index() must match the position, so every insertion renumbers the siblings after it.
    for (int i = 0; i < root.Count(); ++i) EXPECT_EQ(root.Child(i).Index(), i);
    // A site node refers to the very TSite passed in, as the pointer comparison shows.
    EXPECT_EQ(root.Child(7).Site(), &alpha);
    // The number given to InsertScheduleNode is kept as the node's RefNo.
    EXPECT_EQ(root.Child(4).RefNo(), 4);

    // A site node shows the site's current name.
    beta.SetName("Gamma");
    EXPECT_EQ(root.Child(9).Name(), "Gamma");
}

TEST(SiteTree, DepthFirstWalkPathsAndLookups) {
    TSiteTree tree;
    // An empty tree has no first node, so a walk ends at once.
    EXPECT_EQ(tree.First(), nullptr);
    TTreeNode& root = tree.InsertCategory(nullptr, "Sites");
    TTreeNode& business = tree.InsertCategory(&root, "Business");
    TSite site;
    site.SetName("Acme");
    tree.InsertSite(&business, site);
    tree.InsertCategory(&root, "Computers");
    // A second top-level node; "Other" sorts ahead of "Sites", so First() returns it.
    tree.InsertCategory(nullptr, "Other");

    std::vector<std::string> walk;
    // Next() is static and goes pre-order: a node, then its children, then the next sibling or an
    // ancestor's next sibling, and null after the last.
    for (TTreeNode* node = tree.First(); node; node = TSiteTree::Next(*node))
        walk.push_back(node->Path());
    // Each path joins the names from the top with backslashes, starting and ending with one.
    EXPECT_EQ(walk,
              (std::vector<std::string>{"\\Other\\", "\\Sites\\", "\\Sites\\Business\\",
                                        "\\Sites\\Business\\Acme\\", "\\Sites\\Computers\\"}));
    EXPECT_EQ(tree.First()->Name(), "Other");
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(business.Parent(), &root);
    // NodeOfSite finds the node holding a given site below the top level, not just among top-level
    // nodes.
    EXPECT_EQ(tree.NodeOfSite(site), &business.Child(0));
    // IsInside holds for a descendant two levels down but not for an ancestor.
    EXPECT_TRUE(business.Child(0).IsInside(root));
    EXPECT_FALSE(root.IsInside(business));
}

// Records the listener's calls with the child count of the parent at the
// time, so that "before" and "after" can be told apart.
class RecordingListener : public TTreeListener {
public:
    explicit RecordingListener(TSiteTree& tree) : tree_(tree) {}
    void BeginInsert(TTreeNode* parent, int index) override {
        Log("+", parent, index);
        // End notices carry no arguments, so the parent of the open insert or remove is kept for
        // the matching end entry.
        last_ = parent;
    }
    void EndInsert() override { Log("+end", last_, -1); }
    void BeginRemove(TTreeNode* parent, int index) override {
        Log("-", parent, index);
        last_ = parent;
    }
    void EndRemove() override { Log("-end", last_, -1); }
    // Logs the source parent and index with the destination's count, which shows whether the
    // destination has changed yet.
    void BeginMove(TTreeNode* from, int fromIndex, TTreeNode* to, int toIndex) override {
        Log("> " + (from ? from->Name() : std::string("top")) + "@" + std::to_string(fromIndex) +
                " to",
            to, toIndex);
    }
    void EndMove() override { calls.push_back(">end"); }
    void NodeChanged(TTreeNode& node) override { calls.push_back("changed " + node.Name()); }
    // Reset entries log the top-level count, showing what Clear() reports before emptying and
    // after.
    void BeginReset() override { calls.push_back("reset " + std::to_string(tree_.TopCount())); }
    void EndReset() override { calls.push_back("reset end " + std::to_string(tree_.TopCount())); }

    std::vector<std::string> calls;

private:
    void Log(const std::string& what, TTreeNode* parent, int index) {
        std::string call = what + " " + (parent ? parent->Name() : std::string("top"));
        if (index >= 0) call += "@" + std::to_string(index);
        // A null parent stands for the top level, whose size is TopCount().
        call += " n=" + std::to_string(parent ? parent->Count() : tree_.TopCount());
        calls.push_back(call);
    }

    TSiteTree& tree_;
    TTreeNode* last_ = nullptr;
};

TEST(SiteTree, MoveKeepsNodesAndTellsTheListenerLikeAView) {
    TSiteTree tree;
    TTreeNode& root = tree.InsertCategory(nullptr, "Sites");
    TTreeNode& business = tree.InsertCategory(&root, "Business");
    TTreeNode& banks = tree.InsertCategory(&business, "Banks");
    TTreeNode& kids = tree.InsertCategory(&root, "Kids");
    RecordingListener listener(tree);
    tree.SetListener(&listener);

    // Under its own descendant, or itself: refused without a change.
    EXPECT_FALSE(tree.MoveTo(business, &banks));
    EXPECT_FALSE(tree.MoveTo(business, &business));
    // Refused moves send no notices at all.
    EXPECT_TRUE(listener.calls.empty());

    // Business leaves Sites at row 0 for Kids and carries Banks along.
    ASSERT_TRUE(tree.MoveTo(business, &kids));
    EXPECT_EQ(business.Parent(), &kids);
    EXPECT_EQ(&business.Child(0), &banks);
    EXPECT_EQ(banks.Path(), "\\Sites\\Kids\\Business\\Banks\\");
    EXPECT_EQ(kids.Index(), 0);  // renumbered after Business left

    // Removing Banks is reported against its parent Business, before (n=1) and after (n=0).
    tree.Remove(banks);
    tree.Clear();
    tree.SetListener(nullptr);
    // n=0 on the move shows BeginMove came before Kids gained a child; "reset 1" then "reset end
    // 0" show Clear() reporting around dropping the one top node.
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"> Sites@0 to Kids@0 n=0", ">end", "- Business@0 n=1",
                                        "-end Business n=0", "reset 1", "reset end 0"}));
}

// A rename or a site's new name moves the node among its siblings with one
// move notice counted the way a view counts (the row it goes before, the node
// still in place); a node that keeps its place is only reported changed.
TEST(SiteTree, RenamesMoveNodesToTheirSortedPlace) {
    // The tree here is the list's own and both sites come from that list; the test expects a
    // site's SetName to reach the tree and re-sort the node.
    TSiteList list;
    TSiteTree& tree = list.SiteTree();
    TTreeNode& root = tree.InsertCategory(nullptr, "Sites");
    TTreeNode& apples = tree.InsertCategory(&root, "Apples");
    tree.InsertCategory(&root, "Kiwis");
    TTreeNode& plums = tree.InsertCategory(&root, "Plums");
    TSite& site = list.NewSite();
    site.SetName("Beta");
    TTreeNode& beta = tree.InsertSite(&root, site);
    TSite& other = list.NewSite();
    other.SetName("Gamma");
    tree.InsertSite(&root, other);
    RecordingListener listener(tree);
    tree.SetListener(&listener);

    // Rows are Apples, Kiwis, Plums, Beta, Gamma; the new name belongs after Plums, and with
    // Apples still counted, Beta's row is 3.
    tree.Rename(apples, "Zebra\\Stripes");  // down: goes before the first site, row 3
    // Now Kiwis, Plums, Zebra#Stripes, Beta, Gamma: Plums goes from row 1 to row 0.
    tree.Rename(plums, "Aardvarks");        // up: to the front
    tree.Rename(plums, "Aardvarks 2");      // stays where it is
    // Beta is at row 3 and belongs after Gamma; counted with Beta still in place, the target is
    // row 5, one past the last.
    site.SetName("Omega");                  // after Gamma
    tree.SetListener(nullptr);

    EXPECT_EQ(apples.Name(), "Zebra#Stripes");
    std::vector<std::string> names;
    for (int i = 0; i < root.Count(); ++i) names.push_back(root.Child(i).Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Aardvarks 2", "Kiwis", "Zebra#Stripes", "Gamma",
                                               "Omega"}));
    // The node object for Beta stays the same, now at row 4.
    EXPECT_EQ(beta.Index(), 4);
    // Every move shows n=5 because a move leaves the count unchanged, and each node's changed
    // notice follows its move's end.
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"> Sites@0 to Sites@3 n=5", ">end",
                                        "changed Zebra#Stripes", "> Sites@1 to Sites@0 n=5",
                                        ">end", "changed Aardvarks", "changed Aardvarks 2",
                                        "> Sites@3 to Sites@5 n=5", ">end", "changed Omega"}));
}

}  // namespace
}  // namespace quillon
