/*
 * Holds the list of download entries: records in a vector guarded by lock_, two hash indexes (an
 * address-and-post-data key, and the full local name) and a set of folders that hold entries.
 * Handles (TTextFileData) name a record by index and take the list's lock on each field read or
 * write. Their deleter marks them released and counts them down. Free functions at the end work on
 * any TFileList: they add and find entries, follow redirect chains and pick the start and root
 * pages. A new entry goes into the indexes only once IndexEntry is called after its address, post
 * data and local name are set.
 */
#include "sitemodel/FileLists.h"

#include <QObject>
#include <algorithm>
#include <deque>
#include <unordered_set>
#include <utility>

#include "foundation/Exceptions.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// A handle may hold this index with no record behind it: reads see the placeholder record and
// writes are dropped.
constexpr int kNoEntry = -2;
constexpr std::size_t kIndexSize = 1000;
// AddressKey settles which parts of an address ignore case; local names are
// the file system's, whose names differ by case.
constexpr bool kCaseSensitive = true;

// Placeholder read through a kNoEntry handle: URL "<Unknown>" and Retries 1, other fields default.
// It is built once, on first use.
const TFileData& NoEntryRecord() {
    static const TFileData record = [] {
        TFileData r;
        r.URL = "<Unknown>";
        r.Retries = 1;
        return r;
    }();
    return record;
}

[[noreturn]] void OutOfBounds(int index) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

// Server paths are case-sensitive ("/A.bin" and "/a.bin" are two files), the
// scheme and host are not; post data compares without case.
std::string AddressKey(std::string_view address, std::string_view postData) {
    const std::size_t mark = address.find("://");
    // Without "://" hostEnd is 0 and only the post data is lowered; with no '/', '?' or '#' after
    // the host, npos is clamped to the size and the whole address is lowered.
    const std::size_t hostEnd =
        mark == std::string_view::npos
            ? 0
            : std::min(address.find_first_of("/?#", mark + 3), address.size());
    std::string key;
    key.reserve(address.size() + 1 + postData.size());
    key.append(address).append(1, ':').append(postData);
    const auto lower = [](char& c) { c = LowerChar(c); };
    std::for_each(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(hostEnd), lower);
    std::for_each(key.end() - static_cast<std::ptrdiff_t>(postData.size()), key.end(), lower);
    return key;
}

// Clamping makes a name shorter than the prefix give an empty view instead of throwing
// out_of_range.
std::string_view DropPrefix(std::string_view name, std::size_t length) {
    return name.substr(std::min(length, name.size()));
}

}  // namespace

// ---- TFileDataRelease ----

void TFileDataRelease::operator()(PFileData* handle) const noexcept {
    // The handle is handed back to its list, which marks it released and counts it down, before it
    // is freed; with no list it is only deleted.
    if (list) list->Release(*handle);
    delete handle;
}

// ---- TTextFileData ----

void TTextFileData::CheckLive() const {
    // released_ is set by TDiskFileList::Release; any read or write through the handle afterwards
    // throws.
    if (released_) throw Exception("FileData in uses after it has been freed");
}

// The caller holds list_.lock_. Bounds are checked on every access because Clear can empty
// records_ after the handle was made.
TFileData& TTextFileData::Record() const {
    if (index_ < 0 || static_cast<std::size_t>(index_) >= list_.records_.size())
        OutOfBounds(index_);
    return list_.records_[static_cast<std::size_t>(index_)];
}

// Checks liveness, locks the list and passes the record, or the placeholder for kNoEntry, as
// const; the reader's result is built while the lock is held.
template <class Reader>
auto TTextFileData::Read(Reader read) const {
    CheckLive();
    std::lock_guard guard(list_.lock_);
    return read(index_ == kNoEntry ? NoEntryRecord() : std::as_const(Record()));
}

// Writes through a kNoEntry handle are silently ignored.
template <class Writer>
void TTextFileData::Write(Writer write) {
    CheckLive();
    std::lock_guard guard(list_.lock_);
    if (index_ != kNoEntry) write(Record());
}

