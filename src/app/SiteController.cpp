// The controller's long-lived objects: creation, start-up load, shut-down
// save, and new sites.
//
// Class notes. A site download is started by DoGo (by hand, by name, by
// schedule or from the paused list); it marks the site Busy and lists it in
// the paused-site list until the download is brought to an end. The engine
// tells the controller when each site download ends (SiteEvents.cpp); the
// site then takes its next action from the end status, goes into the history
// and the sites file is saved. An unattended start (by name or schedule) also
// opens an unattended run: OnlineSince and RunFileBase are set by its dial,
// or without one by its first start, the limits SchMaxTime, SchMaxAllFiles
// and SchMaxSiteFiles apply while AutomaticMode is on, and the run ends when
// its last site download has ended. The dial-up steps (SiteDialup.cpp) run
// only while UseDialup is on: a start dials when no connection is open, a
// lost connection pauses the downloads until it was reopened, and the end of
// a download hangs up as the settings ask.

#include "app/SiteController.h"

#include "app/UserInterface.h"
#include "foundation/Commands.h"
#include "foundation/DataStreamer.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"
#include "foundation/SysUtil2.h"
#include "postprocess/Reports.h"

namespace quillon {

namespace {

constexpr int kHistoryEntries = 50;

std::string DataFile(const char* name) {
    return ProgramFolders().DataFolder + name;
}

}  // namespace

TSiteController::TSiteController(TUserInterface& ui, TEngineObserver* observer,
                                 TLoginPrompt* loginPrompt, TDialupService* dialupService)
    : ui_(ui),
      clock_(&quillon::Now),
      groups_(std::make_unique<TScheduleList>(NewDataStreamer())),
      sites_(std::make_unique<TSiteList>()),
      engine_(std::make_unique<TDLEngine>(observer, EngineHost())) {
    sites_->SetSchedules(groups_.get());
    engine_->LoginPrompt = loginPrompt;
    engine_->OnSiteDone = [this](TClientData& job) { SiteDone(job); };
    engine_->OnAllDownloaded = [this] { AllDownloaded(); };
    engine_->OnFileDone = [this](TClientData& job, const TDownloadResult& result) {
        FileDone(job, result);
    };
    if (dialupService != nullptr) {
        dialup_ = std::make_unique<TDialup>(*dialupService);
        connectingUi_ = std::make_unique<TConnectingUi>(ui_);
        connecting_ = std::make_unique<TConnecting>(*dialup_, *connectingUi_);
    }
    engine_->OnCheckConnection = [this](const std::string&) { return CheckConnection(); };
    engine_->OnMakeReports = [](TClientData& job) { MakeSiteReports(job); };
    engine_->OnJobNotice = [this](TClientData& job, const std::string& text) {
        ui_.ErrorListMessage(job.Site.Name() + ": " + text);
    };
    timer_.setInterval(60000);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { OneMinuteTick(); });
}

TSiteController::~TSiteController() {
    timer_.stop();
    if (shutDown_) return;
    try {
        Shutdown();
    } catch (const std::exception& error) {
        TLog::EventLog().Write(std::string("Shutdown: ") + error.what());
    }
}

TSitesLoadResult TSiteController::Start() {
    TLog& log = TLog::EventLog();
    // The update groups come first: the sites refer to them.
    try {
        NewDataStreamer().Load();
    } catch (const std::exception& error) {
        log.Write(std::string("Read NewData.dat: ") + error.what());
    }
    const TSitesLoadResult result =
        LoadSites(*sites_, ProgramFolders().DataFolder, Settings().DefaultRoot);
    if (result.SitesFileFailed) ui_.ShowWarning(std::string(kSitesFileUnreadable));
    if (result.BackupFailed) ui_.ShowError(std::string(kBackupUnreadable));
    passwords_.Fetch(*sites_);
    sites_->SetSchedules(groups_.get());
    for (int i = 0; i < sites_->Count(); ++i) UseClock(sites_->Item(i));

    history_ = std::make_unique<TSiteHistory>(DataFile("history.dat"), kHistoryEntries, *sites_);
    paused_ = std::make_unique<TActiveList>(*sites_, CommandManager(), DataFile("active.dat"));
    const std::vector<int> ids = paused_->Ids();
    for (int id : ids) {
        if (sites_->SiteByNumber(id) != nullptr) continue;
        paused_->Remove(id);
        log.Write("Active site can't be found: " + std::to_string(id));
    }
    CheckDialupSettings();
    started_ = true;
    return result;
}

