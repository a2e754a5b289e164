/*
 * Implements the commands that change the site list: import, open, edit and delete. Each one
 * resolves its site or folder first, then calls the site controller, then prints a one-line
 * result. A folder is reduced to an absolute, normalised path ending in "/" before use, so that
 * matching against existing sites sees one form. The commands map a null or false result from the
 * controller to ecFailed. Errors the user can correct are raised as ECommandFailed or
 * ECommandLineError.
 */
#include "cli/SiteManageCommands.h"

#include <filesystem>

#include "app/SiteController.h"
#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/MirrorCommand.h"
#include "cli/PasswordInput.h"
#include "cli/SiteInfoCommands.h"
#include "cli/SiteSchedule.h"
#include "cli/TerminalUi.h"
#include "foundation/NetUtils.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The absolute path of an existing folder, with a trailing "/".
std::string ExistingFolder(const std::string& text) {
    // A path that is not a directory, or cannot be checked, fails as ECommandFailed.
    std::error_code error;
    if (!fs::is_directory(text, error)) throw ECommandFailed("no folder " + text);
    // For example, "./copy" becomes the absolute path of that folder with a trailing "/", the form
    // SiteByFolder is checked against.
    std::string folder = fs::absolute(text, error).lexically_normal().string();
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

int RunImportCommand(TCliSession& session, const TCommandLine& line) {
    const std::string folder = ExistingFolder(line.Arguments[0]);
    TUserInfo credentials;
    const std::string address = StartAddressOf(*line.Url, credentials);
    // A folder already used by a site is refused before a name is chosen or anything is imported.
    if (TSite* owner = session.Controller.Sites().SiteByFolder(folder)) {
        throw ECommandFailed("the folder " + folder + " is already the site \"" + owner->Name() +
                             "\"");
    }
    const std::string name = NewSiteName(session, line.Site, address);
    session.Ui.SetSubject(name);
    TSite* site = session.Controller.ImportSite(folder, address, name);
    if (site == nullptr) return ecFailed;
    // User and password taken from the address are attached after the import, so the sites file is
    // saved again to keep them.
    if (credentials.Present) {
        site->UseAddressCredentials(credentials);
        session.Controller.SaveSitesFile();
    }
    session.Console.Line("Imported the site " + site->Name() + " (" + site->Folder() +
                         "); its copy opens at: " + site->RootFile());
    return ecDone;
}

int RunOpenSiteCommand(TCliSession& session, const TCommandLine& line) {
    const std::string folder = ExistingFolder(line.Arguments[0]);
    return session.Controller.OpenSite(folder) != nullptr ? ecDone : ecFailed;
}

int RunEditCommand(TCliSession& session, const TCommandLine& line) {
    TSite& site = session.FindSite(line.Arguments[0]);
    TSiteController& controller = session.Controller;
    ApplyScheduleOptions(line.Site, site, controller.Groups(), controller.Now());
    // A group's new schedule moves the next times of all its sites.
    TSiteList& sites = controller.Sites();
    // Every site's next time is recomputed, not only this one's, because the edit may have changed
    // a group schedule its sites follow.
    for (int i = 0; i < sites.Count(); ++i) sites.Item(i).RecomputeNextDownloadTime();
    sites.RebuildGroupTree();
    site.FolderCopyDirty = true;
    controller.SaveSitesFile();
    session.Console.Line(site.Name() + ": " + ScheduleText(site) + "; next due " +
                         DateText(site.NextDownloadTime));
    return ecDone;
}

int RunDeleteCommand(TCliSession& session, const TCommandLine& line) {
    TSite& site = session.FindSite(line.Arguments[0]);
    // The name is copied so that the messages after DeleteSite don't read through the site
    // reference.
    const std::string name = site.Name();
    // A site in use is refused before anything is asked.
    if (session.Controller.IsActive(site))
        throw ECommandFailed(name + ": " + std::string(kSiteBusyText));
    // Without --yes, the user must confirm at a terminal; with no terminal the command fails as a
    // command-line error instead of waiting.
    if (!line.Yes) {
        if (!HasTerminal())
            throw ECommandLineError("delete: --yes is needed when there is no terminal to ask on");
        const std::string question =
            line.Files ? "Delete the site " + name + " and every file in " + site.Folder() + "?"
                       : "Delete the site " + name + " (its files stay)?";
        // Declining the question ends the command with ECommandFailed, so the exit code is not
        // ecDone.
        if (!session.Ui.Ask(question)) throw ECommandFailed(name + ": nothing deleted");
    }
    session.Ui.SetSubject(name);
    if (!session.Controller.DeleteSite(site, true, line.Files)) return ecFailed;
    session.Console.Line(line.Files ? "Deleted the site " + name + " and its files."
                                    : "Deleted the site " + name + ".");
    return ecDone;
}

}  // namespace quillon
