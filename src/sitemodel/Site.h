#pragma once

// A site: its start addresses, local folder, link and file rules, login and
// form filling, update schedule and the statistics of its last run, and the
// text form of all that (the SiteEntry) kept in the sites file and, alone, in
// the site's own folder (the SiteCopy, "Quillon.dat").

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/NetUtils.h"
#include "sitemodel/Cookies.h"
#include "sitemodel/EvalFilters.h"
#include "sitemodel/SafePaths.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/WebActions.h"

namespace quillon {

class TTag;
class TSite;

// What a run of a site does. Stored as its word.
enum SiteAction : std::uint8_t { saStrip, saUpdate, saContinueStrip, saNone, saContinueUpdate };
inline constexpr int kSiteActionCount = 5;

// A set of actions: bit n stands for SiteAction n.
using TSiteActions = std::uint8_t;
constexpr TSiteActions SiteActionBit(SiteAction action) {
    return static_cast<TSiteActions>(1u << action);
}

// "Strip", "Update", "ContinueStrip", "None", "ContinueUpdate".
std::string_view SiteActionWord(SiteAction action);
// The name a run's download log uses: "Strip", "Update", "ResumeStrip",
// "None", "ResumeUpdate".
std::string_view SiteActionLogName(SiteAction action);
// The stored word compared ignoring case; false (action untouched) when unknown.
bool SiteActionFromWord(std::string_view word, SiteAction& action);

// The groups of files a site may take; HTML pages are always taken.
enum FileTypeGroup : std::uint8_t { fgText, fgGraphics, fgMultimedia, fgOthers };
inline constexpr int kFileTypeGroupCount = 4;

// A set of groups with the bit values 1, 2, 4, 8.
using TFileTypeSet = std::uint8_t;
constexpr TFileTypeSet FileTypeBit(FileTypeGroup group) {
    return static_cast<TFileTypeSet>(1u << group);
}
inline constexpr TFileTypeSet kAllFileTypes = 15;

// "Text", "Graphics", "Multimedia", "Others".
std::string_view FileTypeGroupWord(FileTypeGroup group);
bool FileTypeGroupFromWord(std::string_view word, FileTypeGroup& group);
// By the part of the MIME type before "/", ignoring case: "text" or nothing is
// Text, "image" Graphics, "audio", "video" and "application" Multimedia, any
// other Others.
FileTypeGroup FileTypeGroupOfMimeType(std::string_view mimeType);

// The MaxParseSize of a new site, in kilobytes (64 MiB): far above real pages,
// and low enough that parsing one takes a few hundred MiB at most.
inline constexpr int kDefaultMaxParseSize = 64 * 1024;

enum TSiteType : std::uint8_t { stStandard, stMultiPages, stFormFilling };
inline constexpr int kSiteTypeCount = 3;

// "Standard", "MultiPages", "FormFilling".
std::string_view SiteTypeWord(TSiteType type);
bool SiteTypeFromWord(std::string_view word, TSiteType& type);

// Day numbers of the weekly update and of a one-off day; sets of them are
// 16-bit sets where bit n stands for day number n.
enum TDayNumber : std::uint8_t {
    dnMonday = 2,
    dnTuesday = 3,
    dnWednesday = 4,
    dnThursday = 5,
    dnFriday = 6,
    dnSaturday = 7,
    dnSunday = 8,
};
using TDaySet = std::uint16_t;
constexpr TDaySet DayBit(int dayNumber) {
    return static_cast<TDaySet>(1u << dayNumber);
}

// Where a paused download resumes from.
enum TPausedState : std::uint8_t {
    psNotPaused = 0,
    psDownloadingParse = 1,    // paused while downloading; parse on resume
    psDownloadingNoParse = 2,  // paused while downloading; no parse
    psParsing = 3,             // paused while parsing
};

// One start address. Every setter fires the owning site's OnChange.
class TStartURL {
public:
    explicit TStartURL(TSite* site) : site_(site) {}

    const std::string& Url() const { return url_; }
    const std::string& PostData() const { return postData_; }  // empty: a plain request
    bool IsLoginUrl() const { return isLoginUrl_; }
    const std::string& WebActionName() const { return webActionName_; }

    void SetUrl(std::string url);
    void SetPostData(std::string postData);
    void SetIsLoginUrl(bool isLoginUrl);
    void SetWebActionName(std::string name);

