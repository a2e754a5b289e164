/*
 * Works out where Next Site and Previous Site lead for each navigation type. Depending on the
 * type, the step goes through the history object, through the site nodes of a tree in tree order,
 * or one row along the Sites grid. The Have methods check the type's range and then ask Step
 * whether it found anywhere to go.
 */
#include "ui/SiteNavigation.h"

#include "foundation/Exceptions.h"
#include "sitemodel/SiteHistory.h"
#include "sitemodel/SiteTree.h"

namespace quillon {

TTreeNode* NextSiteNode(const TTreeNode& node) {
    for (TTreeNode* next = TSiteTree::Next(node); next != nullptr; next = TSiteTree::Next(*next))
        if (next->Kind() == nkSite) return next;
    return nullptr;
}

TTreeNode* PreviousSiteNode(const TTreeNode& node) {
    // No backward link is used: the walk starts at the tree's first node and remembers the last
    // site node seen before it reaches node.
    TTreeNode* found = nullptr;
    for (TTreeNode* walk = node.Tree().First(); walk != nullptr && walk != &node;
         walk = TSiteTree::Next(*walk))
        if (walk->Kind() == nkSite) found = walk;
    return found;
}

TNavigationStep TSiteNavigation::Step(int type, const TNavigationPlace& place, bool forward) const {
    TNavigationStep step;
    switch (type) {
        case ntSiteHistory:
            if (history_ != nullptr)
                step.Site = forward ? history_->Next(place.Site) : history_->Previous(place.Site);
            break;
        case ntSiteTree:
        case ntGroupTree:
            if (place.Node != nullptr) {
                step.Node = forward ? NextSiteNode(*place.Node) : PreviousSiteNode(*place.Node);
                if (step.Node != nullptr) step.Site = step.Node->Site();
            }
            break;
        case ntSitesGrid: {
            // Grid steps only check bounds. Going back from row 0 gives -1, and going forward from
            // row 4 of 5 gives 5; both are rejected, so GridRow stays -1 and Site stays nullptr.
            const int row = place.GridRow + (forward ? 1 : -1);
            if (row >= 0 && row < place.GridRowCount) step.GridRow = row;
            break;
        }
        default:
            break;
    }
    return step;
}

bool TSiteNavigation::HaveNextSite(int type, const TNavigationPlace& place) const {
    if (type < ntNone || type > ntSitesGrid)
        throw Exception("Unknown NavigationType in HaveNextSite");
    const TNavigationStep step = Step(type, place, true);
    return step.Site != nullptr || step.GridRow >= 0;
}

bool TSiteNavigation::HavePrevSite(int type, const TNavigationPlace& place) const {
    if (type < ntNone || type > ntSitesGrid)
        throw Exception("Unknown NavigationType in HavePrevSite");
    const TNavigationStep step = Step(type, place, false);
    return step.Site != nullptr || step.GridRow >= 0;
}

}  // namespace quillon
