#pragma once

// Where Next Site and Previous Site lead from the site the panel shows, for
// each navigation type: through the download history, through the site tree
// or the group tree in tree order, or through the rows of the Sites grid.

#include "ui/PanelRules.h"

namespace quillon {

class TSite;
class TSiteHistory;
class TTreeNode;

// Where the panel is.
struct TNavigationPlace {
    const TSite* Site = nullptr;      // the site shown (site history)
    const TTreeNode* Node = nullptr;  // the current tree node (site and group tree)
    int GridRow = -1;                 // the selected row of the Sites grid
    int GridRowCount = 0;
};

// Where a step leads: a site, with its tree node for the tree types and its
// row for the Sites grid. Site is nullptr when there is nowhere to go.
struct TNavigationStep {
    TSite* Site = nullptr;
    TTreeNode* Node = nullptr;
    int GridRow = -1;
};

class TSiteNavigation {
public:
    // history may be nullptr (no history: type 1 never moves). It must
    // outlive this object.
    explicit TSiteNavigation(const TSiteHistory* history) : history_(history) {}

    // Raise Exception "Unknown NavigationType in HaveNextSite" (HavePrevSite)
    // for a type outside 0 to 4.
    bool HaveNextSite(int type, const TNavigationPlace& place) const;
    bool HavePrevSite(int type, const TNavigationPlace& place) const;

    // The next (forward) or previous site; an empty step for type 0 and when
    // there is none. For the Sites grid the step names only the row: the
    // owner knows which site a row stands for.
    TNavigationStep Step(int type, const TNavigationPlace& place, bool forward) const;

private:
    const TSiteHistory* history_;
};

// The site node after (before) node in depth-first order of its tree; nullptr
// when there is none. Nodes of other kinds are passed over.
TTreeNode* NextSiteNode(const TTreeNode& node);
TTreeNode* PreviousSiteNode(const TTreeNode& node);

}  // namespace quillon
