#pragma once

// Site passwords kept in the desktop's keyring instead of "Sites.dat". After
// the sites are read, Fetch gives each site with login data and no password
// in the file its password from the keyring. Before the sites file is
// written, Store puts every site's password into the keyring (one read from
// an older file moves there on the first save) and marks the site so that its
// entry keeps an empty "key"; passwords of sites that are gone or have none
// any more are removed. Without a keyring nothing changes: the passwords stay
// in the sites file, which only its owner can read.

#include <map>
#include <string>

namespace quillon {

class TPasswordKeyring;
class TSiteList;

class TSitePasswords {
public:
    // keyring is borrowed.
    explicit TSitePasswords(TPasswordKeyring& keyring);

    void Fetch(TSiteList& sites);
    void Store(TSiteList& sites);
    // Some site's password stays in the sites file because no keyring answers.
    bool KeptInFile(TSiteList& sites);

private:
    TPasswordKeyring& keyring_;
    // What the keyring holds, by site folder (the key).
    std::map<std::string, std::string> stored_;
};

}  // namespace quillon
