/*
 * Walks folders breadth first, turning each one into a sorted list of matching entries that Next
 * hands out one per call. Start parses the masks and fixes the date window once per walk.
 * OpenNextFolder then pops a folder from the queue, reads and sorts its names, queues sub-folders
 * when recursing and keeps the entries that pass MatchesMasks and Passes. Examine gets each
 * entry's status relative to the open folder descriptor, following links for attributes but not
 * for recursion, and settles whether its date passes. The current match lives in folder_, name_
 * and attributes_.
 */
#include "foundation/DirSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" matches any run of bytes, "?" exactly one; letters ignore case.
bool WildcardMatch(std::string_view mask, std::string_view name) {
    // Keeps only the last "*" seen and the name position it was tried at; on a mismatch the star
    // absorbs one more byte and matching resumes after it. Example: "*.txt" against "a.b.txt"
    // tries the "." at positions 1 and 3 and succeeds with the star covering "a.b".
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || FoldCase(mask[m]) == FoldCase(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

std::vector<std::string> ParseMasks(std::string_view masks) {
    std::vector<std::string> result;
    std::size_t pos = 0;
    // Uses <= so the piece after the last ";" is read, even an empty one; empty pieces are dropped
    // below.
    while (pos <= masks.size()) {
        std::size_t end = masks.find(';', pos);
        if (end == std::string_view::npos) end = masks.size();
        std::string_view mask = masks.substr(pos, end - pos);
        // Trims spaces and control bytes on both sides.
        while (!mask.empty() && static_cast<unsigned char>(mask.front()) < 33)
            mask.remove_prefix(1);
        while (!mask.empty() && static_cast<unsigned char>(mask.back()) < 33) mask.remove_suffix(1);
        if (!mask.empty()) {
            std::string full(mask);
            // "*" becomes "*.*" and "readme" becomes "readme.*".
            if (full.find('.') == std::string::npos) full += ".*";
            result.push_back(std::move(full));
        }
        pos = end + 1;
    }
    // An empty or blank-only list matches everything.
    if (result.empty()) result.emplace_back("*.*");
    return result;
}

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string CurrentFolder() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // Falls back to "./" when the working folder cannot be read.
    return error ? std::string("./") : WithSeparator(current.string());
}

TFileAttributes AttributesOf(const struct statx& info, bool hiddenName) {
    TFileAttributes attributes = 0;
    // For a link, info is the target's status as Examine passes it. A dangling link keeps its own
    // link mode, so it gets none of the type bits.
    if ((info.stx_mode & S_IWUSR) == 0) attributes |= faReadOnly;
    if (hiddenName) attributes |= faHidden;
    if (S_ISDIR(info.stx_mode))
        attributes |= faDirectory;
    else if (S_ISREG(info.stx_mode))
        attributes |= faArchive;
    else if (!S_ISLNK(info.stx_mode))
        attributes |= faSysFile;
    return attributes;
}

// The chosen time of the entry; false when it is outside the dates the
// program can represent.
bool TimeOf(const struct statx& info, TDateField field, TDateTime& result) {
    // Creation uses the birth time only when statx reports it, otherwise the status change time.
    statx_timestamp stamp = info.stx_mtime;
    if (field == dtLastAccess)
        stamp = info.stx_atime;
    else if (field == dtCreation)
        stamp = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime;
    try {
        result = DateTimeFromTimeT(static_cast<std::time_t>(stamp.tv_sec));
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

}  // namespace

TDirSearchEx::TDirSearchEx(TDirSearchSettings settings) : settings_(std::move(settings)) {}

void TDirSearchEx::Restart(TDirSearchSettings settings) {
    settings_ = std::move(settings);
    started_ = false;
}

void TDirSearchEx::Start() {
    started_ = true;
    masks_ = ParseMasks(settings_.Masks);

    const TDateFilter& dates = settings_.Dates;
    const TDateTime reference = dates.Reference != 0 ? dates.Reference : Now();
    switch (dates.Kind) {
        case dfNone:
            break;
        case dfRange:
            from_ = dates.From;
            to_ = dates.To;
            break;
        // Example: reference 10 June 15:00 with Count 3 gives 7 June 15:00 to 10 June 15:00. With
        // DateOnly both ends and each file's time are cut to midnight, so a file written 10 June
        // 23:00 still passes.
        case dfLastDays:
            from_ = reference - dates.Count;
            to_ = reference;
            break;
        case dfLastMonths:
            from_ = IncMonth(reference, -dates.Count);
            to_ = reference;
            break;
    }
    if (dates.DateOnly) {
        from_ = DateOf(from_);
        to_ = DateOf(to_);
    }

    pendingFolders_.clear();
    // The trailing "/" lets folder_ + name form a path directly.
    pendingFolders_.push_back(settings_.StartFolder.empty() ? CurrentFolder()
                                                            : WithSeparator(settings_.StartFolder));
    entries_.clear();
    nextEntry_ = 0;
    folder_.clear();
    name_.clear();
    attributes_ = 0;
}

bool TDirSearchEx::Next() {
    if (!started_) Start();
    // Loops because a folder may yield no entries or be unreadable; only an empty queue ends the
    // walk.
    while (nextEntry_ >= entries_.size()) {
        if (!OpenNextFolder()) {
            name_.clear();
            attributes_ = 0;
            return false;
        }
    }
    const Entry& entry = entries_[nextEntry_++];
    name_ = entry.name;
    attributes_ = entry.attributes;
    return true;
}

bool TDirSearchEx::OpenNextFolder() {
    entries_.clear();
    nextEntry_ = 0;
    if (pendingFolders_.empty()) return false;
    folder_ = std::move(pendingFolders_.front());
    pendingFolders_.pop_front();

    const int folderFd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // An unreadable folder returns true with no entries, so the walk goes on.
    if (folderFd < 0) return true;
    DIR* stream = fdopendir(folderFd);  // owns folderFd from here on
    if (stream == nullptr) {
        close(folderFd);
        return true;
    }
    // Reads all names before examining any, so they can be sorted in byte order.
    std::vector<std::string> names;
    while (const dirent* item = readdir(stream)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());

    if (settings_.ReturnDots) {
        // The dots come first and pass only the mask test. They lose faHidden, which their leading
        // "." would otherwise give them.
        for (const char* dots : {".", ".."}) {
            if (!MatchesMasks(dots)) continue;
            if (std::optional<Entry> entry = Examine(folderFd, dots)) {
                entry->attributes &= ~faHidden;
                entries_.push_back(std::move(*entry));
            }
        }
    }
    for (const std::string& name : names) {
        std::optional<Entry> entry = Examine(folderFd, name);
        if (!entry) continue;  // gone since the folder was read
        // Queues sub-folders before the masks and filters are tried, so recursion also enters
        // folders whose own names do not match.
        if (settings_.Recurse && entry->enter) pendingFolders_.push_back(folder_ + name + "/");
        if (MatchesMasks(name) && Passes(*entry)) entries_.push_back(std::move(*entry));
    }
    // Closed only now because Examine looks names up relative to folderFd, which closedir also
    // closes.
    closedir(stream);
    return true;
}

std::optional<TDirSearchEx::Entry> TDirSearchEx::Examine(int folderFd,
                                                         const std::string& name) const {
    const unsigned int wanted = STATX_BASIC_STATS | STATX_BTIME;
    struct statx own {};
    // AT_SYMLINK_NOFOLLOW gives the entry itself. enter is taken from this status, so a link to a
    // folder is never queued.
    if (statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, wanted, &own) != 0) return std::nullopt;
    Entry entry;
    entry.name = name;
    entry.enter = S_ISDIR(own.stx_mode);
    // A link shows its target; a dangling link keeps its own status.
    struct statx target {};
    const struct statx& info =
        S_ISLNK(own.stx_mode) && statx(folderFd, name.c_str(), 0, wanted, &target) == 0 ? target
                                                                                        : own;
    entry.attributes = AttributesOf(info, !name.empty() && name.front() == '.');

    const TDateFilter& dates = settings_.Dates;
    if (dates.Kind != dfNone) {
        TDateTime time = 0;
        entry.datesPass = TimeOf(info, dates.Field, time);
        if (entry.datesPass) {
            if (dates.DateOnly) time = DateOf(time);
            // Both ends of the window are included.
            entry.datesPass = time >= from_ && time <= to_;
        }
    }
    return entry;
}

bool TDirSearchEx::MatchesMasks(const std::string& name) const {
    for (const std::string& mask : masks_) {
        if (WildcardMatch(mask, name)) return true;
        // Example: "README" fails "*.*" because it has no ".", but it matches that mask with ".*"
        // removed, which is "*".
        const bool endsAnyExtension =
            mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0;
        if (endsAnyExtension && name.find('.') == std::string::npos &&
            WildcardMatch(std::string_view(mask).substr(0, mask.size() - 2), name))
            return true;
    }
    return false;
}

bool TDirSearchEx::Passes(const Entry& entry) const {
    const TFileAttributes attributes = entry.attributes;
    // Every bit of MustHaveAll must be set; 0 asks for nothing.
    if ((attributes & settings_.MustHaveAll) != settings_.MustHaveAll) return false;
    const TFileAttributes oneOf = settings_.MustHaveOneOf;
    // Example with the default faReadOnly | faArchive: a writable folder (faDirectory only) is
    // rejected. A writable, unhidden dangling link has no ordinary bits, so it passes this test.
    if (oneOf != 0 && (attributes & oneOf) == 0 && (attributes & faOrdinary) != 0) return false;
    return entry.datesPass;
}

}  // namespace quillon
