/*
 * Works out the state of each selection-dependent action of the main window from one TButtonInputs
 * value. SetButtons derives a few flags once (an idle site, a category node of either kind, a
 * schedule node) and assigns every slot of the result from them. Nothing else is read or kept, so
 * the same inputs always give the same states.
 */
#include "app/MainButtons.h"

namespace quillon {
namespace {

bool Holds(TSiteActions actions, SiteAction action) {
    // actions is a bit set, and SiteActionBit gives the bit of one action.
    return (actions & SiteActionBit(action)) != 0;
}

TButtonState Enabled(bool enabled) {
    return {enabled, true, false};
}

std::string_view GoCaptionFor(SiteAction action) {
    switch (action) {
        case saUpdate:
            return "Update";
        case saContinueStrip:
        case saContinueUpdate:
            return "Resume";
        default:
            return "Download";
    }
}

}  // namespace

TButtonStates SetButtons(const TButtonInputs& in) {
    TButtonStates out;
    auto& b = out.Buttons;
    const bool site = in.HaveSite;
    const bool idleSite = site && !in.Busy;
    // An added category is a category too; an update group downloads like one.
    const bool category =
        in.HaveNode && (in.NodeKind == nkCategory || in.NodeKind == nkAddedCategory);
    const bool group = in.HaveNode && in.NodeKind == nkScheduleNode;

    // For example, a top-level category with no site leaves Go disabled, while the same category
    // under a parent enables it. A site being downloaded disables Go unless its node is a nested
    // category or a schedule node.
    b[sbGo] = Enabled(in.HaveNode && (idleSite || (category && in.NodeHasParent) || group));
    b[sbPreferences] = b[sbReParse] = b[sbRepair] = Enabled(idleSite);
    b[sbDelete] = Enabled(idleSite || category);

    const bool browsable = idleSite && in.Logged;
    // Browse is hidden, not only disabled, until the root file exists; Explore stays visible
    // whenever the site is idle and has a log.
    b[sbBrowse] = {browsable && in.RootFileExists, browsable && in.RootFileExists, false};
    b[sbExplore] = {browsable, browsable, false};
    b[sbViewReport] = b[sbWhatsNew] = Enabled(browsable);

    if (site) {
        // Checked marks the site's next action even while Busy disables the button.
        b[sbActionStrip] = {Holds(in.Actions, saStrip) && !in.Busy, true, in.Action == saStrip};
        // Update also needs the site's log.
        b[sbActionUpdate] = {in.Logged && Holds(in.Actions, saUpdate) && !in.Busy, true,
                             in.Action == saUpdate};
        b[sbActionNone] = {Holds(in.Actions, saNone) && !in.Busy, true, in.Action == saNone};
        // One button stands for both resume actions and is checked for either.
        b[sbActionContinue] = {
            (Holds(in.Actions, saContinueUpdate) || Holds(in.Actions, saContinueStrip)) && !in.Busy,
            true, in.Action == saContinueStrip || in.Action == saContinueUpdate};
        b[sbPause] = Enabled(in.Busy);
        out.GoCaption = GoCaptionFor(in.Action);
    } else {
        b[sbActionStrip] = b[sbActionUpdate] = b[sbActionNone] = b[sbActionContinue] =
            b[sbPause] = Enabled(false);
    }
    b[sbPauseAll] = Enabled(in.EngineHasDownloads);
    // Always enabled; its checked state mirrors DisconnectWhenDone.
    b[sbDisconnect] = {true, true, in.DisconnectWhenDone};
    return out;
}

}  // namespace quillon