    // The site's web action named WebActionName; nullptr when there is none.
    TWebAction* WebAction() const;

private:
    void Changed();

    TSite* site_;  // the owner; nullptr for an address outside a site
    std::string url_;
    std::string postData_;
    bool isLoginUrl_ = false;
    std::string webActionName_;
};

// A site's ordered start addresses; the first is the site's main address.
class TStartURLList {
public:
    explicit TStartURLList(TSite* site) : site_(site) {}
    TStartURLList(const TStartURLList&) = delete;
    TStartURLList& operator=(const TStartURLList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    // Raises Exception "List index out of bounds (<index>)".
    TStartURL& Item(int index);
    const TStartURL& Item(int index) const;
    // Appends an empty address.
    TStartURL& Add();
    void Clear() { items_.clear(); }

    // Takes a start-address attribute of a site entry: "url" appends an
    // address; "postdata", "isloginurl" and "webactionname" go to the last
    // one. False for any other name, and for those three on an empty list.
    bool HandleAttribute(std::string_view name, const std::string& value);
    // The start-address attributes of every entry, in order, each preceded by
    // a space, as a site entry holds them.
    std::string AttributesText() const;

private:
    TSite* site_;
    std::vector<std::unique_ptr<TStartURL>> items_;
};

// A site and everything it owns: its start addresses, filter list, cookie
// store and web actions, created and freed with it.
//
// Main thread only. The schedule list and clock given to it are borrowed and
// must outlive the site (or be replaced first).
class TSite {
public:
    using TChangeEvent = std::function<void(TSite& site)>;
    using TClock = std::function<TDateTime()>;

    // A new site with every stored field at its new-site value.
    explicit TSite(int id = -1);
    TSite(const TSite&) = delete;
    TSite& operator=(const TSite&) = delete;

    // Puts every stored field back to its new-site value and empties the
    // start addresses. Fires nothing.
    void Reset();

    // Run-time state, never stored.
    int Id;                          // the site number given by the site list; -1: none yet
    bool Busy = false;               // a download or re-processing works on the site
    bool FolderCopyDirty = false;    // the SiteCopy must be rewritten
    bool ReadOnlyOrigin = false;     // the entry came from a read-only file
    TDateTime NextDownloadTime = 0;  // 0: no scheduled download
    std::string OldFolder;           // the folder a moved SiteCopy records
    int IconIndex = 0;               // tree image cache: 0 not loaded, -1 loading
    // The password is kept outside the sites file (in the desktop's keyring):
    // the entry stores an empty "key".
    bool PasswordKeptElsewhere = false;

    // Fired by every setter of a stored field except SetLastAttempt.
    TChangeEvent OnChange;

    // Where the update groups are looked up (nullptr: none) and where "now"
    // comes from for NextDownloadTime (the system clock by default).
    void SetScheduleList(TScheduleList* schedules) { schedules_ = schedules; }
    void SetClock(TClock clock);

    TStartURLList& StartURLs() { return startURLs_; }
    const TStartURLList& StartURLs() const { return startURLs_; }
    TFilterList& Filters() { return filters_; }
    const TFilterList& Filters() const { return filters_; }
    TCookieList& Cookies() { return cookies_; }
    const TCookieList& Cookies() const { return cookies_; }
    TWebActionList& WebActions() { return webActions_; }
    const TWebActionList& WebActions() const { return webActions_; }

