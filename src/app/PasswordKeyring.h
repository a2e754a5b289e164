#pragma once

// The desktop's keyring (a Secret Service such as GNOME Keyring or KWallet,
// through QtKeychain) as the store of site passwords, under the service name
// "Quillon" and one key per site. QtKeychain answers asynchronously; each call
// here waits for the answer in a local event loop, at most the time-out. A
// keyring that is missing, refuses or does not answer in time counts as not
// available for the rest of the process, so that no later call waits again.
// Nothing ever falls back to an unencrypted store.
//
// Main thread only (the thread of the Qt application).

#include <chrono>
#include <optional>
#include <string>

namespace QKeychain {
class Job;
}

namespace quillon {

class TPasswordKeyring {
public:
    // The time-out leaves room for the desktop to ask the user to unlock the keyring.
    explicit TPasswordKeyring(std::chrono::milliseconds timeOut = std::chrono::seconds(20));

    // Whether a keyring answers; the first call asks it.
    bool Available();
    // The password stored under key; nothing when none is stored or no
    // keyring answers.
    std::optional<std::string> Read(const std::string& key);
    // False when the password could not be stored.
    bool Write(const std::string& key, const std::string& password);
    // True when nothing is stored under key any more.
    bool Remove(const std::string& key);

private:
    enum class TAnswer { Done, NotFound, Failed };
    // Starts job (which deletes itself) and waits for its end or the
    // time-out; a read job's password goes to password. A failure makes the
    // keyring unavailable.
    TAnswer Run(QKeychain::Job* job, std::string* password = nullptr);

    std::chrono::milliseconds timeOut_;
    bool asked_ = false;
    bool available_ = true;
};

}  // namespace quillon