void TSiteController::Shutdown() {
    shutDown_ = true;
    TLog::EventLog().Write("Starting FormDestroy");
    // Nothing was read before Start: writing now would replace the user's files.
    if (started_ && SaveOnShutdown) {
        SaveSitesFile();
        try {
            groups_->Save();
        } catch (const std::exception& error) {
            ui_.ShowError(error.what());
        }
        history_->Save();
    }
    if (dialup_) {
        if (DisconnectWhenDone)
            dialup_->HangUp();
        else
            dialup_->Forget();
    }
    if (SaveOnShutdown) {
        // A UseDialup turned off for want of a service holds for this run only.
        if (dialupOffForRun_) Settings().UseDialup = true;
        SaveGlobals();
        if (dialupOffForRun_) Settings().UseDialup = false;
    }
    TLog::EventLog().Write("Ending FormDestroy");
}

void TSiteController::SetClock(TClock clock) {
    clock_ = clock ? std::move(clock) : TClock(&quillon::Now);
    for (int i = 0; i < sites_->Count(); ++i) sites_->Item(i).RecomputeNextDownloadTime();
}

TDateTime TSiteController::Now() const {
    return clock_();
}

TEngineHost TSiteController::EngineHost() {
    TEngineHost host;
    host.Now = [this] { return Now(); };
    return host;
}

void TSiteController::UseClock(TSite& site) {
    site.SetClock([this] { return Now(); });
    site.RecomputeNextDownloadTime();
}

TSite* TSiteController::SiteNamed(std::string_view name) {
    const std::vector<TSite*> named = SitesNamed(name);
    return named.empty() ? nullptr : named.front();
}

std::vector<TSite*> TSiteController::SitesNamed(std::string_view name) {
    std::vector<TSite*> named;
    for (int i = 0; i < sites_->Count(); ++i) {
        TSite& site = sites_->Item(i);
        if (SameText(site.Name(), name)) named.push_back(&site);
    }
    return named;
}

void TSiteController::SaveSitesFile() {
    // SaveSites keeps the previous file as the backup and puts it back when
    // the new one could not take its place.
    passwords_.Store(*sites_);
    try {
        SaveSites(*sites_, ProgramFolders().DataFolder);
    } catch (const std::exception& error) {
        ui_.ShowError(std::string("Error writing site list: ") + error.what());
    }
}

TSite& TSiteController::NewSite() {
    TSite& site = sites_->NewSite();
    UseClock(site);
    site.FolderCopyDirty = true;
    return site;
}

void TSiteController::PlaceSite(TSite& site, TTreeNode* category) {
    TSiteTree& tree = sites_->SiteTree();
    if (category == nullptr) category = tree.First();
    if (category != nullptr && category->Kind() == nkSite) category = category->Parent();
    tree.InsertSite(category, site);
    sites_->AddToGroupTree(site);
}

void TSiteController::PlaceNewSite(TSite& site, TTreeNode* category) {
    if (const std::string folder = WithTrailingSlash(site.Folder()); folder != site.Folder())
        site.SetFolder(folder);
    site.SetAction(saStrip);
    PlaceSite(site, category);
    SaveSitesFile();
}

void TSiteController::ApplyOneOffSchedule(TSite& site) {
    switch (site.SchWhen()) {
        case 0:
            DoGo(&site, false);
            break;
        case 1:
            break;
        default:
            ScheduledRun = true;
            StartScheduledSites(true);
            break;
    }
}

void TSiteController::DiscardNewSite(TSite& site) {
    const int index = sites_->IndexOf(site);
    if (index >= 0) sites_->DeleteSite(index);
}

void TSiteController::ReportException(const std::exception& error) {
    if (AutomaticMode)
        ui_.ErrorListMessage(std::string("Exception: ") + error.what());
    else
        ui_.ShowError(error.what());
}

void TSiteController::Post(std::function<void()> work) {
    QMetaObject::invokeMethod(
        &context_,
        [this, work = std::move(work)] {
            try {
                work();
            } catch (const std::exception& error) {
                ReportException(error);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace quillon