    // Stored fields. Each setter stores the value and fires OnChange; those
    // marked (*) first recompute NextDownloadTime from the clock's "now".
    const std::string& Name() const { return f_.Name; }
    void SetName(std::string value) { Store(f_.Name, std::move(value)); }
    // The local folder, with a trailing "/"; also the site's identity in the
    // site list. Kept as given: folder names on this system are case-sensitive.
    const std::string& Folder() const { return f_.Folder; }
    // Also points the cookie store at "Cookies.dat" in the data subfolder.
    void SetFolder(std::string value);
    const std::string& RemoteRoot() const { return f_.RemoteRoot; }
    void SetRemoteRoot(std::string value) { Store(f_.RemoteRoot, std::move(value)); }
    const std::string& MultiPagesFile() const { return f_.MultiPagesFile; }
    void SetMultiPagesFile(std::string value) { Store(f_.MultiPagesFile, std::move(value)); }
    const std::string& UserName() const { return f_.UserName; }
    void SetUserName(std::string value) { Store(f_.UserName, std::move(value)); }
    // The plain password; the entry stores it as PasswordText.
    const std::string& Password() const { return f_.Password; }
    void SetPassword(std::string value) { Store(f_.Password, std::move(value)); }
    bool Login() const { return f_.Login; }
    void SetLogin(bool value) { Store(f_.Login, value); }
    bool AuthPrompt() const { return f_.AuthPrompt; }
    void SetAuthPrompt(bool value) { Store(f_.AuthPrompt, value); }
    bool HttpLogin() const { return f_.HttpLogin; }
    void SetHttpLogin(bool value) { Store(f_.HttpLogin, value); }
    bool UseLoginUrl() const { return f_.UseLoginUrl; }
    void SetUseLoginUrl(bool value) { Store(f_.UseLoginUrl, value); }
    const std::string& LoginUrl() const { return f_.LoginUrl; }
    void SetLoginUrl(std::string value) { Store(f_.LoginUrl, std::move(value)); }
    SiteAction Action() const { return f_.Action; }
    void SetAction(SiteAction value) { Store(f_.Action, value); }
    SiteAction LastAction() const { return f_.LastAction; }
    void SetLastAction(SiteAction value) { Store(f_.LastAction, value); }
    TFileTypeSet FileTypes() const { return f_.FileTypes; }
    void SetFileTypes(TFileTypeSet value) { Store(f_.FileTypes, value); }
    // Kilobytes; negative: the limit is off, its magnitude kept.
    int MaxFileSize() const { return f_.MaxFileSize; }
    void SetMaxFileSize(int value) { Store(f_.MaxFileSize, value); }
    int MinFileSize() const { return f_.MinFileSize; }
    void SetMinFileSize(int value) { Store(f_.MinFileSize, value); }
    // Kilobytes: a page, script or style sheet larger than this is saved but
    // not parsed, so that one huge page cannot take the memory of the
    // process. Negative: the limit is off, its magnitude kept.
    int MaxParseSize() const { return f_.MaxParseSize; }
    void SetMaxParseSize(int value) { Store(f_.MaxParseSize, value); }
    bool PrimaryOnlySubs() const { return f_.PrimaryOnlySubs; }
    void SetPrimaryOnlySubs(bool value) { Store(f_.PrimaryOnlySubs, value); }
    bool GraphicServers() const { return f_.GraphicServers; }
    void SetGraphicServers(bool value) { Store(f_.GraphicServers, value); }
    int PrimaryDepth() const { return f_.PrimaryDepth; }
    void SetPrimaryDepth(int value) { Store(f_.PrimaryDepth, value); }
    int ServerDepth() const { return f_.ServerDepth; }
    void SetServerDepth(int value) { Store(f_.ServerDepth, value); }
    int OtherDepth() const { return f_.OtherDepth; }
    void SetOtherDepth(int value) { Store(f_.OtherDepth, value); }
    const std::string& RootFile() const { return f_.RootFile; }
    void SetRootFile(std::string value) { Store(f_.RootFile, std::move(value)); }
    TSiteActions Actions() const { return f_.Actions; }
    void SetActions(TSiteActions value) { Store(f_.Actions, value); }
    TDateTime LastUpdate() const { return f_.LastUpdate; }
    void SetLastUpdate(TDateTime value) { StoreSchedule(f_.LastUpdate, value); }  // (*)
    bool AdvancedFiltering() const { return filters_.AdvancedFiltering; }
    void SetAdvancedFiltering(bool value) { Store(filters_.AdvancedFiltering, value); }
    const std::string& AdvancedExpression() const { return filters_.AdvancedExpression; }
    void SetAdvancedExpression(std::string value) {
        Store(filters_.AdvancedExpression, std::move(value));
    }
    bool DeleteOnUpdate() const { return f_.DeleteOnUpdate; }
    void SetDeleteOnUpdate(bool value) { Store(f_.DeleteOnUpdate, value); }
    TPausedState PausedState() const { return f_.PausedState; }
    void SetPausedState(TPausedState value) { Store(f_.PausedState, value); }
    int NextToParse() const { return f_.NextToParse; }
    void SetNextToParse(int value) { Store(f_.NextToParse, value); }
    int ScheduleRefNo() const { return f_.ScheduleRefNo; }  // -1: no update group
    void SetScheduleRefNo(int value) { StoreSchedule(f_.ScheduleRefNo, value); }  // (*)
    int SchWhen() const { return f_.SchWhen; }
    void SetSchWhen(int value) { StoreSchedule(f_.SchWhen, value); }  // (*)
    int SchDay() const { return f_.SchDay; }
    void SetSchDay(int value) { StoreSchedule(f_.SchDay, value); }  // (*)
    int SchDate() const { return f_.SchDate; }
    void SetSchDate(int value) { StoreSchedule(f_.SchDate, value); }  // (*)
    int SchTime() const { return f_.SchTime; }
    void SetSchTime(int value) { StoreSchedule(f_.SchTime, value); }  // (*)
    // The site's own repeating settings; see the Effective getters below.
    int UpdWhen() const { return f_.UpdWhen; }
    void SetUpdWhen(int value) { StoreSchedule(f_.UpdWhen, value); }  // (*)
    TDaySet UpdDays() const { return f_.UpdDays; }
    void SetUpdDays(TDaySet value) { StoreSchedule(f_.UpdDays, value); }  // (*)
    int UpdDate() const { return f_.UpdDate; }
    void SetUpdDate(int value) { StoreSchedule(f_.UpdDate, value); }  // (*)
    int UpdTime() const { return f_.UpdTime; }
    void SetUpdTime(int value) { StoreSchedule(f_.UpdTime, value); }  // (*)
    int UpdEveryTime() const { return f_.UpdEveryTime; }              // negative: repeating off
    void SetUpdEveryTime(int value) { StoreSchedule(f_.UpdEveryTime, value); }  // (*)
    int UpdEveryStart() const { return f_.UpdEveryStart; }
    void SetUpdEveryStart(int value) { StoreSchedule(f_.UpdEveryStart, value); }  // (*)
    int UpdEveryFinish() const { return f_.UpdEveryFinish; }  // 1440: end of day
    void SetUpdEveryFinish(int value) { StoreSchedule(f_.UpdEveryFinish, value); }  // (*)
    TDateTime LastAttempt() const { return f_.LastAttempt; }
    // Recomputes NextDownloadTime but does not fire OnChange.
    void SetLastAttempt(TDateTime value);
    bool AdvancedOptions() const { return f_.AdvancedOptions; }
    void SetAdvancedOptions(bool value) { Store(f_.AdvancedOptions, value); }
    const std::string& Path() const { return f_.Path; }  // tree path of its category
    void SetPath(std::string value) { Store(f_.Path, std::move(value)); }
    bool QuickUpdate() const { return f_.QuickUpdate; }
    void SetQuickUpdate(bool value) { Store(f_.QuickUpdate, value); }
    bool ChangeExtensions() const { return f_.ChangeExtensions; }
    void SetChangeExtensions(bool value) { Store(f_.ChangeExtensions, value); }
    bool NoReParse() const { return f_.NoReParse; }
    void SetNoReParse(bool value) { Store(f_.NoReParse, value); }
    int Files() const { return f_.Files; }
    void SetFiles(int value) { Store(f_.Files, value); }
    int NewFiles() const { return f_.NewFiles; }
    void SetNewFiles(int value) { Store(f_.NewFiles, value); }
    int ChangedFiles() const { return f_.ChangedFiles; }
    void SetChangedFiles(int value) { Store(f_.ChangedFiles, value); }
    int Pages() const { return f_.Pages; }
    void SetPages(int value) { Store(f_.Pages, value); }
    int NewPages() const { return f_.NewPages; }
    void SetNewPages(int value) { Store(f_.NewPages, value); }
    int ChangedPages() const { return f_.ChangedPages; }
    void SetChangedPages(int value) { Store(f_.ChangedPages, value); }
    int OldLastFile() const { return f_.OldLastFile; }
    void SetOldLastFile(int value) { Store(f_.OldLastFile, value); }
    bool IgnoreQuery() const { return f_.IgnoreQuery; }
    void SetIgnoreQuery(bool value) { Store(f_.IgnoreQuery, value); }
    bool StoreCookies() const { return f_.StoreCookies; }
    void SetStoreCookies(bool value) { Store(f_.StoreCookies, value); }
    bool RewriteHttps() const { return f_.RewriteHttps; }
    void SetRewriteHttps(bool value) { Store(f_.RewriteHttps, value); }
    const std::string& IconFile() const { return f_.IconFile; }
    void SetIconFile(std::string value) { Store(f_.IconFile, std::move(value)); }
    TSiteType SiteType() const { return f_.SiteType; }
    void SetSiteType(TSiteType value) { Store(f_.SiteType, value); }
    // Refuse the addresses of runaway patterns, such as a calendar's endless
    // next months (engine/AddressTraps). Stored as "detecttraps" only when off.
    bool DetectTraps() const { return f_.DetectTraps; }
    void SetDetectTraps(bool value) { Store(f_.DetectTraps, value); }
    // The folder held other files before the site was downloaded into it: a
    // download never writes over a file that is not the site's, the site's
    // file takes a numbered name instead (TFileList::SetForeignNames).
    // Stored as "sharedfolder" only when on.
    bool SharedFolder() const { return f_.SharedFolder; }
    void SetSharedFolder(bool value) { Store(f_.SharedFolder, value); }
    // Fetch nothing that the servers' "robots.txt" files refuse, and keep
    // their crawl delays (engine/RobotsGate). Stored as "obeyrobots" only
    // when off.
    bool ObeyRobots() const { return f_.ObeyRobots; }
    void SetObeyRobots(bool value) { Store(f_.ObeyRobots, value); }
    // The User-Agent sent for this site; empty: the program's. Stored as
    // "useragent" only when set.
    const std::string& UserAgent() const { return f_.UserAgent; }
    void SetUserAgent(std::string value) { Store(f_.UserAgent, std::move(value)); }
    // A PEM file of the certificate authorities trusted for this site's
    // HTTPS servers in place of the system's; empty: the system's. Stored as
    // "cacertificate" only when set.
    const std::string& CACertificate() const { return f_.CACertificate; }
    void SetCACertificate(std::string value) { Store(f_.CACertificate, std::move(value)); }
    // The HTTPS servers' certificates and host names are not checked for
    // this site. Stored as "insecure" only when on.
    bool Insecure() const { return f_.Insecure; }
    void SetInsecure(bool value) { Store(f_.Insecure, value); }

