/*
 * Maps the site's enums to and from their stored words, and implements TSite and its start-address
 * list. Each start address holds its site and calls the site's OnChange after every setter. TSite
 * derives its data folder, cookie file, repeat settings and next download time from its stored
 * fields. It takes its update group's settings when ScheduleRefNo names a group in the attached
 * list. The next download time is computed through the site's clock, which defaults to Now.
 */
#include "sitemodel/Site.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "foundation/BeneathFiles.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// Each table is indexed by its enum's value, and EnumFromWord casts an index back to the enum, so
// the words must follow the enum's order; at() raises std::out_of_range for a value past the end.
constexpr std::array<std::string_view, kSiteActionCount> kSiteActionWords = {
    "Strip", "Update", "ContinueStrip", "None", "ContinueUpdate"};
constexpr std::array<std::string_view, kSiteActionCount> kSiteActionLogNames = {
    "Strip", "Update", "ResumeStrip", "None", "ResumeUpdate"};
constexpr std::array<std::string_view, kFileTypeGroupCount> kFileTypeGroupWords = {
    "Text", "Graphics", "Multimedia", "Others"};
constexpr std::array<std::string_view, kSiteTypeCount> kSiteTypeWords = {"Standard", "MultiPages",
                                                                         "FormFilling"};

// The index of word in words, ignoring case; false when it is none of them.
template <class Enum, std::size_t N>
bool EnumFromWord(const std::array<std::string_view, N>& words, std::string_view word,
                  Enum& value) {
    // The first match wins; on a miss, value is left as it was.
    for (std::size_t i = 0; i < N; ++i) {
        if (SameText(words[i], word)) {
            value = static_cast<Enum>(i);
            return true;
        }
    }
    return false;
}

// |value|, with the one value that has no positive counterpart saturated.
int Magnitude(int value) {
    // Negating INT_MIN would overflow, so it maps to INT_MAX.
    return value == INT_MIN ? INT_MAX : (value < 0 ? -value : value);
}

}  // namespace

std::string_view SiteActionWord(SiteAction action) {
    return kSiteActionWords.at(action);
}
std::string_view SiteActionLogName(SiteAction action) {
    return kSiteActionLogNames.at(action);
}
bool SiteActionFromWord(std::string_view word, SiteAction& action) {
    return EnumFromWord(kSiteActionWords, word, action);
}

std::string_view FileTypeGroupWord(FileTypeGroup group) {
    return kFileTypeGroupWords.at(group);
}
bool FileTypeGroupFromWord(std::string_view word, FileTypeGroup& group) {
    return EnumFromWord(kFileTypeGroupWords, word, group);
}

FileTypeGroup FileTypeGroupOfMimeType(std::string_view mimeType) {
    // The major type is the part before '/', or the whole string when there is none, compared in
    // lower case: "Image/PNG" gives "image" and graphics, and an empty type counts as text.
    const std::string major = LowerCase(mimeType.substr(0, mimeType.find('/')));
    if (major.empty() || major == "text") return fgText;
    if (major == "image") return fgGraphics;
    // application types count as multimedia.
    if (major == "audio" || major == "video" || major == "application") return fgMultimedia;
    return fgOthers;
}

std::string_view SiteTypeWord(TSiteType type) {
    return kSiteTypeWords.at(type);
}
bool SiteTypeFromWord(std::string_view word, TSiteType& type) {
    return EnumFromWord(kSiteTypeWords, word, type);
}

// ---- TStartURL ----

void TStartURL::SetUrl(std::string url) {
    url_ = std::move(url);
    Changed();
}

void TStartURL::SetPostData(std::string postData) {
    postData_ = std::move(postData);
    Changed();
}

void TStartURL::SetIsLoginUrl(bool isLoginUrl) {
    isLoginUrl_ = isLoginUrl;
    Changed();
}

void TStartURL::SetWebActionName(std::string name) {
    webActionName_ = std::move(name);
    Changed();
}

TWebAction* TStartURL::WebAction() const {
    // Without a site or a name there is nothing to look up; the site's web-action list searches by
    // name.
    if (!site_ || webActionName_.empty()) return nullptr;
    return site_->WebActions().Find(webActionName_);
}

void TStartURL::Changed() {
    // A start address without a site, or a site without a handler, changes silently.
    if (site_ && site_->OnChange) site_->OnChange(*site_);
}

// ---- TStartURLList ----

TStartURL& TStartURLList::Item(int index) {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return *items_[static_cast<std::size_t>(index)];
}

const TStartURL& TStartURLList::Item(int index) const {
    // The const overload reuses the non-const one's bounds check.
    return const_cast<TStartURLList*>(this)->Item(index);
}

TStartURL& TStartURLList::Add() {
    // The new address gets the list's site, so its setters notify that site.
    return *items_.emplace_back(std::make_unique<TStartURL>(site_));
}

// ---- TSite ----

TSite::TSite(int id) : Id(id), clock_(&Now) {
    Reset();
}

void TSite::Reset() {
    // Only the stored fields, the advanced filter and the start addresses are reset; the clock and
    // the other members keep their values.
    f_ = TStoredFields{};
    filters_.AdvancedFiltering = false;
    filters_.AdvancedExpression.clear();
    startURLs_.Clear();
}

void TSite::SetClock(TClock clock) {
    // An empty clock falls back to Now, so clock_() is always callable.
    clock_ = clock ? std::move(clock) : TClock(&Now);
}

void TSite::UseAddressCredentials(const TUserInfo& info) {
    // Credentials from an address never replace a user name already set.
    if (!info.Present || !f_.UserName.empty()) return;
    SetUserName(info.User);
    SetPassword(info.Password);
    SetLogin(true);
    SetHttpLogin(true);
}

