/*
 * Keeps a bounded, newest-first list of site numbers, each with its update group and time, loaded
 * from its file when constructed and written back by Save and at destruction. Entries hold only
 * numbers, so every lookup goes through the shared site list. Loading appends in file order up to
 * the maximum, while Add puts entries in front and trims from the end. File errors are caught, so
 * a partial read keeps what was read.
 */
#include "sitemodel/SiteHistory.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/StoredValues.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

// Save ends each line with "\r\n"; splitting at '\n' leaves the '\r', which would otherwise end up
// in the last field.
std::string_view WithoutCR(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

TSiteHistory::TSiteHistory(std::string fileName, int maximum, TSiteList& sites)
    : fileName_(std::move(fileName)), maximum_(std::max(maximum, 0)), sites_(sites) {
    Load();
}

TSiteHistory::~TSiteHistory() {
    Save();
}

void TSiteHistory::Add(const TSite& site, const TSchedule* group, TDateTime when) {
    // Trace with maximum 3 and entries [A, B, C]: Add(B) erases B and inserts it in front, giving
    // [B, A, C]. A later Add(D) gives [D, B, A, C], and the resize trims it to [D, B, A].
    const int present = IndexOf(site.Id);
    if (present >= 0) items_.erase(items_.begin() + present);
    items_.insert(items_.begin(),
                  TSiteHistoryItem{
                      .SiteId = site.Id, .ScheduleRefNo = group ? group->RefNo : -1, .When = when});
    // With a maximum of 0 the new entry is dropped at once.
    if (Count() > maximum_) items_.resize(maximum_);
}

void TSiteHistory::Remove(const TSite& site) {
    std::erase_if(items_, [&](const TSiteHistoryItem& item) { return item.SiteId == site.Id; });
}

TSite* TSiteHistory::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return sites_.SiteByNumber(items_[index].SiteId);
}

const TSiteHistoryItem& TSiteHistory::Entry(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return items_[index];
}

TSite* TSiteHistory::First() const {
    return SiteFrom(0, 1);
}

TSite* TSiteHistory::Last() const {
    return SiteFrom(Count() - 1, -1);
}

TSite* TSiteHistory::Next(const TSite* site) const {
    // Example with entries [A, X, B] where X's site was deleted: Next(A) starts SiteFrom at 1,
    // skips X and returns B. Next(B) runs past the end and gives nullptr.
    const int index = site ? IndexOf(site->Id) : -1;
    return index < 0 ? First() : SiteFrom(index + 1, 1);
}

TSite* TSiteHistory::Previous(const TSite* site) const {
    const int index = site ? IndexOf(site->Id) : -1;
    return index < 0 ? Last() : SiteFrom(index - 1, -1);
}

TSite* TSiteHistory::SiteFrom(int index, int step) const {
    // Item also answers nullptr outside the bounds, so the loop condition, not Item, ends the
    // walk.
    for (; index >= 0 && index < Count(); index += step) {
        if (TSite* site = Item(index)) return site;
    }
    return nullptr;
}

int TSiteHistory::IndexOf(int siteId) const {
    const auto found =
        std::find_if(items_.begin(), items_.end(),
                     [&](const TSiteHistoryItem& item) { return item.SiteId == siteId; });
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

// ---- the file ----

void TSiteHistory::Load() {
    try {
        if (FileSizeOf(fileName_) < 0) return;
        const std::string text = ReadWholeFile(fileName_);
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            ReadLine(WithoutCR(rest.substr(0, end)));
            // When no '\n' is left, the remainder was the last line, so the view is emptied to end
            // the loop.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    } catch (const std::exception&) {
        // The entries read so far stay.
    }
}

void TSiteHistory::ReadLine(std::string_view line) {
    if (line.empty()) return;

    // A line starting with a digit is read only as a number. If ParseWholeNumber fails the line is
    // skipped, and a number with no site in the list is dropped.
    if (line.front() >= '0' && line.front() <= '9') {  // the older form: a site number
        int id = -1;
        if (!ParseWholeNumber(line, id)) return;
        if (sites_.SiteByNumber(id)) Append({.SiteId = id, .ScheduleRefNo = -1, .When = -1});
        return;
    }

    // Folder;group;date. The two last ";" separate the fields, so a folder
    // may hold ";" itself.
    TSiteHistoryItem item{.SiteId = -1, .ScheduleRefNo = -1, .When = -1};
    std::string_view folder = line.substr(0, line.find(';'));
    const std::size_t dateStart = line.rfind(';');
    // Trace "a;b;5;44000.5": dateStart is the last ';' and groupStart the one before "5", so the
    // folder is "a;b" and refNo is 5. With a single ';', groupStart stays npos, the folder is cut
    // at that ';', and group and date stay -1.
    const std::size_t groupStart = dateStart != std::string_view::npos && dateStart > 0
                                       ? line.rfind(';', dateStart - 1)
                                       : std::string_view::npos;
    if (groupStart != std::string_view::npos) {
        folder = line.substr(0, groupStart);
        int refNo = -1;
        ParseWholeNumber(line.substr(groupStart + 1, dateStart - groupStart - 1), refNo);
        TScheduleList* groups = sites_.Schedules();
        const TSchedule* group = groups ? groups->ByRefNo(refNo) : nullptr;
        // A reference number with no matching group, or a missing schedule list, is stored as -1.
        item.ScheduleRefNo = group ? group->RefNo : -1;
        // An unreadable date becomes 0, not -1.
        if (!ParseDayCount(line.substr(dateStart + 1), item.When)) item.When = 0;
    }
    const TSite* site = sites_.SiteByFolder(folder);
    if (!site) return;
    item.SiteId = site->Id;
    Append(item);
}

// Adds at the end while reading; a site already listed keeps its newer entry.
void TSiteHistory::Append(const TSiteHistoryItem& item) {
    // The file lists the newest entry first, so the first line naming a site wins. Lines past the
    // maximum are ignored.
    if (Count() >= maximum_ || IndexOf(item.SiteId) >= 0) return;
    items_.push_back(item);
}

void TSiteHistory::Save() const noexcept {
    std::string text;
    for (const TSiteHistoryItem& item : items_) {
        const TSite* site = sites_.SiteByNumber(item.SiteId);
        if (!site) continue;
        // The folder is taken from the site at save time, so a changed Folder is written in its
        // new form.
        text += site->Folder() + ";" + std::to_string(item.ScheduleRefNo) + ";" +
                DayCountText(item.When) + "\r\n";
    }
    try {
        ReplaceFileDurably(fileName_, text);
    } catch (const std::exception&) {
        // The previous file stays.
    }
}

}  // namespace quillon
