/*
 * Checks ApplyEndStatus and OfferResume. ApplyEndStatus sets a site's next action, action bits,
 * last update and root file from how a run ended, and returns whether the run had errors, with a
 * message. OfferResume widens the action bits of a running site. Each case starts from a fresh
 * site.
 */
#include "app/SiteOutcome.h"

#include <gtest/gtest.h>

#include "sitemodel/Site.h"

namespace quillon {
namespace {

TEST(SiteOutcome, EveryEndStatusSetsTheNextRun) {
    struct TCase {
        TEndStatus Status;
        SiteAction Before;
        TSiteActions ActionsBefore;
        SiteAction After;
        TSiteActions ActionsAfter;
        bool Updated, RootKept, Errors;
        const char* Message;
    };
    // Each row gives the status, the action and action bits before, what they become, and the
    // expected outcome; the action bits are compared as plain numbers.
    const TCase cases[] = {
        {esCompleteWorking, saStrip, 1, saUpdate, 11, true, true, false, ""},
        {esParseError, saUpdate, 3, saUpdate, 11, true, true, true,
         ": One or more errors occured during parsing.  Some files may not be browseable."},
        {esAbortedAndWorking, saStrip, 1, saContinueStrip, 31, true, true, false, ""},
        {esAbortedAndWorking, saUpdate, 3, saContinueUpdate, 31, true, true, false, ""},
        {esDisconnectedWhileAborted, saContinueStrip, 31, saContinueStrip, 31, true, true, false,
         ""},
        {esPaused, saContinueUpdate, 31, saContinueUpdate, 29, false, false, false, ""},
        {esPaused, saStrip, 1, saContinueStrip, 29, false, false, false, ""},
        // A full disk keeps what arrived: the run continues once there is room.
        {esStreamError, saStrip, 3, saContinueStrip, 31, false, false, true,
         ": A disk error occured. Downloading has been aborted."},
        {esAbortedNotWorking, saUpdate, 1, saContinueUpdate, 31, false, false, true,
         ": An unrecoverable error occured while downloading - this probably means you've run "
         "out of disk space"},
        {esDisconnected, saUpdate, 11, saUpdate, 11, false, false, true,
         ": Dial up was disconnected and an error occured."},
        {esCompleteNotWorking, saStrip, 1, saStrip, 1, false, false, true,
         ": Dial up was disconnected and an error occured."},
    };
    // A fixed time, so that LastUpdate can be compared exactly.
    const TDateTime now = 46000.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Status));
        TSite site;
        site.SetAction(c.Before);
        site.SetActions(c.ActionsBefore);
        site.SetRootFile("/copy/index.html");
        const TSiteOutcome outcome = ApplyEndStatus(site, c.Status, 0, "", now);
        EXPECT_EQ(site.Action(), c.After);
        EXPECT_EQ(site.Actions(), c.ActionsAfter);
        // Only the rows marked updated stamp the time, and in these cases the same rows keep the
        // root file; the others leave the time at 0 and clear the root file.
        EXPECT_EQ(site.LastUpdate(), c.Updated ? now : 0);
        EXPECT_EQ(site.RootFile(), c.RootKept ? "/copy/index.html" : "");
        EXPECT_EQ(outcome.Errors, c.Errors);
        EXPECT_EQ(outcome.Message, c.Message);
    }
}

TEST(SiteOutcome, ARunningSiteOffersWhatAnAbortWouldLeave) {
    const struct {
        TSiteActions Before, After;
        bool Changed;
    } cases[] = {
        {1, 31, true},    // a first download
        {11, 31, true},   // an update of a complete copy
        {29, 31, true},   // a continue after a pause
        {31, 31, false},  // a continue after an abort
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Before));
        TSite site;
        site.SetAction(saStrip);
        site.SetActions(c.Before);
        // OfferResume returns true only when it changed the bits, and it leaves the current action
        // as it was.
        EXPECT_EQ(OfferResume(site), c.Changed);
        EXPECT_EQ(site.Actions(), c.After);
        EXPECT_EQ(site.Action(), saStrip);
    }
}

TEST(SiteOutcome, NotStartedIsAnErrorUnlessAborted) {
    TSite site;
    site.SetRootFile("/copy/index.html");
    // A failed start is an error whose message carries the reason text.
    TSiteOutcome outcome = ApplyEndStatus(site, esNotStarted, 404, "Not Found", 1);
    EXPECT_TRUE(outcome.Errors);
    EXPECT_EQ(outcome.Message, ": Error downloading site: Not Found");
    // Code 1001 with "Aborted" gives no error and no message; neither call touches the root file
    // or the action.
    outcome = ApplyEndStatus(site, esNotStarted, 1001, "Aborted", 1);
    EXPECT_FALSE(outcome.Errors);
    EXPECT_EQ(outcome.Message, "");
    EXPECT_EQ(site.RootFile(), "/copy/index.html");
    EXPECT_EQ(site.Action(), saStrip);
}

}  // namespace
}  // namespace quillon
