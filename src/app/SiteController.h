#pragma once

// TSiteController: what the main window does with sites that is not a
// widget. It owns the program's long-lived objects (the site list with its
// trees, the update groups, the download history, the paused-site list and
// the download engine), loads and saves their files, starts site downloads
// by hand, by name and by schedule, reacts when a site download ends, and
// keeps the limits of unattended runs. The command line drives it now; the
// main window will drive the same object.
//
// Main thread only; a Qt event loop must run for downloads to progress.

#include <QObject>
#include <QTimer>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ConnectingUi.h"
#include "app/PasswordKeyring.h"
#include "app/SiteOutcome.h"
#include "app/SitePasswords.h"
#include "dialup/Connecting.h"
#include "dialup/DialupService.h"
#include "engine/ActiveList.h"
#include "engine/DLEngine.h"
#include "foundation/DateTime.h"
#include "postprocess/ReProcess.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/SiteHistory.h"
#include "sitemodel/SiteList.h"

namespace quillon {

class TUserInterface;

// The busy guard's warning.
inline constexpr std::string_view kSiteBusyText =
    "This function is not available while the site is being downloaded";

class TSiteController {
public:
    using TClock = TEngineHost::TClock;

    // StartGlobals must have run: the data folder, the settings and the
    // "NewData.dat" writer come from there. ui must outlive the controller;
    // observer (the status display), loginPrompt and dialupService may be
    // null; without a dial-up service the UseDialup setting is turned off at
    // Start. The engine takes the connection settings once, here, and the
    // controller's clock.
    explicit TSiteController(TUserInterface& ui, TEngineObserver* observer = nullptr,
                             TLoginPrompt* loginPrompt = nullptr,
                             TDialupService* dialupService = nullptr);
    // Saves what Shutdown saves, unless Shutdown ran.
    ~TSiteController();
    TSiteController(const TSiteController&) = delete;
    TSiteController& operator=(const TSiteController&) = delete;

    // Start-up of the data: the update groups ("NewData.dat"), the sites
    // ("Sites.dat", falling back to "Sites.bak"; the ui is told
    // kSitesFileUnreadable and kBackupUnreadable), the history ("history.dat",
    // 50 entries) and the paused-site list ("active.dat"); paused entries
    // whose site is gone are removed and logged "Active site can't be found:
    // <id>". Then the dial-up settings are checked (CheckDialupSettings).
    TSitesLoadResult Start();
    // Shut-down: saves "Sites.dat" (see SaveSitesFile), the update groups,
    // the history and the settings ("Globals.dat"); the program's dial-up
    // connection is hung up when DisconnectWhenDone is on, otherwise left
    // open.
    void Shutdown();

    // Where "now" comes from (the system clock by default); sites and the
    // engine take it too.
    void SetClock(TClock clock);
    TDateTime Now() const;

    TSiteList& Sites() { return *sites_; }
    TScheduleList& Groups() { return *groups_; }
    // The history and the paused-site list exist from Start on.
    TSiteHistory& History() { return *history_; }
    TActiveList& PausedList() { return *paused_; }
    TDLEngine& Engine() { return *engine_; }

    // Some site's password is kept in the owner-only sites file because no
    // keyring is available.
    bool PasswordsInSitesFile() { return passwords_.KeptInFile(*sites_); }

    // Whether a download or re-processing is working on site.
    bool IsActive(const TSite& site);

    // The first site whose name is name, ignoring case; nullptr when none.
    TSite* SiteNamed(std::string_view name);
    // Every site whose name is name, ignoring case, in list order. A sites
    // file from an older version may hold several.
    std::vector<TSite*> SitesNamed(std::string_view name);

    // Saves "Sites.dat", the site passwords going to the desktop's keyring
    // when there is one (TSitePasswords). A failure shows "Error writing site
    // list: <message>" and puts the backup back when "Sites.dat" is missing
    // afterwards.
    void SaveSitesFile();