// Each setter below writes one TFileData field, named by a member pointer.
void TTextFileData::SetContinueThisGo(bool value) {
    Set(&TFileData::ContinueThisGo, value);
}
void TTextFileData::SetFileDate(TDateTime value) {
    Set(&TFileData::FileDate, value);
}
void TTextFileData::SetFlags(std::uint8_t value) {
    Set(&TFileData::Flags, value);
}
void TTextFileData::SetFilePresent(bool value) {
    Set(&TFileData::FilePresent, value);
}
void TTextFileData::SetFileSize(std::int64_t value) {
    Set(&TFileData::FileSize, value);
}
void TTextFileData::SetFileType(const std::string& value) {
    Set(&TFileData::FileType, value);
}
void TTextFileData::SetLevel(std::int32_t value) {
    Set(&TFileData::Level, value);
}
void TTextFileData::SetNewFile(bool value) {
    Set(&TFileData::NewFile, value);
}
void TTextFileData::SetReasonPhrase(const std::string& value) {
    Set(&TFileData::ReasonPhrase, value);
}
void TTextFileData::SetRedirectsTo(std::int32_t value) {
    Set(&TFileData::RedirectsTo, value);
}
void TTextFileData::SetRedirectsTo2(std::int32_t value) {
    Set(&TFileData::RedirectsTo2, value);
}
void TTextFileData::SetReferer(std::int32_t value) {
    Set(&TFileData::Referer, value);
}
void TTextFileData::SetRetries(std::int32_t value) {
    Set(&TFileData::Retries, value);
}
void TTextFileData::SetServerHops(std::int32_t value) {
    Set(&TFileData::ServerHops, value);
}
void TTextFileData::SetSocketError(std::int32_t value) {
    Set(&TFileData::SocketError, value);
}
void TTextFileData::SetStatus(FileStatus value) {
    Set(&TFileData::Status, value);
}
void TTextFileData::SetStatusCode(std::int32_t value) {
    Set(&TFileData::StatusCode, value);
}
void TTextFileData::SetSubServerLevel(std::int32_t value) {
    Set(&TFileData::SubServerLevel, value);
}
void TTextFileData::SetURL(const std::string& value) {
    Set(&TFileData::URL, value);
}
void TTextFileData::SetPostData(const std::string& value) {
    Set(&TFileData::PostData, value);
}
void TTextFileData::SetDLActionName(const std::string& value) {
    Set(&TFileData::DLActionName, value);
}

// Each getter below reads one TFileData field, named by a member pointer.
bool TTextFileData::GetContinueThisGo() const {
    return Get(&TFileData::ContinueThisGo);
}
TDateTime TTextFileData::GetFileDate() const {
    return Get(&TFileData::FileDate);
}
std::uint8_t TTextFileData::GetFlags() const {
    return Get(&TFileData::Flags);
}
bool TTextFileData::GetFilePresent() const {
    return Get(&TFileData::FilePresent);
}
std::int64_t TTextFileData::GetFileSize() const {
    return Get(&TFileData::FileSize);
}
std::string TTextFileData::GetFileType() const {
    return Get(&TFileData::FileType);
}
std::int32_t TTextFileData::GetLevel() const {
    return Get(&TFileData::Level);
}
bool TTextFileData::GetNewFile() const {
    return Get(&TFileData::NewFile);
}
std::string TTextFileData::GetReasonPhrase() const {
    return Get(&TFileData::ReasonPhrase);
}
std::int32_t TTextFileData::GetRedirectsTo() const {
    return Get(&TFileData::RedirectsTo);
}
std::int32_t TTextFileData::GetRedirectsTo2() const {
    return Get(&TFileData::RedirectsTo2);
}
std::int32_t TTextFileData::GetReferer() const {
    return Get(&TFileData::Referer);
}
std::int32_t TTextFileData::GetRetries() const {
    return Get(&TFileData::Retries);
}
std::int32_t TTextFileData::GetServerHops() const {
    return Get(&TFileData::ServerHops);
}
std::int32_t TTextFileData::GetSocketError() const {
    return Get(&TFileData::SocketError);
}
FileStatus TTextFileData::GetStatus() const {
    return Get(&TFileData::Status);
}
std::int32_t TTextFileData::GetStatusCode() const {
    return Get(&TFileData::StatusCode);
}
std::int32_t TTextFileData::GetSubServerLevel() const {
    return Get(&TFileData::SubServerLevel);
}
std::string TTextFileData::GetURL() const {
    return Get(&TFileData::URL);
}
std::string TTextFileData::GetPostData() const {
    return Get(&TFileData::PostData);
}
std::string TTextFileData::GetDLActionName() const {
    return Get(&TFileData::DLActionName);
}

// Returns the full path, made from the stored form by FullName under the list's lock.
std::string TTextFileData::GetLocalName() const {
    return Read([this](const TFileData& r) { return list_.FullName(r.LocalName); });
}

