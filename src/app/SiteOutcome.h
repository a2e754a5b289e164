#pragma once

// How a site record changes when its download starts and ends: the next
// action, the actions offered, the update time and the page the copy opens
// at.

#include <string>
#include <vector>

#include "engine/ClientData.h"
#include "engine/FailedFiles.h"
#include "foundation/DateTime.h"

namespace quillon {

class TSite;

struct TSiteOutcome {
    // For the status window's error list, after the site's name
    // (": Error downloading site: ..."); empty when there is nothing to say.
    std::string Message;
    // The run ended with errors (NotStarted other than aborted, StreamError,
    // ParseError, AbortedNotWorking and the rest); Complete, Aborted(And
    // Working), DisconnectedWhileAborted and Paused did not.
    bool Errors = false;
    // The files a completed run could not fetch (empty for a run that did
    // not complete).
    std::vector<TFailedFile> FailedFiles;

    // Nothing went wrong: no errors and no failed file.
    bool Clean() const { return !Errors && FailedFiles.empty(); }
};

// Sets Action, Actions, LastUpdate (to now) and RootFile of site for a run
// that ended with status; endCode and endText are the run's (NotStarted).
TSiteOutcome ApplyEndStatus(TSite& site, TEndStatus status, int endCode, const std::string& endText,
                            TDateTime now);

// While a run is under way its site offers what an abort would leave on
// offer (continue and update besides the actions it had), so that a run that
// never reaches its end (the program killed, the machine stopped) can be
// continued; the run's end sets the actions again. True when the actions
// changed.
bool OfferResume(TSite& site);

}  // namespace quillon
