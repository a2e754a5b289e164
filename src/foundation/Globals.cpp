/*
 * Keeps the program's process-wide state (settings, folder paths and the NewData.dat streamer) in
 * one function-local GlobalState. It moves settings between TSettings fields, the "Settings"
 * section of Globals.dat and text typed by the user. VisitSettings is the single list of keys and
 * fields. The lenient ReadValue and WriteValue overloads serve the file; ParseStrict, ExpectedForm
 * and the range check serve SetSettingFromText. Overload resolution on each field's type picks the
 * right function, with Password marking the encoded fields. StartGlobals must run before the state
 * is used: it fixes the folders, opens the log and streamer and loads the settings; SaveGlobals
 * does nothing before it.
 */
#include "foundation/Globals.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "foundation/DataStreamer.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/IniFile.h"
#include "foundation/Logging.h"
#include "foundation/PasswordText.h"
#include "foundation/SettingRanges.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

constexpr std::string_view kSection = "Settings";
// Index in this array is the numeric value of TDialProtection, so the order must match the enum.
constexpr std::array<std::string_view, 5> kDialProtectionWords = {"None", "Low", "LowMed", "Medium",
                                                                  "Total"};
// Files an older installation kept beside the program.
constexpr std::array<const char*, 8> kOlderDataFiles = {"Sites.dat",   "active.dat",  "AutoLog.txt",
                                                        "Errors.txt",  "active.html", "history.dat",
                                                        "Globals.dat", "NewData.dat"};

// A string setting stored as PasswordText (Text is std::string, const or not).
template <class Text>
struct Password {
    // Holds a reference so the readers write straight into the TSettings field it wraps.
    Text& text;
};
template <class Text>
Password<Text> AsPassword(Text& text) {
    // Text is deduced from the argument, so a const TSettings gives Password<const std::string>,
    // which picks the write and display overloads.
    return {text};
}

// Calls visit(key, field) for every setting, in the order of the file.
template <class Settings, class Visitor>
void VisitSettings(Settings& s, Visitor&& visit) {
    visit("Retries", s.Retries);
    visit("TimeOut", s.TimeOut);
    visit("Paralel", s.Paralel);
    visit("Disconnect", s.Disconnect);
    visit("UseProxy", s.UseProxy);
    visit("ProxyName", s.ProxyName);
    visit("ProxyPort", s.ProxyPort);
    visit("ProxyUsername", s.ProxyUsername);
    visit("Key", AsPassword(s.Key));
    visit("DefaultRoot", s.DefaultRoot);
    visit("DefaultRange", s.DefaultRange);
    visit("DefaultSpeed", s.DefaultSpeed);
    visit("Recycle", s.Recycle);
    visit("Connection", s.Connection);
    visit("UseDialup", s.UseDialup);
    visit("SilentConnect", s.SilentConnect);
    visit("Clipboard", s.Clipboard);
    visit("DialProtection", s.DialProtection);
    visit("Notify", s.Notify);
    visit("LargeFile", s.LargeFile);
    visit("DefaultMaxFileSize", s.DefaultMaxFileSize);
    visit("VerboseLog", s.VerboseLog);
    visit("Referer", s.Referer);
    visit("CustomReferer", s.CustomReferer);
    visit("CustomAgent", s.CustomAgent);
    visit("Usebrowser", s.Usebrowser);
    visit("HomeToRoot", s.HomeToRoot);
    visit("SchStartAutomatic", s.SchStartAutomatic);
    visit("SchDisconnect", s.SchDisconnect);
    visit("SchClose", s.SchClose);
    visit("schShutDown", s.schShutDown);
    visit("SchMaxTime", s.SchMaxTime);
    visit("SchMaxAllFiles", s.SchMaxAllFiles);
    visit("SchMaxSiteFiles", s.SchMaxSiteFiles);
    visit("SchManStart", s.SchManStart);
    visit("ShowImages", s.ShowImages);
    visit("LastInfoUpdate", s.LastInfoUpdate);
    visit("SocksAuthenticate", s.SocksAuthenticate);
    visit("SocksServer", s.SocksServer);
    visit("SocksPort", s.SocksPort);
    visit("SocksLevel", s.SocksLevel);
    visit("SocksUserCode", s.SocksUserCode);
    visit("SocksPassword", AsPassword(s.SocksPassword));
    visit("NavigateBrowserOnly", s.NavigateBrowserOnly);
    visit("NewsFeedLastUpdate", s.NewsFeedLastUpdate);
    visit("NewsFeedURL", s.NewsFeedURL);
    visit("NewsFeedURL2", s.NewsFeedURL2);
    visit("ShowInTray", s.ShowInTray);
}

