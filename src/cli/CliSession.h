#pragma once

// One run of the program's command: the site controller with its terminal
// front (messages, progress display), the site lookup of the commands, and
// the wait for site downloads to end with Ctrl-C handling and the exit code
// their outcomes give.
//
// Main thread only.

#include <map>
#include <string>

#include "foundation/Exceptions.h"

class QEventLoop;

namespace quillon {

class TClientData;
class TConsole;
struct TDownloadResult;
class TProgressDisplay;
class TSite;
class TSiteController;
struct TSiteOutcome;
class TTerminalUi;

// The program's exit codes.
enum TExitCode : int {
    ecDone = 0,
    ecSiteErrors = 1,   // a site download ended with errors
    ecCommandLine = 2,  // bad command line
    ecInterrupted = 3,  // paused or aborted; "continue" resumes
    ecFailed = 4,       // the command could not be carried out
    ecFilesFailed = 5,  // the sites completed, but some of their files failed
};

// A command that cannot be carried out (unknown site, busy, read-only, ...);
// the message is one line naming the site and the cause.
class ECommandFailed : public Exception {
public:
    using Exception::Exception;
};

class TCliSession {
public:
    // Every part is borrowed and must outlive the session. The session takes
    // the controller's OnSiteOutcome, OnIdle and OnFileDone.
    TCliSession(TSiteController& controller, TTerminalUi& ui, TProgressDisplay& display,
                TConsole& console);
    TCliSession(const TCliSession&) = delete;
    TCliSession& operator=(const TCliSession&) = delete;

    TSiteController& Controller;
    TTerminalUi& Ui;
    TProgressDisplay& Display;
    TConsole& Console;
    // Set when the settings reported an error (the front end's settings
    // error handler sets it).
    bool SettingsFailed = false;

    // The site named so (ignoring case), else the site of that folder.
    // Raises ECommandFailed when no site or several sites have the name (an
    // older sites file may hold two; their folders tell them apart).
    TSite& FindSite(const std::string& nameOrFolder);

    // Runs the event loop until no site download is left. The first Ctrl-C
    // pauses every download, the next aborts them; the run then ends
    // normally, its data saved. Returns ecInterrupted after an interruption
    // or a paused or aborted site, ecSiteErrors when a site ended with errors
    // (also a run whose start addresses all failed, which the engine counts
    // as complete: it is reported here), ecFilesFailed when a site completed
    // with files it could not fetch (they are listed as it ends), else
    // ecDone.
    int WaitUntilIdle();

private:
    // How the start addresses of a site's run went.
    struct TStartAddresses {
        bool Reached = false;
        std::string Failure;  // the plain line of the last one that failed
    };

    void FileDone(TClientData& job, const TDownloadResult& result);
    void SiteEnded(TSite& site, int status, const TSiteOutcome& outcome);

    std::map<int, TStartAddresses> starts_;  // by site number
    bool interrupted_ = false;
    bool siteErrors_ = false;
    bool filesFailed_ = false;
    bool idle_ = false;
    QEventLoop* waiting_ = nullptr;  // the loop WaitUntilIdle runs, while it runs
};

}  // namespace quillon