    // Folder + "Quillon/": where the site's own data files live. Empty while
    // the site has no folder.
    std::string DataFolder() const;

    // The Url of the first start address, or empty. Setting it creates the
    // first address when there is none.
    std::string FirstStartAddress() const;
    void SetFirstStartAddress(std::string url);

    // Whether a file of this MIME type is wanted by FileTypes.
    bool WantsMimeType(std::string_view mimeType) const;

    // The update group named by ScheduleRefNo; nullptr when there is none.
    TSchedule* UpdateGroup() const;
    // The repeating settings in force: the update group's when the site has
    // one (its DateWhen is 0 when it is manual), else the site's own, with a
    // day of the month 0 read as 1.
    TRepeatSchedule EffectiveRepeat() const;
    // The same in the form of the site's own fields. A group's repeat switch
    // shows as the sign of UpdEveryTime (negative: off), as for the site.
    int EffectiveUpdWhen() const { return EffectiveRepeat().When; }
    TDaySet EffectiveUpdDays() const { return EffectiveRepeat().Days; }
    int EffectiveUpdDate() const { return EffectiveRepeat().Date; }
    int EffectiveUpdTime() const { return EffectiveRepeat().AtTime; }
    int EffectiveUpdEveryTime() const;
    int EffectiveUpdEveryStart() const { return EffectiveRepeat().EveryStart; }
    int EffectiveUpdEveryFinish() const { return EffectiveRepeat().EveryFinish; }

