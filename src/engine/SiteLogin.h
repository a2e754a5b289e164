#pragma once

// The login a site download performs before it hands out any file of the
// site: it fetches the login page into a temporary file, finds the login form,
// fills in the user name and password and submits it, so that the cookies the
// server sets at login go with every later request. A site may use HTTP
// authentication instead; the login then gives the credentials to the job's
// transfer slot.
//
// The job owns one TSiteLogin and calls it from the main thread: Decide once
// while it starts, NextTransfer from GetNextURL and Result from FileDone while
// State is lsFetchLoginPage or lsPostLoginForm, Redirected from LocationChange
// while State is lsFetchLoginPage.
//
// The user name and password go only to the site's own server (the host of its
// root address) or to the server of the dedicated login page the user named; a
// login form that posts anywhere else ends the run unsent (lsRefused).
//
// The login never logs the password. The login page and the form's answer are
// kept in temporary files readable by their owner only, handed to the job for
// deletion. A form queued in the file list (lsFormQueued) carries the filled
// fields, password included, as the entry's post data or query.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/DownloadTypes.h"
#include "engine/LinkAdmission.h"

namespace quillon {

enum TLoginState : std::uint8_t {
    lsPromptNeeded,  // the login dialog is up; nothing is handed out
    lsFetchLoginPage,
    lsPostLoginForm,  // a dedicated login page's form is posted next
    lsFormQueued,     // the form's target is in the file list
    lsPromptFailed,   // the user cancelled the dialog; the run ends as NotStarted
    lsCannotPrompt,   // a dialog was needed but none may be shown; as above
    lsNoLogin,        // the login is over or not needed
    lsRefused,        // the login form would send the credentials to another server;
                      // the run ends as NotStarted
};

// The file index of a login transfer: no file-list entry.
inline constexpr int kLoginFileIndex = -2;
// EndCode and EndText of a run that ended because nobody could log in.
inline constexpr int kCannotPromptCode = 2001;
inline constexpr std::string_view kCannotPromptText =
    "Unable to prompt for username and password during automated downloads.";
// EndCode of a run whose login form would have sent the credentials to another
// server; EndText is kLoginRefusedText followed by that server.
inline constexpr int kLoginRefusedCode = 2002;
inline constexpr std::string_view kLoginRefusedText =
    "Login refused: the login form would send the user name and password to another server: ";
// Redirects followed while fetching the login page before the login is given up.
inline constexpr int kMaxLoginRedirects = 10;

// The login dialog of the front end: window "Login", the text "Login to
// website:" and the site name, an empty user name and a masked password.
// False when the user cancels.
class TLoginPrompt {
public:
    virtual ~TLoginPrompt() = default;
    virtual bool AskLogin(const std::string& siteName, std::string& user,
                          std::string& password) = 0;
};

// What the login needs from its job.
class TLoginHost {
public:
    virtual ~TLoginHost() = default;
    virtual TSite& LoginSite() = 0;
    virtual TDownloadClient& LoginSlot() = 0;
    // The run was started without a user present: no dialog may be shown.
    virtual bool IsAutomated() const = 0;
    // The dial-protection level of the settings the run works with.
    virtual TDialProtection DialProtection() const = 0;
    // A line of the site's download log.
    virtual void Log(std::string_view text) = 0;
    // Admits an address into the file list; the entry index or -1.
    virtual int AddURL(const std::string& address, const std::string& postData,
                       const std::string& webActionName, std::uint8_t flags, TLinkType linkKind,
                       int parent, const std::string& localFolder) = 0;
    // The file list may hold work again: let the pool ask for it.
    virtual void ListChanged() = 0;
    // A file to delete when the job ends.
    virtual void AddTempFile(const std::string& file) = 0;
    // The site's cookies for data.Address as its cookie header, and the site's
    // cookie list as the sink of the cookies the answer sets.
    virtual void CookiesFor(TURLData& data) = 0;
    // The run ends as NotStarted with this EndCode and EndText.
    virtual void SetNotStarted(int code, const std::string& text) = 0;
};

class TSiteLogin {
public:
    // Both are borrowed and must outlive the login. A null prompt means no
    // dialog can be shown.
    TSiteLogin(TLoginHost& host, TLoginPrompt* prompt);

    TLoginState State = lsNoLogin;
    bool Outstanding = false;  // a login transfer is under way
    std::string Redirect;      // the new address of the login page, to fetch next
    std::string TempFile;      // the temporary file of the latest login transfer
    std::string FormAction, FormData;
    TRequestMethod FormMethod = TRequestMethod::Post;
    std::string PromptUser, PromptPassword;

    // Whether and how to log in: lsNoLogin for a site without login data,
    // lsFetchLoginPage once the credentials are known; lsCannotPrompt or
    // lsPromptFailed (with the host told the run is NotStarted) when the user
    // was needed and could not or would not answer.
    void Decide();
    // The next login transfer: the login page, or the dedicated login page's
    // filled form. False while one is under way, and when no temporary file
    // can be made (the login is then given up).
    bool NextTransfer(TURLData& data);
    // The outcome of a login transfer.
    void Result(const TDownloadResult& result);
    // The login page moved to address.
    void Redirected(const std::string& address);
    // The run ends without downloading: the prompt failed or the login was refused.
    bool EndsRun() const;

private:
    // A new empty "QLN" file in the system temporary folder, mode 0600, handed
    // to the host. Raises EOSError.
    std::string NewTempFile();
    // The address the site's pages map below.
    std::string RootAddress() const;
    // The user name and password the form or the server gets.
    const std::string& LoginUser() const;
    const std::string& LoginPassword() const;
    void UseHttpLogin();
    // Reads the login form out of TempFile; false when the page has none.
    bool ReadLoginForm();
    // Whether the credentials may go to address: the site's own server, or the
    // server of the dedicated login page.
    bool MayReceiveCredentials(const std::string& address) const;
    void Refuse();
    void QueueForm();

    TLoginHost& host_;
    TLoginPrompt* prompt_;
    std::string pageAddress_;  // the login page last fetched
    int redirects_ = 0;
};

}  // namespace quillon
