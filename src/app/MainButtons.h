#pragma once

// Which of the main window's actions are enabled, shown and checked, worked
// out from what is selected: a plain function of the state, so that the
// window only applies it.

#include <cstdint>
#include <string_view>

#include "sitemodel/Site.h"
#include "sitemodel/SiteTree.h"

namespace quillon {

// What the rules look at.
struct TButtonInputs {
    bool HaveNode = false;            // a current node in the visible tree
    TNodeKind NodeKind = nkCategory;  // its kind (with HaveNode)
    bool NodeHasParent = false;       // it is not a top-level node
    bool HaveSite = false;            // a current site
    bool Busy = false;                // a download or re-processing works on it
    bool Logged = false;              // "Strip.log" exists in its data subfolder
    bool RootFileExists = false;      // its RootFile is on disk
    TSiteActions Actions = 0;         // the actions the site offers
    SiteAction Action = saStrip;      // its next action
    bool EngineHasDownloads = false;  // at least one site download runs
    bool DisconnectWhenDone = false;
};

// One action's state.
struct TButtonState {
    bool Enabled = false;
    bool Visible = true;
    bool Checked = false;

    bool operator==(const TButtonState&) const = default;
};

// The actions whose state depends on the selection.
enum TSiteButton : std::uint8_t {
    sbGo,
    sbPreferences,
    sbReParse,
    sbRepair,
    sbDelete,
    sbBrowse,
    sbExplore,
    sbViewReport,
    sbWhatsNew,
    sbActionStrip,
    sbActionUpdate,
    sbActionNone,
    sbActionContinue,
    sbPause,
    sbPauseAll,
    sbDisconnect,
};
inline constexpr int kSiteButtonCount = sbDisconnect + 1;

struct TButtonStates {
    TButtonState Buttons[kSiteButtonCount];
    // The tool bar's download button: "Download", "Update" or "Resume".
    std::string_view GoCaption = "Download";

    const TButtonState& operator[](TSiteButton button) const { return Buttons[button]; }
};

TButtonStates SetButtons(const TButtonInputs& in);

}  // namespace quillon