// Takes a full path and stores it in the form FullName turns back into that path; the
// StoredLocalName pair below skips this conversion.
void TTextFileData::SetLocalName(const std::string& fullName) {
    Write([this, &fullName](TFileData& r) { r.LocalName = list_.StoredName(fullName); });
}

std::string TTextFileData::GetStoredLocalName() const {
    return Read([](const TFileData& r) { return r.LocalName; });
}

void TTextFileData::SetStoredLocalName(const std::string& value) {
    Write([&value](TFileData& r) { r.LocalName = value; });
}

// ---- TDiskFileList ----

TDiskFileList::TDiskFileList(std::string previousFolder, std::string folder)
    : TFileList(std::move(previousFolder), std::move(folder)),
      byAddress_(std::make_unique<ThtHashTableLinear>(kIndexSize, kCaseSensitive)),
      byLocalName_(std::make_unique<ThtHashTableLinear>(kIndexSize, kCaseSensitive)),
      context_(std::make_unique<QObject>()) {}

// The reader thread holds a reference to this list, so it is stopped and joined before any member
// is destroyed.
TDiskFileList::~TDiskFileList() {
    StopReader();
}

int TDiskFileList::Count() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(records_.size());
}

bool TDiskFileList::AbsolutePaths() const {
    std::lock_guard guard(lock_);
    return absolutePaths_;
}

// Names are relative to the folder. Names read from an older list that held
// absolute ones stay as read: with a previous folder they carry that folder,
// which the current one replaces, else they are full names already. Setting a
// name stores it in the same form, so that reading gives it back.
std::string TDiskFileList::FullName(const std::string& stored) const {
    // Relative: Folder "/new/" with stored "a/b.html" gives "/new/a/b.html". Absolute with
    // previous folder "/old/": stored "/old/a.html" loses 5 characters and becomes "/new/a.html".
    if (!absolutePaths_) return Folder() + stored;
    if (PreviousFolder().empty()) return stored;
    std::string full = Folder();
    full.append(DropPrefix(stored, PreviousFolder().size()));
    return full;
}

// Drops as many leading characters as Folder() has, without checking that fullName starts with it.
// For example, "/new/a.html" with Folder "/new/" is stored as "a.html".
std::string TDiskFileList::StoredName(std::string_view fullName) const {
    const std::string_view relative = DropPrefix(fullName, Folder().size());
    if (!absolutePaths_) return std::string(relative);
    if (PreviousFolder().empty()) return std::string(fullName);
    return PreviousFolder() + std::string(relative);
}

// Length of the folder prefix the stored names carry: 0 for relative names, else the previous
// folder's length if there is one, else the current folder's.
std::size_t TDiskFileList::SavedPrefix() const {
    if (!absolutePaths_) return 0;
    return (PreviousFolder().empty() ? Folder() : PreviousFolder()).size();
}

// The caller holds lock_. The first record with a given key keeps it, and later duplicates are not
// indexed under it.
void TDiskFileList::IndexRecord(int index) {
    const TFileData& record = records_[static_cast<std::size_t>(index)];
    const std::string address = AddressKey(record.URL, record.PostData);
    if (!byAddress_->Find(address)) byAddress_->Insert(address, index);
    const std::string name = FullName(record.LocalName);
    if (!byLocalName_->Find(name)) byLocalName_->Insert(name, index);
    // For "/d/a/b.html" this adds "/d/a", then "/d", and stops at the slash at 0. Meeting a folder
    // already present ends the walk, since its parents went in with it.
    for (std::size_t slash = name.rfind('/'); slash != std::string::npos && slash > 0;
         slash = name.rfind('/', slash - 1)) {
        if (!foldersInUse_.insert(name.substr(0, slash)).second) break;  // and those above
    }
}

// The index is read from the handle before locking and is checked against records_ again under the
// lock.
void TDiskFileList::IndexEntry(PFileData& handle) {
    const int index = handle.Index();
    std::lock_guard guard(lock_);
    if (index < 0 || static_cast<std::size_t>(index) >= records_.size()) OutOfBounds(index);
    IndexRecord(index);
}

// Each handle made here is counted; its deleter counts it down through Release.
TFileDataHandle TDiskFileList::MakeHandle(int index) {
    TFileDataHandle handle(new TTextFileData(*this, index), TFileDataRelease{this});
    ++liveHandles_;
    return handle;
}