    // NextDownloadTime from the one-off and effective repeating schedules,
    // LastAttempt and the clock's "now".
    void RecomputeNextDownloadTime();

    // Applies the attributes of a site entry's "site" tag, in order: SchWhen
    // becomes 1, NextDownloadTime 0, FileTypes and Actions empty, DetectTraps
    // and ObeyRobots on, SharedFolder and Insecure off, UserAgent and
    // CACertificate empty first; fields the tag does not
    // mention keep their values. Raises Exception "Site:
    // Unknown attribute: <name>" (unless ignoreUnknown, set while a whole
    // sites file is read), "Unknown WebAction type: <type>", and
    // EConvertError for a bad password or statistics counter; attributes
    // before the failing one stay applied.
    void ApplyAttributes(const TTag& tag, bool ignoreUnknown = false);
    // The same for a text holding a site entry: the "site" tag's attributes,
    // then its "FilterItem" tags up to "</site>" added to the filter list,
    // whose expression is compiled at "</site>" (an expression error is
    // ignored there, as when a sites file is read).
    void ApplyAttributesFromText(std::string_view text, bool ignoreUnknown = false);

    // The user name and password of an address become the site's HTTP
    // credentials (login and HTTP login on), unless the site has a user name
    // of its own.
    void UseAddressCredentials(const TUserInfo& info);
    // Takes the user info out of every start address, the login page and the
    // remote root, so that no stored, logged or reported address carries a
    // password; the first found goes to UseAddressCredentials. Reading an
    // entry does this too.
    void TakeAddressCredentials();

