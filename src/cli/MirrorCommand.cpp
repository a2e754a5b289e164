/*
 * Runs mirror and add. It parses the start address, settles the folder and the name, refuses
 * folders already in use, and asks for the password. It then creates, fills and places a new site
 * and, for mirror, downloads it while the session waits. A folder that already belongs to a known
 * site goes to MirrorKnownSite instead, which only downloads again a copy that is gone. Failures
 * undo what they made: AddSite discards an unplaced site, and Withdraw removes a placed one, with
 * any folder created for it, when its download does not start.
 */
#include "cli/MirrorCommand.h"

#include <filesystem>
#include <functional>

#include "app/SiteController.h"
#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/PasswordInput.h"
#include "cli/SiteOptions.h"
#include "cli/SiteSchedule.h"
#include "cli/TerminalUi.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/NewSiteNames.h"
#include "sitemodel/SafePaths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The folder named on the command line, else a new one below DefaultRoot
// for the site's name.
std::string SiteFolderOf(const TCommandLine& line, const std::string& name) {
    // The folder argument is made absolute and normalized, so "./a/../b" gives the folder b below
    // the working folder, ending in a slash.
    if (line.Arguments.size() > 1)
        return WithTrailingSlash(fs::absolute(line.Arguments[1]).lexically_normal().string());
    const std::string& root = Settings().DefaultRoot;
    // An empty DefaultRoot falls back to "/".
    return WithTrailingSlash(NewSiteFolder(root.empty() ? "/" : root, name));
}

// Whether the folder holds anything; a folder that cannot be read counts as
// holding something.
bool HoldsAnything(const std::string& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) return false;
    // These error_code overloads do not throw; an error from is_directory or is_empty makes the
    // answer true, so an unreadable folder is refused.
    return !fs::is_directory(folder, error) || !fs::is_empty(folder, error) || error;
}

// A folder that is no known site's must be new or empty: a download into it
// would mix the site's files with what is there.
void RefuseUsedFolder(const std::string& folder) {
    if (!HoldsAnything(folder)) return;
    std::error_code ignored;
    // A site data file in the folder means a copy whose site is missing from the list; that case
    // gets its own message pointing to open-site.
    if (fs::exists(folder + std::string(kSiteDataSubfolder) + "Quillon.dat", ignored)) {
        throw ECommandFailed("the folder " + folder +
                             " holds a site copy that is not in the site list; add it with: "
                             "quillon open-site " +
                             folder);
    }
    throw ECommandFailed("the folder " + folder +
                         " is not empty; choose a new or empty folder for the site, or give "
                         "--into-existing to download into it without replacing its files");
}

std::string PasswordOf(const TCommandLine& line) {
    // Without --user no password is needed and nothing is asked.
    if (!line.Site.User) return {};
    if (line.PasswordFile) return ReadPasswordFile(*line.PasswordFile);
    const auto typed = AskOnTerminal("Password for " + *line.Site.User + ": ", false);
    if (!typed) {
        throw ECommandLineError(
            "--user needs --password-file FILE when there is no terminal to ask on");
    }
    return *typed;
}

// The new site filled in from the command line and placed in the tree, or
// nothing left behind when that fails.
TSite& AddSite(TCliSession& session, const TCommandLine& line, const std::string& address,
               const TUserInfo& credentials, const std::string& name, const std::string& folder,
               const std::string& password) {
    TSiteController& controller = session.Controller;
    TSite& site = controller.NewSite();
    // Every step after NewSite may throw; the catch discards the unplaced site, so the controller
    // keeps no half-made site, and then rethrows.
    try {
        site.SetName(name);
        site.SetFolder(folder);
        site.SetFirstStartAddress(address);
        ApplySiteOptions(site, line.Site, password);
        site.UseAddressCredentials(credentials);
        site.TakeAddressCredentials();  // the login page's
        // Started below (mirror) or later by hand (add), never by placing it.
        site.SetSchWhen(1);
        // This runs after SetSchWhen, so any schedule value it sets replaces that one.
        ApplyScheduleOptions(line.Site, site, controller.Groups(), controller.Now());
        TTreeNode* category = nullptr;
        if (line.Site.Category) {
            // The --category text becomes a tree path first, e.g. "Computers/Linux" becomes
            // "\Sites\Computers\Linux".
            category = controller.Sites().FindOrCreateCategoryPath(
                CategoryTreePath(*line.Site.Category), false);
        }
        controller.PlaceNewSite(site, category);
    } catch (...) {
        controller.DiscardNewSite(site);
        throw;
    }
    return site;
}