// kNoEntry skips the bounds check; any other index outside records_ throws here.
TFileDataHandle TDiskFileList::Get(int index) {
    if (index != kNoEntry) {
        std::lock_guard guard(lock_);
        if (index < 0 || static_cast<std::size_t>(index) >= records_.size()) OutOfBounds(index);
    }
    return MakeHandle(index);
}

// Gives -1 when the key is absent; the key is built before the lock is taken.
int TDiskFileList::IndexOf(std::string_view address, std::string_view postData) const {
    const std::string key = AddressKey(address, postData);
    std::lock_guard guard(lock_);
    return byAddress_->Find(key).value_or(-1);
}

// Exact match on the full name, with no trailing-slash or case normalising.
int TDiskFileList::IndexOfLocalName(std::string_view fullName) const {
    std::lock_guard guard(lock_);
    return byLocalName_->Find(fullName).value_or(-1);
}

// Trailing slashes are dropped but one character is kept, so "/d/a/" becomes "/d/a" while "/"
// stays "/".
bool TDiskFileList::IsFolderInUse(std::string_view fullName) const {
    while (fullName.size() > 1 && fullName.back() == '/') fullName.remove_suffix(1);
    std::lock_guard guard(lock_);
    return foldersInUse_.count(std::string(fullName)) != 0;
}

// The reader is stopped first so it cannot append into the emptied list. Swapping with a fresh
// vector releases its capacity, which clear() would keep.
void TDiskFileList::Clear() {
    StopReader();
    std::lock_guard guard(lock_);
    std::vector<TFileData>().swap(records_);
    byAddress_ = std::make_unique<ThtHashTableLinear>(kIndexSize, kCaseSensitive);
    byLocalName_ = std::make_unique<ThtHashTableLinear>(kIndexSize, kCaseSensitive);
    foldersInUse_.clear();
    absolutePaths_ = false;
}

// The index is the size before the append. The record is not indexed yet, so callers set its
// fields and then call IndexEntry, as AddFile does.
TFileDataHandle TDiskFileList::NewEntry() {
    int index = 0;
    {
        std::lock_guard guard(lock_);
        index = static_cast<int>(records_.size());
        records_.emplace_back();
    }
    return MakeHandle(index);
}

// exchange makes a second release of the same handle leave the live count alone.
void TDiskFileList::Release(PFileData& handle) {
    auto& data = dynamic_cast<TTextFileData&>(handle);
    if (&data.List() != this) throw Exception("FileData released to another list");
    if (!data.released_.exchange(true)) --liveHandles_;
}

// ---- operations on any list ----

int AddFile(TFileList& list, const std::string& address, const std::string& postData,
            std::uint8_t flags, const std::string& webActionName, std::int32_t referer,
            std::int32_t subServerLevel, std::int32_t serverHops, std::int32_t level,
            const std::string& localName) {
    // Fields are set before IndexEntry because IndexRecord keys the entry on its URL, post data
    // and local name.
    const TFileDataHandle entry = list.NewEntry();
    entry->SetURL(address);
    entry->SetPostData(postData);
    entry->SetLocalName(localName);
    entry->SetStatus(FileStatus::NewWaiting);
    entry->SetLevel(level);
    entry->SetServerHops(serverHops);
    entry->SetSubServerLevel(subServerLevel);
    entry->SetFileSize(-1);
    entry->SetReferer(referer);
    entry->SetFlags(flags);
    entry->SetDLActionName(webActionName);
    list.IndexEntry(*entry);
    return entry->Index();
}

// Anything from '#' on is cut from the address but not from the post data; an empty handle means
// no match.
TFileDataHandle Find(TFileList& list, std::string_view address, std::string_view postData) {
    const int index = list.IndexOf(address.substr(0, address.find('#')), postData);
    return index < 0 ? TFileDataHandle() : list.Get(index);
}

// ---- redirects and start pages ----

