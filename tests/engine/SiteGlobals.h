#pragma once

// The program's globals for a whole-download test of the engine.

#include <string>

#include "engine/LoopbackServer.h"
#include "foundation/Globals.h"
#include "support/TestSupport.h"

namespace quillon::test {

// Starts the program's globals with its folders below temp and the settings a
// whole-download test runs with: retries, connections and a short time-out.
inline void StartSiteGlobals(const testing::TempFolder& temp, int retries, int connections) {
    EnsureApplication();
    StartGlobals({temp.Path("data"), temp.Path("docs"), temp.Path("program"),
                  temp.Path("data/html"), std::string(QUILLON_SOURCE_RESOURCES)});
    Settings().Retries = retries;
    Settings().Paralel = connections;
    Settings().TimeOut = 5;
}

}  // namespace quillon::test