// Takes back a site whose download did not start, with the data files the
// placing wrote into a folder that did not exist before.
void Withdraw(TCliSession& session, TSite& site, bool folderExisted) {
    // Folder and data folder are copied before the discard, so the removal below does not read
    // site afterwards.
    const std::string folder = site.Folder();
    const std::string dataFolder = site.DataFolder();
    session.Controller.DiscardNewSite(site);
    // Saving keeps the site list on disk from holding the withdrawn site.
    session.Controller.SaveSitesFile();
    // A folder that existed before is left alone, since its contents are not only this site's.
    if (folderExisted) return;
    std::error_code ignored;
    fs::remove_all(dataFolder, ignored);
    fs::remove(folder, ignored);  // only when empty
}

// Downloads site attended; onNotStarted runs when the download did not start.
int Download(TCliSession& session, TSite& site, const std::function<void()>& onNotStarted) {
    // Name and Id are taken first because the site may be gone after the run; it is looked up
    // again by number below.
    const std::string name = site.Name();
    const int id = site.Id;
    session.Ui.SetSubject(name);
    bool started = false;
    try {
        // A throw and a false result both run onNotStarted; a throw becomes ECommandFailed that
        // carries the reason.
        started = session.Controller.DoGo(&site, false);
    } catch (const std::exception& error) {
        onNotStarted();
        throw ECommandFailed(name + ": the download could not start: " + error.what());
    }
    if (!started) {
        onNotStarted();
        return ecFailed;
    }
    const int code = session.WaitUntilIdle();
    TSite* after = session.Controller.Sites().SiteByNumber(id);
    // The location of the copy is printed only when the run ended, with or without failed files,
    // and the site still exists. The root file is shown, or the folder when no root file is known.
    if ((code == ecDone || code == ecFilesFailed) && after != nullptr) {
        const std::string& root = after->RootFile();
        session.Console.Line("The off-line copy of " + name +
                             " opens at: " + (root.empty() ? after->Folder() : root));
    }
    return code;
}

// mirror into the folder of a known site: its copy is downloaded again in
// full when it is gone (the folder missing or empty); a copy still there is
// left to update and continue.
int MirrorKnownSite(TCliSession& session, const TCommandLine& line, TSite& site,
                    const std::string& address) {
    const std::string& folder = site.Folder();
    // add never reuses a known site's folder; mirror does so only when that folder is missing or
    // empty.
    if (line.Command == TCliCommand::Add || HoldsAnything(folder)) {
        throw ECommandFailed("the folder " + folder + " is already used by the site \"" +
                             site.Name() + "\"; use update or continue");
    }
    // The given address must match the site's first start address under SameText.
    if (!SameText(site.FirstStartAddress(), address)) {
        throw ECommandFailed("the folder " + folder + " belongs to the site \"" + site.Name() +
                             "\" of " + site.FirstStartAddress() +
                             "; delete that site first or choose another folder");
    }
    // A site that is downloading now is not started a second time.
    if (session.Controller.IsActive(site))
        throw ECommandFailed(site.Name() + ": " + std::string(kSiteBusyText));
    std::error_code error;
    fs::create_directories(folder, error);
    // Errors from create_directories go to error; is_directory confirms the folder before anything
    // is written into it.
    if (!fs::is_directory(folder, error))
        throw ECommandFailed("cannot create the folder " + folder + ": " + error.message());
    site.SetAction(saStrip);
    site.FolderCopyDirty = true;
    session.Console.Line("The copy of " + site.Name() + " in " + folder +
                         " is gone; downloading it again in full with the site's settings.");
    // A known site is kept even when its download does not start, so nothing is withdrawn.
    return Download(session, site, [] {});
}

}  // namespace