    // A new site appended to the list (the caller fills it in, then calls
    // PlaceNewSite or DiscardNewSite).
    TSite& NewSite();
    // A filled-in new site: its folder gets its trailing "/", Action becomes
    // Strip, it goes under category (a site node stands for its parent; null:
    // the first tree node) and into its update group's node, and the sites
    // file is saved.
    void PlaceNewSite(TSite& site, TTreeNode* category = nullptr);
    void DiscardNewSite(TSite& site);
    // What a site's one-off schedule asks for once the site was added or
    // edited: SchWhen 0 starts it (attended; exceptions as DoGo), 1 nothing,
    // a day sets ScheduledRun and starts the sites that are due
    // (unattended).
    void ApplyOneOffSchedule(TSite& site);

    // Starts a download of site with its Action (see the class notes in
    // SiteController.cpp); while it runs the site offers continue and update
    // (OfferResume), saved at once. True when it started. Read-only and active sites
    // are refused: attended with an error box or the busy warning,
    // unattended with a log line only. Exceptions of the engine's start
    // propagate after they were logged.
    bool DoGo(TSite* site, bool unattended, bool parseOnly = false);
    // "-download": quotes around text are dropped; every site whose name, or
    // whose update group's name, is text (ignoring case) is started
    // unattended, each with the status messages "Downloading site: <name>"
    // and "Download complete" / "Error: Unable to download site". No match:
    // "Unable to find site or group: <text>". A start that raises shows
    // "Error: <message>" and the next site is tried. Returns how many started.
    int DownloadByName(std::string text);
    // One site of DownloadByName, with its status messages; true when it
    // started.
    bool DownloadUnattended(TSite& site);
    // Starts every site whose scheduled time has come (several in one pass);
    // a failing start ends the pass.
    void StartScheduledSites(bool unattended);
    // Every paused site, from the last to the first, attended.
    void ResumePaused();

    // The one-minute timer: scheduled starts and the online-time limit.
    void StartTimer();
    void StopTimer();
    void OneMinuteTick();

    // Quick-pauses every site download (Continue resumes it), or aborts
    // every one.
    void PauseAll();
    void AbortAll();

    // The action of the next download, with the busy guard: Full download,
    // Update, Resume (ContinueStrip when offered, else ContinueUpdate). A
    // full download is confirmed first (Ask). False when the site is busy,
    // the action is not offered or the question was answered No.
    bool SetAction(TSite& site, SiteAction action);

    // Re-parse, repair or find new files on a site that is not active ("Can't
    // reparse a site which is currently active." otherwise); progress goes to
    // onProgress. Returns the run's end message, empty when refused.
    std::string ReProcessSite(TSite& site, TReProcessCommand command,
                              const TReProcess::TNotify& onProgress = {});

    // Open site: the folder as a downloaded site; the ui is told the outcome
    // with the texts of the main window. Returns the site, or null.
    TSite* OpenSite(const std::string& folder);
    // Every direct subfolder; returns how many sites were added.
    int OpenSites(const std::string& folder);

    // Import of a folder the program did not download: a new site for
    // address in folder, its file list read or built from the files there,
    // its RootFile chosen, Action Update. Returns the site, or null after
    // "Error importing site." (logged "Import: <message>").
    TSite* ImportSite(const std::string& folder, const std::string& address,
                      const std::string& name, TTreeNode* category = nullptr);

    // Deletes a site (busy guard): its files first when withFiles, then the
    // site itself when withSite. The sites file is saved.
    bool DeleteSite(TSite& site, bool withSite, bool withFiles);

    // Dial-up in use: the UseDialup setting with a dial-up service.
    bool DialupOn() const;
    // Without a dial-up service UseDialup is turned off for this run (the
    // settings file keeps it on), and this says why
    // (for the options window); empty otherwise.
    const std::string& DialupOffReason() const { return dialupOffReason_; }
    // The program's dial-up component (null without a service).
    TDialup* Dialup() { return dialup_.get(); }

