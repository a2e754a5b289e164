#include "cli/MirrorCommand.h"

#include <filesystem>

#include "app/SiteController.h"
#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/PasswordInput.h"
#include "cli/SiteOptions.h"
#include "cli/TerminalUi.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::string SiteFolderOf(const TCommandLine& line, const std::string& name) {
    if (line.Arguments.size() > 1)
        return WithTrailingSlash(fs::absolute(line.Arguments[1]).lexically_normal().string());
    const std::string& root = Settings().DefaultRoot;
    return (root.empty() ? "/" : WithTrailingSlash(root)) + name + "/";
}

std::string PasswordOf(const TCommandLine& line) {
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
    try {
        site.SetName(name);
        site.SetFolder(folder);
        site.SetFirstStartAddress(address);
        ApplySiteOptions(site, line.Site, password);
        site.UseAddressCredentials(credentials);
        site.TakeAddressCredentials();  // the login page's
        // Started below (mirror) or later by hand (add), never by placing it.
        site.SetSchWhen(1);
        TTreeNode* category = nullptr;
        if (line.Site.Category) {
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
    const std::string folder = site.Folder();
    const std::string dataFolder = site.DataFolder();
    session.Controller.DiscardNewSite(site);
    session.Controller.SaveSitesFile();
    if (folderExisted) return;
    std::error_code ignored;
    fs::remove_all(dataFolder, ignored);
    fs::remove(folder, ignored);  // only when empty
}

int Download(TCliSession& session, TSite& site, bool folderExisted) {
    const std::string name = site.Name();
    const int id = site.Id;
    session.Ui.SetSubject(name);
    bool started = false;
    try {
        started = session.Controller.DoGo(&site, false);
    } catch (const std::exception& error) {
        Withdraw(session, site, folderExisted);
        throw ECommandFailed(name + ": the download could not start: " + error.what());
    }
    if (!started) {
        Withdraw(session, site, folderExisted);
        return ecFailed;
    }
    const int code = session.WaitUntilIdle();
    TSite* after = session.Controller.Sites().SiteByNumber(id);
    if (code == ecDone && after != nullptr) {
        const std::string& root = after->RootFile();
        session.Console.Line("The off-line copy of " + name +
                             " opens at: " + (root.empty() ? after->Folder() : root));
    }
    return code;
}

}  // namespace

std::string StartAddressOf(const std::string& text, TUserInfo& credentials) {
    std::string address = text;
    const std::size_t mark = address.find("://");
    if (mark == std::string::npos) address = "http://" + address;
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
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            if (path.empty() && !SameText(part, "Sites")) path = "\\Sites";
            path += "\\" + part;
        }
        start = end + 1;
    }
    return path.empty() ? "\\Sites" : path;
}

int RunMirrorCommand(TCliSession& session, const TCommandLine& line) {
    TUserInfo credentials;
    const std::string address = StartAddressOf(line.Arguments[0], credentials);
    const std::string name = line.Site.Name.value_or(SiteNameFromAddress(address));
    if (name.empty()) throw ECommandLineError("no site name in \"" + address + "\"; use --name");
    const std::string folder = SiteFolderOf(line, name);
    if (TSite* owner = session.Controller.Sites().SiteByFolder(folder)) {
        throw ECommandFailed("the folder " + folder + " is already used by the site \"" +
                             owner->Name() + "\"; use update or continue");
    }
    const std::string password = PasswordOf(line);
    std::error_code ignored;
    const bool folderExisted = fs::exists(folder, ignored);
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder, ignored))
        throw ECommandFailed("cannot create the folder " + folder + ": " + error.message());

    TSite* site = nullptr;
    try {
        site = &AddSite(session, line, address, credentials, name, folder, password);
    } catch (...) {
        if (!folderExisted) fs::remove(folder, ignored);  // only when empty
        throw;
    }
    if (line.Command == TCliCommand::Add) {
        session.Console.Line("Added the site " + name + " (" + site->Folder() + ")");
        return ecDone;
    }
    return Download(session, *site, folderExisted);
}

}  // namespace quillon