    // Appends the SiteEntry: the "site" tag on one line, the filter items,
    // then "</site>", each line ending "\r\n". The closing line is written
    // also when writing the filter items fails; the failure then propagates.
    void WriteEntry(std::string& out) const;

    // Writes the SiteCopy, the entry alone in "Quillon.dat" of the data
    // folder (created when missing), readable by its owner only, through
    // "Quillon.dat.tmp"; then clears FolderCopyDirty. Raises Exception when
    // the site has no folder and EOSError when the file cannot be written.
    void WriteSiteCopy();

private:
    // The stored fields with their new-site values.
    struct TStoredFields {
        std::string Name;
        std::string Folder;
        std::string RemoteRoot;
        std::string MultiPagesFile;
        std::string UserName;
        std::string Password;
        bool Login = false;
        bool AuthPrompt = false;
        bool HttpLogin = false;
        bool UseLoginUrl = false;
        std::string LoginUrl;
        SiteAction Action = saStrip;
        SiteAction LastAction = saNone;
        TFileTypeSet FileTypes = kAllFileTypes;
        int MaxFileSize = -100;
        int MinFileSize = -1;
        int MaxParseSize = kDefaultMaxParseSize;
        bool PrimaryOnlySubs = true;
        bool GraphicServers = true;
        int PrimaryDepth = -1;
        int ServerDepth = -1;
        int OtherDepth = -1;
        std::string RootFile;
        TSiteActions Actions = SiteActionBit(saStrip);
        TDateTime LastUpdate = 0;
        bool DeleteOnUpdate = false;
        TPausedState PausedState = psNotPaused;
        int NextToParse = 0;
        int ScheduleRefNo = -1;
        int SchWhen = 0;
        int SchDay = 0;
        int SchDate = 1;
        int SchTime = 1380;
        int UpdWhen = 0;
        TDaySet UpdDays = DayBit(dnMonday) | DayBit(dnTuesday) | DayBit(dnWednesday) |
                          DayBit(dnThursday) | DayBit(dnFriday);
        int UpdDate = 1;
        int UpdTime = 420;
        int UpdEveryTime = -120;
        int UpdEveryStart = 540;
        int UpdEveryFinish = 960;
        TDateTime LastAttempt = 0;
        bool AdvancedOptions = false;
        std::string Path;
        bool QuickUpdate = true;
        bool ChangeExtensions = true;
        bool NoReParse = false;
        int Files = -1;
        int NewFiles = 0;
        int ChangedFiles = 0;
        int Pages = -1;
        int NewPages = 0;
        int ChangedPages = 0;
        int OldLastFile = 0;
        bool IgnoreQuery = false;
        bool StoreCookies = true;
        bool RewriteHttps = false;
        std::string IconFile;
        TSiteType SiteType = stStandard;
        bool DetectTraps = true;
        bool SharedFolder = false;
        bool ObeyRobots = true;
        std::string UserAgent;
        std::string CACertificate;
        bool Insecure = false;
    };

    template <class T>
    void Store(T& field, T value) {
        field = std::move(value);
        Changed();
    }
    template <class T>
    void StoreSchedule(T& field, T value) {
        field = std::move(value);
        RecomputeNextDownloadTime();
        Changed();
    }
    void Changed() {
        if (OnChange) OnChange(*this);
    }

    // One attribute of a site tag (SiteEntry.cpp); current is the web action
    // that the tag's latest "webaction" attribute created.
    void ApplyAttribute(const std::string& name, const std::string& value, TWebAction*& current,
                        bool ignoreUnknown);

    TStoredFields f_;
    TStartURLList startURLs_{this};
    TFilterList filters_;
    TCookieList cookies_;
    TWebActionList webActions_;
    TScheduleList* schedules_ = nullptr;
    TClock clock_;
};

}  // namespace quillon