// Field readers: a text that is not of the field's form leaves the field as it
// is, the way INI readers treat a bad number; a bad password raises.
void ReadValue(const std::string& text, int& field) {
    // The ParseWholeNumber result is ignored, so a bad number leaves the field unchanged.
    ParseWholeNumber(text, field);
}
void ReadValue(const std::string& text, bool& field) {
    // Seeding with the current value keeps it when the text does not parse; any non-zero number
    // reads as true.
    int value = field ? 1 : 0;
    ParseWholeNumber(text, value);
    field = value != 0;
}
void ReadValue(const std::string& text, TDateTime& field) {
    ParseDayCount(text, field);
}
void ReadValue(const std::string& text, std::string& field) {
    field = text;
}
void ReadValue(const std::string& text, TDialProtection& field) {
    DialProtectionFromWord(text, field);
}
void ReadValue(const std::string& text, Password<std::string> password) {
    // Unlike the other readers, a failed decode throws; Load catches it and reports the key.
    password.text = DecodePasswordText(text);
}

std::string WriteValue(int field) {
    return std::to_string(field);
}
std::string WriteValue(bool field) {
    return field ? "1" : "0";
}
std::string WriteValue(TDateTime field) {
    return DayCountText(field);
}
std::string WriteValue(const std::string& field) {
    return field;
}
std::string WriteValue(TDialProtection field) {
    return std::string(DialProtectionWord(field));
}
std::string WriteValue(Password<const std::string> password) {
    return EncodePasswordText(password.text);
}

// Strict readers for a value typed by the user: false when text is not of
// the field's form, and the field is then untouched.
bool ParseStrict(const std::string& text, int& field) {
    return ParseWholeNumber(text, field);
}
bool ParseStrict(const std::string& text, bool& field) {
    // The accepted words are compared with SameText; anything else leaves the field unchanged and
    // returns false.
    for (std::string_view on : {"1", "yes", "true", "on"}) {
        if (SameText(text, on)) {
            field = true;
            return true;
        }
    }
    for (std::string_view off : {"0", "no", "false", "off"}) {
        if (SameText(text, off)) {
            field = false;
            return true;
        }
    }
    return false;
}
bool ParseStrict(const std::string& text, TDateTime& field) {
    return ParseDayCount(text, field);
}
bool ParseStrict(const std::string& text, std::string& field) {
    // One line: the settings file keeps one value per line.
    if (text.find_first_of("\r\n") != std::string::npos) return false;
    field = text;
    return true;
}
bool ParseStrict(const std::string& text, TDialProtection& field) {
    return DialProtectionFromWord(text, field);
}
bool ParseStrict(const std::string& text, Password<std::string> password) {
    // A password is checked as plain text; it is encoded only when saved.
    return ParseStrict(text, password.text);
}

std::string_view ExpectedForm(int) {
    return "a whole number";
}
std::string_view ExpectedForm(bool) {
    return "1 or 0 (yes/no, true/false, on/off)";
}
std::string_view ExpectedForm(TDateTime) {
    return "a day count";
}
std::string_view ExpectedForm(const std::string&) {
    return "a single line of text";
}
std::string_view ExpectedForm(TDialProtection) {
    return "None, Low, LowMed, Medium or Total";
}
std::string_view ExpectedForm(Password<std::string>) {
    // A password is expected in the same form as any single-line text.
    return ExpectedForm(std::string());
}

// The text of a field for SettingText: the stored form, a password in plain.
std::string PlainText(const auto& field) {
    return WriteValue(field);
}
std::string PlainText(Password<const std::string> password) {
    // Shown in plain text so SettingText returns the usable value, not the encoded file form.
    return password.text;
}

template <class Text>
constexpr bool IsPasswordField(const Password<Text>&) {
    return true;
}
constexpr bool IsPasswordField(const auto&) {
    return false;
}

// Returned rather than thrown so each caller throws it at its own failure point.
Exception UnknownSetting(std::string_view key) {
    return Exception("Unknown setting: " + std::string(key));
}

std::mutex handlerLock;
TSettingsErrorHandler& ErrorHandler() {
    static TSettingsErrorHandler handler;
    return handler;
}

