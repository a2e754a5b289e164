// The enabling rules of the main window's actions, as a table of situations.

#include "app/MainButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

constexpr TSiteActions kAll = 31;

// Enabled flags of the buttons, in enum order, as a string of 0 and 1.
std::string EnabledPattern(const TButtonStates& states) {
    std::string pattern;
    for (const TButtonState& state : states.Buttons) pattern += state.Enabled ? '1' : '0';
    return pattern;
}

// The logged flag also sets RootFileExists, so a row needing a logged site without its page clears
// that flag afterwards.
TButtonInputs SiteSelected(bool busy, bool logged, TSiteActions actions, SiteAction action) {
    TButtonInputs in;
    in.HaveNode = true;
    in.NodeKind = nkSite;
    in.NodeHasParent = true;
    in.HaveSite = true;
    in.Busy = busy;
    in.Logged = logged;
    in.RootFileExists = logged;
    in.Actions = actions;
    in.Action = action;
    return in;
}

// A node other than a site: only its kind and whether it has a parent are set, and every other
// input keeps its default.
TButtonInputs NodeSelected(TNodeKind kind, bool hasParent) {
    TButtonInputs in;
    in.HaveNode = true;
    in.NodeKind = kind;
    in.NodeHasParent = hasParent;
    return in;
}

// The enabled string needs one character per button, in the column order given in the comment
// below.
struct Row {
    const char* situation;
    TButtonInputs in;
    // go pref repa repr del brw exp rep new strip upd none cont pause all disc
    const char* enabled;
    const char* goCaption;
};

// Across these rows the last column is 1 every time. Pause is on only for the site being
// downloaded, and the column before the last only when the engine has downloads.
TEST(MainButtons, EnablingFollowsTheSelection) {
    TButtonInputs nothing;
    TButtonInputs withDownloads;
    withDownloads.EngineHasDownloads = true;
    TButtonInputs noRootFile = SiteSelected(false, true, kAll, saUpdate);
    // A downloaded site with every action allowed, except that its root file is missing.
    noRootFile.RootFileExists = false;
    TButtonInputs siteInGrid = SiteSelected(false, false, 1, saStrip);
    siteInGrid.HaveNode = false;  // chosen in the Sites grid of a category page

    const std::vector<Row> rows = {
        {"nothing selected", nothing, "0000000000000001", "Download"},
        {"downloads running", withDownloads, "0000000000000011", "Download"},
        {"root category", NodeSelected(nkCategory, false), "0000100000000001", "Download"},
        {"inner category", NodeSelected(nkCategory, true), "1000100000000001", "Download"},
        {"update group", NodeSelected(nkScheduleNode, false), "1000000000000001", "Download"},
        {"added category", NodeSelected(nkAddedCategory, true), "1000100000000001", "Download"},
        {"browse node", NodeSelected(nkBrowseNode, true), "0000000000000001", "Download"},
        {"new site, never downloaded", SiteSelected(false, false, 1, saStrip),
         "1111100001000001", "Download"},
        {"downloaded site", SiteSelected(false, true, 11, saUpdate), "1111111111110001", "Update"},
        {"downloaded site without its page", noRootFile, "1111101111111001", "Update"},
        {"interrupted site", SiteSelected(false, true, 29, saContinueStrip), "1111111111011001",
         "Resume"},
        {"site being downloaded", SiteSelected(true, true, kAll, saUpdate), "0000000000000101",
         "Update"},
        {"site in the grid, no node", siteInGrid, "0111100001000001", "Download"},
    };
    // The Go caption follows the chosen action in these rows: Update for saUpdate, Resume for
    // saContinueStrip and Download otherwise.
    for (const Row& row : rows) {
        const TButtonStates states = SetButtons(row.in);
        EXPECT_EQ(EnabledPattern(states), row.enabled) << row.situation;
        EXPECT_EQ(states.GoCaption, row.goCaption) << row.situation;
    }
}

// Checked marks the chosen action among the action buttons, and a site never downloaded hides
// Browse and Explore.
TEST(MainButtons, ChecksAndVisibility) {
    const TButtonStates resume = SetButtons(SiteSelected(false, true, kAll, saContinueUpdate));
    EXPECT_TRUE(resume[sbActionContinue].Checked);
    EXPECT_FALSE(resume[sbActionStrip].Checked);
    EXPECT_FALSE(resume[sbActionUpdate].Checked);
    EXPECT_TRUE(SetButtons(SiteSelected(false, true, kAll, saNone))[sbActionNone].Checked);

    // Open in Browser and in Explorer are hidden, not only disabled.
    const TButtonStates fresh = SetButtons(SiteSelected(false, false, 1, saStrip));
    EXPECT_FALSE(fresh[sbBrowse].Visible);
    EXPECT_FALSE(fresh[sbExplore].Visible);
    EXPECT_TRUE(fresh[sbActionStrip].Checked);

    TButtonInputs disconnect;
    disconnect.DisconnectWhenDone = true;
    // With nothing selected but DisconnectWhenDone set, the disconnect button's state is compared
    // as a whole, with all three of its flags true.
    EXPECT_EQ(SetButtons(disconnect)[sbDisconnect], (TButtonState{true, true, true}));
}

}  // namespace
}  // namespace quillon