namespace {

// How many redirects are followed from one entry at most.
constexpr int kMaxRedirectDepth = 100;

// Statuses under which an entry counts as having its file now.
bool HasFile(FileStatus status) {
    return status == FileStatus::Success || status == FileStatus::TooOld ||
           status == FileStatus::OldWaiting || status == FileStatus::Downloadingupdate;
}

// A start page is an entry flagged ffStartAddress that was downloaded successfully.
bool IsStartPage(const PFileData& entry) {
    return entry.GetStatus() == FileStatus::Success && (entry.GetFlags() & ffStartAddress);
}

// Redirect targets are read from files, so they may point anywhere: only
// those inside the list count.
bool InList(TFileList& list, int index) {
    // Negative values and indexes at or past Count() are skipped.
    return index >= 0 && index < list.Count();
}

// Also counts entries still waiting or downloading, for a planned lookup.
bool WillHaveFile(FileStatus status) {
    return HasFile(status) || status == FileStatus::NewWaiting || status == FileStatus::Downloading;
}

// Depth first, trying RedirectsTo before RedirectsTo2; seen breaks cycles, and from depth 100 no
// redirect is followed. Example: 3 redirects to 7, which is Success, giving 7. For 3→7→3, 7 skips
// the seen 3 and its own status decides.
int Resolve(TFileList& list, int index, int depth, std::unordered_set<int>& seen, bool planned) {
    seen.insert(index);
    const TFileDataHandle entry = list.Get(index);
    if (depth < kMaxRedirectDepth) {
        for (const int next : {entry->GetRedirectsTo(), entry->GetRedirectsTo2()}) {
            if (!InList(list, next) || seen.contains(next)) continue;
            const int found = Resolve(list, next, depth + 1, seen, planned);
            if (found >= 0) return found;
        }
    }
    const FileStatus status = entry->GetStatus();
    return (planned ? WillHaveFile(status) : HasFile(status)) ? index : -1;
}

}  // namespace

// Only entries with a redirect pay for the seen set and the recursion.
int ResolveRedirectIndex(TFileList& list, int index, bool planned) {
    if (!InList(list, index)) return -1;
    const TFileDataHandle entry = list.Get(index);
    if (entry->GetRedirectsTo() < 0 && entry->GetRedirectsTo2() < 0) {
        // Most entries: no set to build.
        const FileStatus status = entry->GetStatus();
        return (planned ? WillHaveFile(status) : HasFile(status)) ? index : -1;
    }
    std::unordered_set<int> seen;
    return Resolve(list, index, 0, seen, planned);
}

// An empty handle when no entry in the chain qualifies.
TFileDataHandle ResolveRedirect(TFileList& list, const PFileData& handle) {
    const int index = ResolveRedirectIndex(list, handle.Index());
    return index < 0 ? TFileDataHandle() : list.Get(index);
}

// Tells whether index is reachable from entry 0 through redirects. The target is compared before
// the InList check, and entries at distance 100 are not expanded.
bool IsReachedFromFirst(TFileList& list, int index) {
    if (index == 0) return true;
    if (!InList(list, 0)) return false;
    // Breadth first, so that every entry is met at its shortest distance.
    std::unordered_set<int> seen{0};
    std::deque<std::pair<int, int>> queue{{0, 0}};  // entry, distance from entry 0
    while (!queue.empty()) {
        const auto [current, distance] = queue.front();
        queue.pop_front();
        if (distance == kMaxRedirectDepth) continue;
        const TFileDataHandle entry = list.Get(current);
        for (const int next : {entry->GetRedirectsTo(), entry->GetRedirectsTo2()}) {
            if (next == index) return true;
            if (InList(list, next) && seen.insert(next).second)
                queue.emplace_back(next, distance + 1);
        }
    }
    return false;
}

// First tries entries flagged ffStartAddress, then any entry, taking the first whose redirect
// chain ends on a file; it gives an empty string when none does.
std::string RootFile(TFileList& list) {
    const int count = list.Count();
    for (int i = 0; i < count; ++i) {
        if (!(list.Get(i)->GetFlags() & ffStartAddress)) continue;
        if (const int found = ResolveRedirectIndex(list, i); found >= 0)
            return list.Get(found)->GetLocalName();
    }
    for (int i = 0; i < count; ++i) {
        if (const int found = ResolveRedirectIndex(list, i); found >= 0)
            return list.Get(found)->GetLocalName();
    }
    return {};
}

// Waits for a background load first so that entries still being read are not missed. A negative
// index starts the scan at 0.
int NextStartPage(TFileList& list, int index) {
    list.WaitForLoad();
    const int count = list.Count();
    for (int i = std::max(index + 1, 0); i < count; ++i) {
        if (IsStartPage(*list.Get(i))) return i;
    }
    return -1;
}

// -1, or an index past the count, starts at the last entry. For an index below -1 the loop never
// runs, and the result is -1.
int PreviousStartPage(TFileList& list, int index) {
    const int count = list.Count();
    for (int i = (index == -1 || index > count ? count : index) - 1; i >= 0; --i) {
        if (IsStartPage(*list.Get(i))) return i;
    }
    return -1;
}

}  // namespace quillon