void TSite::TakeAddressCredentials() {
    TUserInfo found;
    // Strips the user info from one address and stores the cleaned form only when some was
    // present; only the first credentials found are kept.
    const auto take = [&found](const std::string& address, auto&& store) {
        std::string clean = address;
        TUserInfo info = TakeUserInfo(clean);
        if (!info.Present) return;
        store(std::move(clean));
        if (!found.Present) found = std::move(info);
    };
    // Order decides which credentials win: start addresses first, then the login address, then the
    // remote root; every address is cleaned even after a match.
    for (int i = 0; i < startURLs_.Count(); ++i) {
        TStartURL& start = startURLs_.Item(i);
        take(start.Url(), [&start](std::string clean) { start.SetUrl(std::move(clean)); });
    }
    take(f_.LoginUrl, [this](std::string clean) { SetLoginUrl(std::move(clean)); });
    take(f_.RemoteRoot, [this](std::string clean) { SetRemoteRoot(std::move(clean)); });
    UseAddressCredentials(found);
}

void TSite::SetFolder(std::string value) {
    f_.Folder = std::move(value);
    const std::string dataFolder = DataFolder();
    // The cookie file lives in the data folder and follows each folder change; an empty folder
    // leaves it with no file name.
    cookies_.SetFileName(dataFolder.empty() ? std::string() : dataFolder + "Cookies.dat");
    Changed();
}

void TSite::SetLastAttempt(TDateTime value) {
    f_.LastAttempt = value;
    // Repeating schedules skip times not after the last attempt, so the due time changes with it.
    RecomputeNextDownloadTime();
}

std::string TSite::DataFolder() const {
    if (f_.Folder.empty()) return {};
    std::string folder = f_.Folder;
    // Example: folder "/sites/a" gives "/sites/a/Quillon/"; a folder already ending in '/' gains
    // no second one.
    if (folder.back() != '/') folder.push_back('/');
    folder.append(kSiteDataSubfolder);
    return folder;
}

std::string TSite::FirstStartAddress() const {
    return startURLs_.Count() > 0 ? startURLs_.Item(0).Url() : std::string();
}

void TSite::SetFirstStartAddress(std::string url) {
    // An empty list gets a new first address; otherwise the existing first address is overwritten.
    TStartURL& first = startURLs_.Count() > 0 ? startURLs_.Item(0) : startURLs_.Add();
    first.SetUrl(std::move(url));
}

bool TSite::WantsMimeType(std::string_view mimeType) const {
    // The MIME type's group selects one bit of the FileTypes mask.
    return (f_.FileTypes & FileTypeBit(FileTypeGroupOfMimeType(mimeType))) != 0;
}

TSchedule* TSite::UpdateGroup() const {
    // A missing schedule list or an unknown ScheduleRefNo gives no group, and the site's own
    // settings apply.
    return schedules_ ? schedules_->ByRefNo(f_.ScheduleRefNo) : nullptr;
}

TRepeatSchedule TSite::EffectiveRepeat() const {
    TRepeatSchedule repeat;
    if (const TSchedule* group = UpdateGroup()) {
        repeat = group->Effective();
    } else {
        repeat.When = f_.UpdWhen;
        repeat.Days = f_.UpdDays;
        repeat.Date = f_.UpdDate;
        // The site's own UpdEveryTime carries repeat-on in its sign: zero or positive repeats,
        // negative does not.
        repeat.RepeatOn = f_.UpdEveryTime >= 0;
        repeat.EveryTime = f_.UpdEveryTime;
        repeat.AtTime = f_.UpdTime;
        repeat.EveryStart = f_.UpdEveryStart;
        repeat.EveryFinish = f_.UpdEveryFinish;
    }
    // Date 0 is read as day 1.
    if (repeat.Date == 0) repeat.Date = 1;
    return repeat;
}

int TSite::EffectiveUpdEveryTime() const {
    const TSchedule* group = UpdateGroup();
    if (!group) return f_.UpdEveryTime;
    const TRepeatSchedule repeat = group->Effective();
    // The group's interval is put in the site's signed form: EveryTime -30 gives 30 when the group
    // repeats and -30 when it does not.
    const int magnitude = Magnitude(repeat.EveryTime);
    return repeat.RepeatOn ? magnitude : -magnitude;
}

void TSite::RecomputeNextDownloadTime() {
    const TOneOffSchedule oneOff{
        .SchWhen = f_.SchWhen, .SchDay = f_.SchDay, .SchDate = f_.SchDate, .SchTime = f_.SchTime};
    // The one-off fields come from the site, the repeating ones from EffectiveRepeat, and now from
    // the clock set by SetClock.
    NextDownloadTime =
        quillon::NextDownloadTime(clock_(), oneOff, EffectiveRepeat(), f_.LastAttempt);
}

void TSite::WriteSiteCopy() {
    const std::string folder = DataFolder();
    // Without a folder there is nowhere to write, so this raises with the site's name.
    if (folder.empty()) throw Exception("Site has no folder: " + f_.Name);
    const TBeneathFolder beneath(Folder());
    beneath.MakeFolders(folder);
    std::string entry;
    WriteEntry(entry);
    // Mode 0600 gives only the owner read and write permission on the stored copy.
    beneath.ReplaceDurably(folder + "Quillon.dat", entry, 0600);
    // Reached only when no step above raised, so a failed write leaves the copy marked dirty.
    FolderCopyDirty = false;
}

}  // namespace quillon