void ReportError(const std::string& message) {
    TSettingsErrorHandler handler;
    {
        std::lock_guard guard(handlerLock);
        // Copies the handler under the lock and calls it after releasing it, so a handler may call
        // SetSettingsErrorHandler without deadlocking on the non-recursive mutex.
        handler = ErrorHandler();
    }
    if (handler)
        handler(message);
    else
        std::cerr << message << '\n';
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string RunningProgramFolder() {
    std::error_code error;
    // Resolves the running executable through Linux procfs; if that fails, the current folder is
    // used.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return WithSlash(std::filesystem::current_path(error).string());
    return WithSlash(program.parent_path().string());
}

void CopyOlderInstallation(const TProgramFolders& folders) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A Sites.dat already in the data folder means the data was moved before, so nothing is
    // copied.
    if (fs::exists(folders.DataFolder + "Sites.dat", error)) return;
    // With the error overload, a missing folder yields false and copying goes ahead.
    if (fs::equivalent(folders.ProgramFolder, folders.DataFolder, error)) return;
    for (const char* name : kOlderDataFiles) {
        // Failures are silent; a file already in the data folder is kept.
        fs::copy_file(folders.ProgramFolder + name, folders.DataFolder + name,
                      fs::copy_options::skip_existing, error);
    }
}

struct GlobalState {
    TSettings settings;
    TProgramFolders folders;
    std::unique_ptr<TDataStreamer> newData;
};

GlobalState& State() {
    static GlobalState state;
    return state;
}

}  // namespace

std::string_view DialProtectionWord(TDialProtection value) {
    // An out-of-range value is written as "None" instead of reading past the array.
    return value < kDialProtectionWords.size() ? kDialProtectionWords[value] : "None";
}

bool DialProtectionFromWord(std::string_view word, TDialProtection& value) {
    for (std::size_t i = 0; i < kDialProtectionWords.size(); ++i) {
        if (SameText(word, kDialProtectionWords[i])) {
            // The value is set only on a match; an unknown word leaves it untouched and returns
            // false.
            value = static_cast<TDialProtection>(i);
            return true;
        }
    }
    return false;
}

void TSettings::Defaults(const std::string& defaultRoot) {
    *this = TSettings{};
    DefaultRoot = defaultRoot;
}

void TSettings::Load(const std::string& fileName) {
    TIniFile ini;
    try {
        ini = TIniFile::Load(fileName);
    } catch (const std::exception& e) {
        ReportError(std::string("Error reading settings file: ") + e.what());
        // When the file cannot be loaded at all, the fields keep whatever values they held, the
        // defaults when called from StartGlobals.
        return;
    }
    // A value that does not convert (a hand-edited file) is reported with its
    // key, so the user knows which line to fix, and keeps the value it had; the
    // keys after it are still read, so one bad line costs one setting and not
    // every setting that follows it.
    VisitSettings(*this, [&](std::string_view key, auto&& field) {
        const std::optional<std::string> text = ini.Read(kSection, key);
        // A missing key leaves its field unchanged.
        if (!text) return;
        try {
            ReadValue(*text, field);
        } catch (const std::exception& e) {
            ReportError(std::string("Error reading settings file: ") + std::string(key) + ": " +
                        e.what());
        }
    });
}

void TSettings::Save(const std::string& fileName) const {
    try {
        // Starts from the file's existing content and writes each key into it, then saves the
        // whole file; any failure is reported, not raised.
        TIniFile ini = TIniFile::Load(fileName);
        VisitSettings(*this, [&](std::string_view key, const auto& field) {
            ini.Write(kSection, key, WriteValue(field));
        });
        ini.Save(fileName);
    } catch (const std::exception& e) {
        ReportError(std::string("Error writing settings file: ") + e.what());
    }
}

std::vector<TSettingText> SettingTexts(const TSettings& settings) {
    std::vector<TSettingText> texts;
    VisitSettings(settings, [&](std::string_view key, const auto& field) {
        // The third member marks password fields so a caller can hide their plain text.
        texts.push_back({std::string(key), PlainText(field), IsPasswordField(field)});
    });
    return texts;
}

TSettingText SettingText(const TSettings& settings, std::string_view key) {
    if (SameText(key, kUserAgentKey)) return {std::string(kUserAgentKey), settings.CustomReferer};
    for (TSettingText& text : SettingTexts(settings)) {
        // The vector is a temporary built by SettingTexts, so moving the match out costs no copy.
        if (SameText(text.Key, key)) return std::move(text);
    }
    throw UnknownSetting(key);
}

