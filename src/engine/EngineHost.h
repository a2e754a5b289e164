#pragma once

// TEngineHost: the services the engine takes from the program around it,
// in one value: the clock, the settings a run works with and the way onto
// the main thread. The defaults are the real ones (the system clock, the
// program's settings, the Qt event loop); a test replaces only the member it
// needs. sitemodel keeps clocks of its own (TSite, TCookieList) for its other
// callers; the controller gives its sites the clock it gives the engine.

#include <functional>

#include "foundation/DateTime.h"
#include "foundation/Globals.h"

class QObject;

namespace quillon {

struct TEngineHost {
    using TClock = std::function<TDateTime()>;
    using TTask = std::function<void()>;

    // "Now" for the engine's time stamps and transfer time-outs.
    TClock Now = &quillon::Now;
    // A copy of the program's settings, taken when the engine and each job
    // start; a run keeps the copy it started with.
    std::function<TSettings()> Settings = [] { return quillon::Settings(); };
    // Runs task later in the thread of receiver (the main thread for the
    // engine's own objects), or never when receiver is gone by then. May be
    // called from any thread.
    std::function<void(QObject& receiver, TTask task)> PostToMain = &PostQueued;

    // The default PostToMain: a queued call through the receiver's event loop.
    static void PostQueued(QObject& receiver, TTask task);
};

}  // namespace quillon
