/*
 * Keeps site passwords in a keyring keyed by site folder, with stored_ mirroring what this object
 * has read from or written to it. Fetch fills empty passwords from the keyring. Store writes new
 * or changed passwords and removes those of emptied or vanished sites. It also sets each site's
 * PasswordKeptElsewhere flag and marks the folder copy dirty when that flag flips. KeptInFile
 * tells whether any password must stay in the sites file.
 */
#include "app/SitePasswords.h"

#include <set>

#include "app/PasswordKeyring.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

// A site with neither Login set nor a user name is never looked up in the keyring.
bool HasLoginData(const TSite& site) {
    return site.Login() || !site.UserName().empty();
}

// The entry's "key" changes, so the site's own copy of it must be written too.
void KeepElsewhere(TSite& site, bool elsewhere) {
    if (site.PasswordKeptElsewhere == elsewhere) return;
    site.PasswordKeptElsewhere = elsewhere;
    site.FolderCopyDirty = true;
}

}  // namespace

TSitePasswords::TSitePasswords(TPasswordKeyring& keyring) : keyring_(keyring) {}

void TSitePasswords::Fetch(TSiteList& sites) {
    for (int i = 0; i < sites.Count(); ++i) {
        TSite& site = sites.Item(i);
        // Passwords already read from the file win over the keyring, and with no keyring Fetch
        // changes nothing.
        if (!site.Password().empty() || !HasLoginData(site) || !keyring_.Available()) continue;
        if (const auto password = keyring_.Read(site.Folder())) {
            stored_[site.Folder()] = *password;
            site.SetPassword(*password);
            site.PasswordKeptElsewhere = true;
        }
    }
}

void TSitePasswords::Store(TSiteList& sites) {
    std::set<std::string> folders;
    for (int i = 0; i < sites.Count(); ++i) {
        TSite& site = sites.Item(i);
        const std::string& folder = site.Folder();
        folders.insert(folder);
        const auto stored = stored_.find(folder);
        // Clearing a password always marks the site as not kept elsewhere, but stored_ loses the
        // folder only when the keyring removal succeeds, so a failed removal is tried again on the
        // next Store.
        if (site.Password().empty()) {
            if (stored != stored_.end() && keyring_.Remove(folder)) stored_.erase(stored);
            KeepElsewhere(site, false);
        } else if (stored != stored_.end() && stored->second == site.Password()) {
            KeepElsewhere(site, true);
        } else if (keyring_.Available() && keyring_.Write(folder, site.Password())) {
            stored_[folder] = site.Password();
            KeepElsewhere(site, true);
        } else {
            KeepElsewhere(site, false);
        }
    }
    // Folders no longer in the list are removed from the keyring; an entry whose removal fails
    // stays for a later Store.
    for (auto stored = stored_.begin(); stored != stored_.end();) {
        if (!folders.contains(stored->first) && keyring_.Remove(stored->first))
            stored = stored_.erase(stored);
        else
            ++stored;
    }
}

bool TSitePasswords::KeptInFile(TSiteList& sites) {
    for (int i = 0; i < sites.Count(); ++i) {
        // Returns at the first site with a password; a list where no site has one gives false even
        // without a keyring.
        if (!sites.Item(i).Password().empty()) return !keyring_.Available();
    }
    return false;
}

}  // namespace quillon