void SetSettingFromText(TSettings& settings, std::string_view key, const std::string& text) {
    if (SameText(key, kUserAgentKey)) {
        SetCustomUserAgent(settings, text);
        return;
    }
    bool found = false;
    VisitSettings(settings, [&](std::string_view name, auto&& field) {
        // found stops a second key that matches under SameText from being handled.
        if (found || !SameText(name, key)) return;
        found = true;
        if (const auto range = SettingRangeOf(name)) {
            // The range rule, when one exists for the key, is checked before the text is parsed.
            const std::string problem = RangeProblem(*range, text);
            if (!problem.empty())
                throw Exception("Invalid value for " + std::string(name) + ": " + problem);
        }
        if (!ParseStrict(text, field)) {
            throw Exception("Invalid value for " + std::string(name) + ": \"" + text + "\" (" +
                            std::string(ExpectedForm(field)) + " is expected)");
        }
    });
    if (!found) throw UnknownSetting(key);
    // Reached only after a successful set; an unknown or invalid key has already thrown.
    UserAgentSettingChanged(settings, key);
}

void SetSettingsErrorHandler(TSettingsErrorHandler handler) {
    std::lock_guard guard(handlerLock);
    // Takes the same lock ReportError uses to copy the handler, so the swap never overlaps a copy.
    ErrorHandler() = std::move(handler);
}

TSettings& Settings() {
    return State().settings;
}

const TProgramFolders& ProgramFolders() {
    return State().folders;
}

TDataStreamer& NewDataStreamer() {
    GlobalState& state = State();
    // Raised until StartGlobals has created the streamer.
    if (!state.newData) throw Exception("The data files are not open yet");
    return *state.newData;
}

TProgramFolders DefaultProgramFolders() {
    TProgramFolders folders;
    folders.DataFolder = AppDataFolder();
    folders.DefaultRootFolder = DocumentsFolder();
    folders.ProgramFolder = RunningProgramFolder();
    folders.PageFolder = folders.DataFolder + "html/";
    std::string installed = folders.ProgramFolder + QUILLON_INSTALLED_RESOURCES + "/";
    // An installed resource folder beside the program wins; otherwise the build's source resources
    // are used.
    folders.ResourceFolder = std::filesystem::is_directory(installed)
                                 ? installed
                                 : std::string(QUILLON_SOURCE_RESOURCES) + "/";
    return folders;
}

void StartGlobals() {
    StartGlobals(DefaultProgramFolders());
}

void StartGlobals(const TProgramFolders& given) {
    GlobalState& state = State();
    TProgramFolders folders = given;
    folders.DataFolder = WithSlash(folders.DataFolder);
    folders.DefaultRootFolder = WithSlash(folders.DefaultRootFolder);
    folders.ProgramFolder = WithSlash(folders.ProgramFolder);
    folders.PageFolder = WithSlash(folders.PageFolder);
    // An empty resource folder stays empty so it does not turn into "/".
    if (!folders.ResourceFolder.empty()) folders.ResourceFolder = WithSlash(folders.ResourceFolder);
    // Results are ignored; a folder that cannot be made surfaces later when files are opened in
    // it.
    ForceDirectories(folders.DataFolder);
    ForceDirectories(folders.DefaultRootFolder);
    ForceDirectories(folders.PageFolder);
    state.folders = folders;

    TLog::EventLog().SetFile(folders.DataFolder + "Log.log");
    // Runs before NewData.dat is opened and Globals.dat is loaded, so the copied older files are
    // the ones used.
    CopyOlderInstallation(folders);
    state.newData = std::make_unique<TDataStreamer>(folders.DataFolder + "NewData.dat");

    // Defaults first, so keys missing from Globals.dat fall back to the default values and root.
    state.settings.Defaults(folders.DefaultRootFolder);
    state.settings.Load(folders.DataFolder + "Globals.dat");
    SettleUserAgent(state.settings);
}

void SaveGlobals() {
    GlobalState& state = State();
    // An empty DataFolder means StartGlobals has not run, so there is no file to save to.
    if (state.folders.DataFolder.empty()) return;
    state.settings.Save(state.folders.DataFolder + "Globals.dat");
}

}  // namespace quillon