    // Unattended-run state.
    bool AutomaticMode = false;
    bool ScheduledRun = false;
    // An unattended start opened the dial-up connection; cleared by hanging up.
    bool DialledForRun = false;
    // The last failed or refused dial; 0 after a successful one.
    TDateTime LastDialFailure = 0;
    bool DisconnectWhenDone = false;
    bool CloseRequested = false;
    bool ShutdownRequested = false;
    TDateTime OnlineSince = 0;
    // Off: Shutdown writes none of the data files (a session that only reads
    // while another program owns the data folder).
    bool SaveOnShutdown = true;
    int RunFileBase = 0;

    // Raised after the reactions to each finished site download, with what
    // its end meant; and when no site download is left running.
    std::function<void(TSite& site, TEndStatus status, const TSiteOutcome& outcome)> OnSiteOutcome;
    std::function<void()> OnIdle;
    // After every schedule check, with the time the next scheduled download
    // is due (0: none is scheduled).
    std::function<void(TDateTime nextDownload)> OnScheduleChecked;

    // Every file a site download finished, after the controller's checks
    // (for a display that lists files).
    std::function<void(TClientData& job, const TDownloadResult& result)> OnFileDone;

private:
    // SiteController.cpp
    void UseClock(TSite& site);
    // The real services, with the controller's clock.
    TEngineHost EngineHost();
    void PlaceSite(TSite& site, TTreeNode* category);
    void ReportException(const std::exception& error);
    // Runs work from the event loop, after the current notification.
    void Post(std::function<void()> work);

    // SiteStarts.cpp
    void CheckFileLimits();

    // SiteDialup.cpp
    // UseDialup without a service goes off (the reason kept); a Connection
    // that is not among the entries shows the message and takes the first.
    void CheckDialupSettings();
    // The dial before a start; false when the start must not go on.
    bool DialBeforeStart(bool unattended);
    bool ConnectionActive();
    // Waiting after a failed dial: no scheduled start yet.
    bool WaitingAfterDialFailure();
    TConnectionCheck CheckConnection();
    void Reconnect();
    // Hangs up the program's own connection (DisconnectWhenDone, the
    // Disconnect setting).
    void HangUp();
    int HangUpOnce();
    // The end of an unattended run's connection (SchDisconnect).
    void Disconnect();
    // The dial-up steps run from the event loop, never inside the engine's
    // notifications (a hang-up waits in a loop of its own).
    void HangUpLater();
    void DisconnectLater();

    // SiteEvents.cpp
    void SiteDone(TClientData& job);
    void AllDownloaded();
    void FileDone(TClientData& job, const TDownloadResult& result);
    void AfterSiteDone(int siteId, TEndStatus status, const TSiteOutcome& outcome);
    void RaiseIdleWhenDone();
    void EndOfRun();

    TUserInterface& ui_;
    TClock clock_;
    std::unique_ptr<TScheduleList> groups_;
    std::unique_ptr<TSiteList> sites_;
    std::unique_ptr<TSiteHistory> history_;  // from Start on
    std::unique_ptr<TActiveList> paused_;    // from Start on
    std::unique_ptr<TDLEngine> engine_;
    TPasswordKeyring keyring_;
    TSitePasswords passwords_{keyring_};
    bool started_ = false;
    bool shutDown_ = false;
    bool fileLimitCheckPosted_ = false;
    // The actions of sites whose running download offers a resume it did not
    // offer before (OfferResume), by site Id.
    std::map<int, TSiteActions> actionsBeforeRun_;
    // Dial-up (null without a service): the connecting window goes before
    // the component it dials with.
    std::unique_ptr<TDialup> dialup_;
    std::unique_ptr<TConnectingUi> connectingUi_;
    std::unique_ptr<TConnecting> connecting_;
    std::string dialupOffReason_;
    // UseDialup was turned off for want of a service: the user's choice is
    // what "Globals.dat" keeps.
    bool dialupOffForRun_ = false;
    bool reconnecting_ = false;
    bool hangingUp_ = false;
    // Destroyed first: no queued call or tick reaches a controller that is
    // being taken apart.
    QTimer timer_;
    QObject context_;
};

}  // namespace quillon