std::string StartAddressOf(const std::string& text, TUserInfo& credentials) {
    std::string address = text;
    const std::size_t mark = address.find("://");
    if (mark == std::string::npos) address = "http://" + address;
    // The user info leaves address here, before any error message below quotes it.
    credentials = TakeUserInfo(address);
    const std::string scheme = address.substr(0, address.find("://"));
    if (!SameText(scheme, "http") && !SameText(scheme, "https"))
        throw ECommandLineError("\"" + address + "\" is not a web address (http or https)");
    if (HostOf(address).empty()) throw ECommandLineError("\"" + address + "\" names no server");
    return address;
}

std::string CategoryTreePath(const std::string& text) {
    std::string path;
    std::size_t start = 0;
    // Using <= reads the part after the last separator, or the whole text when there is none;
    // start becomes size + 1 to end the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            // Empty parts from doubled, leading or trailing separators are skipped.
            // "\Sites\Computers" gets no second root, and a text of separators alone gives
            // "\Sites".
            if (path.empty() && !SameText(part, "Sites")) path = "\\Sites";
            path += "\\" + part;
        }
        start = end + 1;
    }
    return path.empty() ? "\\Sites" : path;
}

std::string NewSiteName(TCliSession& session, const TSiteOptions& options,
                        const std::string& address) {
    TSiteController& controller = session.Controller;
    if (!options.Name) {
        // Without --name, the name comes from the address and is made unique in the site list; an
        // address that yields no name needs --name.
        const std::string name = SiteNameForAddress(address);
        if (name.empty())
            throw ECommandLineError("no site name in \"" + address + "\"; use --name");
        return UniqueSiteName(controller.Sites(), name);
    }
    if (options.Name->empty()) throw ECommandLineError("--name needs a name that is not empty");
    // A given --name is never changed: a taken one fails instead of being made unique.
    if (const TSite* other = controller.SiteNamed(*options.Name)) {
        throw ECommandFailed("a site named \"" + other->Name() + "\" already exists (in " +
                             other->Folder() + "); choose another --name");
    }
    return *options.Name;
}

int RunMirrorCommand(TCliSession& session, const TCommandLine& line) {
    TUserInfo credentials;
    const std::string address = StartAddressOf(line.Arguments[0], credentials);
    // The folder argument is checked before a name is chosen, since a known site's folder leads
    // down another path; only the argument is read, so the name passed is empty.
    if (line.Arguments.size() > 1) {
        const std::string folder = SiteFolderOf(line, {});
        if (TSite* owner = session.Controller.Sites().SiteByFolder(folder))
            return MirrorKnownSite(session, line, *owner, address);
        // --into-existing skips the check for a used folder.
        if (!line.Site.IntoExisting) RefuseUsedFolder(folder);
    }
    const std::string name = NewSiteName(session, line.Site, address);
    const std::string folder = SiteFolderOf(line, name);
    // The password is read before any folder is created, so a failed prompt leaves nothing on
    // disk.
    const std::string password = PasswordOf(line);
    std::error_code ignored;
    // Whether the folder was there before decides later whether the undo may remove it.
    const bool folderExisted = fs::exists(folder, ignored);
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, ignored))
        throw ECommandFailed("cannot create the folder " + folder + ": " + error.message());

    TSite* site = nullptr;
    try {
        site = &AddSite(session, line, address, credentials, name, folder, password);
    } catch (...) {
        // Only a folder created here is removed, so one that existed before stays.
        if (!folderExisted) fs::remove(folder, ignored);  // only when empty
        throw;
    }
    if (line.Command == TCliCommand::Add) {
        session.Console.Line("Added the site " + name + " (" + site->Folder() + ")");
        return ecDone;
    }
    // For mirror, a download that does not start withdraws the new site and any folder created
    // above; the lambda captures by reference and is called inside Download.
    return Download(session, *site, [&] { Withdraw(session, *site, folderExisted); });
}

}  // namespace quillon
