#pragma once

// The program's global settings ("Globals.dat" in the data folder), its
// folders, and the start-up and shut-down of both.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/UserAgent.h"

namespace quillon {

class TDataStreamer;

// How saved pages are kept from dialling out. Stored as its word.
enum TDialProtection : std::uint8_t { dpNone, dpLow, dpLowMed, dpMedium, dpTotal };

std::string_view DialProtectionWord(TDialProtection value);
// False (value untouched) when word is not one of the five words.
bool DialProtectionFromWord(std::string_view word, TDialProtection& value);

// Every setting with its default. Names are the keys of the "Settings" section.
struct TSettings {
    int Retries = 3;
    int TimeOut = 180;  // seconds
    int Paralel = 5;
    bool Disconnect = false;
    bool UseProxy = false;
    std::string ProxyName;
    std::string ProxyPort = "80";
    std::string ProxyUsername;
    std::string Key;  // proxy password, stored as PasswordText
    std::string DefaultRoot;
    int DefaultRange = 0;
    int DefaultSpeed = 0;
    bool Recycle = false;
    std::string Connection;
    bool UseDialup = false;
    bool SilentConnect = false;
    bool Clipboard = false;
    TDialProtection DialProtection = dpNone;
    bool Notify = false;
    int LargeFile = 100;
    // Largest file, in kilobytes, fetched for a site that sets no MaxFileSize
    // of its own; negative = off, magnitude kept. 2 GiB: more than any page,
    // picture or ordinary download of a site copy, little enough that a
    // server sending without end cannot fill the disk.
    int DefaultMaxFileSize = 2 * 1024 * 1024;
    bool VerboseLog = false;
    int Referer = 0;            // user agent: 0 own, 1 Internet Explorer, 2 Firefox, 3 custom
    std::string CustomReferer;  // see UserAgent.h
    std::string CustomAgent;    // the user's custom agent text, kept for Referer 3
    bool Usebrowser = true;
    bool HomeToRoot = true;
    bool SchStartAutomatic = true;
    bool SchDisconnect = true;
    bool SchClose = true;
    bool schShutDown = false;
    int SchMaxTime = 180;  // minutes; negative = off, magnitude kept
    int SchMaxAllFiles = -2000;
    int SchMaxSiteFiles = -1000;
    int SchManStart = 0;
    bool ShowImages = true;
    TDateTime LastInfoUpdate = 0;
    bool SocksAuthenticate = false;
    std::string SocksServer;
    std::string SocksPort;
    std::string SocksLevel = "5";
    std::string SocksUserCode;
    std::string SocksPassword;  // stored as PasswordText
    bool NavigateBrowserOnly = false;
    TDateTime NewsFeedLastUpdate = 0;
    // The product news fetched for the start page; empty = no news.
    std::string NewsFeedURL;
    std::string NewsFeedURL2;  // an optional second feed merged into the first
    bool ShowInTray = false;

    // Sets every setting to its default; DefaultRoot becomes defaultRoot.
    void Defaults(const std::string& defaultRoot);

    // Reads "Globals.dat". A missing file or key keeps the current value. A
    // value that cannot be read is reported to the error handler ("Error
    // reading settings file: ...") and the reading goes on with the next key.
    void Load(const std::string& fileName);

    // Writes every key into the "Settings" section, keeping the file's other
    // sections; the file is readable by its owner only. A failure is reported
    // as "Error writing settings file: ..." and the old file stays.
    void Save(const std::string& fileName) const;
};

// One setting as text: its key as the file spells it and its value in the
// form the file stores it, except that a password is given in plain.
struct TSettingText {
    std::string Key;
    std::string Text;
    bool IsPassword = false;
};

// Every setting, in the order of the file.
std::vector<TSettingText> SettingTexts(const TSettings& settings);
// The setting of key, compared ignoring case; for kUserAgentKey the agent in
// use. Raises Exception for an unknown key.
TSettingText SettingText(const TSettings& settings, std::string_view key);
// Sets the setting of key (ignoring case) from text, or the agent in use for
// kUserAgentKey (UserAgent.h): a whole number within
// the setting's range (SettingRanges.h; the ports too), a switch (1/0,
// yes/no, true/false, on/off), a day count, a dial-protection word or, for a
// text or password setting, any single line. Raises Exception for an unknown
// key or a text of the wrong form or out of range; the setting is then left
// as it was.
void SetSettingFromText(TSettings& settings, std::string_view key, const std::string& text);

// Where the program keeps its files; every folder ends with "/".
struct TProgramFolders {
    std::string DataFolder;         // XDG data folder + "Quillon/"
    std::string DefaultRootFolder;  // documents folder + "Quillon/"
    std::string ProgramFolder;      // the folder of the running program
    std::string PageFolder;         // "html/" in the data folder
    // Files installed with the program (page templates, "html/protected.html"):
    // "share/quillon/" beside the program's "bin/", or the source tree's
    // "resources/" for a program run from its build folder.
    std::string ResourceFolder;
};

// Receives the settings' error messages; the front end shows them (a message
// box, or standard error on the command line). The default writes to stderr.
using TSettingsErrorHandler = std::function<void(const std::string& message)>;
void SetSettingsErrorHandler(TSettingsErrorHandler handler);

// The process-wide values that the start-up below fills in.
TSettings& Settings();
const TProgramFolders& ProgramFolders();
TDataStreamer& NewDataStreamer();  // "NewData.dat"; valid after StartGlobals

// Start-up, before any window: works out and creates the folders, points the
// event log at "Log.log" in the data folder, copies an older installation's
// data files from the program folder when the data folder has no "Sites.dat",
// creates the writer of "NewData.dat", sets the defaults, loads the settings
// and settles the user agent (SettleUserAgent).
void StartGlobals();
// The same with given folders (tests, and a front end that overrides them).
void StartGlobals(const TProgramFolders& folders);

// At exit: writes "Globals.dat".
void SaveGlobals();

// The folders from the environment (XDG variables, the running program).
TProgramFolders DefaultProgramFolders();

}  // namespace quillon
