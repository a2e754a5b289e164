/*
 * Keeps a lasting list of started site numbers and answers template commands about the paused
 * ones. The constructor loads the file once, and each AddSite or Remove rewrites it at once
 * through Save. A listed number counts as paused only when it names a site that is not Busy, so
 * the paused-site searches walk ids_ in order and skip the rest. The template commands share one
 * cursor, iterator_: firstpaused and nextpaused move it, and morepaused and the currentpaused
 * commands read it.
 */
#include "engine/ActiveList.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <string_view>

#include "foundation/Commands.h"
#include "foundation/FileUtils.h"
#include "foundation/Logging.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"

namespace quillon {
namespace {

constexpr std::string_view kGroupName = "Iterator for the list of paused sites";
constexpr std::string_view kGroupDescription =
    "List of currently paused sites. See Main group commands for commands to edit and resume "
    "paused sites";

// The help rows handed to the dispatcher for listcommands.
constexpr TCommandHelp kTemplateCommands[] = {
    {"HavePausedSites", "Boolean: Returns true if there are paused sites"},
    {"PausedSiteCount", "String: Returns the number of paused sites"},
    {"FirstPaused",
     "Boolean: Moves the iterator to the first paused site. Returns false if there are no paused "
     "sites"},
    {"NextPaused",
     "Boolean: Moves the iterator to the next paused site. Returns false if there are no more "
     "paused sites"},
    {"MorePaused", "Boolean: Returns True if there are more paused sites to iterate through"},
    {"CurrentPausedName", "String: The name of the site currently in the iterator"},
    {"CurrentPausedID", "String: The ID (RefNo) of the site currently in the iterator"},
    {"RemovePaused",
     "NOT RECOMMENDED: Requires a browser refresh. Boolean: Remove the specified paused site site. "
     "Takes one parameter: ID=refno where RefNo is the ID (RefNo) of the site. Returns true if the "
     "site was deleted."},
};

void Log(const std::string& line) {
    TLog::EventLog().Write(line);
}

}  // namespace

TActiveList::TActiveList(TSiteList& sites, TCommandManager& commands, std::string fileName)
    : sites_(sites), commands_(commands), fileName_(std::move(fileName)) {
    // The file is read before the handler is registered, so the first command already sees the
    // stored list.
    Load();
    registration_ =
        commands_.AddHandler([this](TCommandManager&, TCommand& command, std::string& result,
                                    bool& handled) { HandleCommand(command, result, handled); },
                             this);
}

TActiveList::~TActiveList() {
    // Unregisters the lambda that captures this, so the dispatcher stops calling into the
    // destroyed list.
    commands_.RemoveHandler(registration_);
}

void TActiveList::AddSite(const TSite& site) {
    // A duplicate is ignored and the file is not rewritten.
    if (std::find(ids_.begin(), ids_.end(), site.Id) != ids_.end()) return;
    ids_.push_back(site.Id);
    Save();
}

bool TActiveList::Remove(int id) {
    bool removed = false;
    // Walks backwards so that erasing does not shift entries still to be visited. Example: ids
    // {5,7,5} with iterator_ 2, removing 5, erases index 2 (iterator_ becomes 1), then index 0
    // (iterator_ becomes 0). That leaves {7} with the cursor still on 7.
    for (int index = Count() - 1; index >= 0; --index) {
        if (ids_[index] != id) continue;
        ids_.erase(ids_.begin() + index);
        // When the cursor's own entry is removed, the cursor steps back one, so nextpaused
        // continues with the entry that followed. From index 0 it becomes -1, and
        // NextPausedIndex(-1) starts again at 0.
        if (index <= iterator_) --iterator_;
        removed = true;
    }
    Save();
    return removed;
}

void TActiveList::RemoveSite(const TSite& site) {
    Remove(site.Id);
}

TSite* TActiveList::SiteAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    // The bounds check covers -1 and a cursor parked at Count() after a search ran out.
    return sites_.SiteByNumber(ids_[index]);
}

bool TActiveList::IsPaused(int index) const {
    const TSite* site = SiteAt(index);
    // Missing sites and Busy sites are both not paused.
    return site && !site->Busy;
}

int TActiveList::FirstPausedIndex() const {
    return NextPausedIndex(-1);
}

int TActiveList::NextPausedIndex(int index) const {
    // std::max makes any index below -1 start at 0, so NextPausedIndex(-5) searches from the
    // start. An index at or past the end gives -1.
    for (index = std::max(index + 1, 0); index < Count(); ++index) {
        if (IsPaused(index)) return index;
    }
    return -1;
}

int TActiveList::PausedCount() const {
    int count = 0;
    for (int index = 0; index < Count(); ++index) count += IsPaused(index) ? 1 : 0;
    return count;
}

// ---- the file ----

void TActiveList::Load() {
    std::error_code missing;
    // A missing file, or a failed check, leaves the list as it is, which is empty at construction.
    if (!std::filesystem::exists(fileName_, missing)) return;
    // Cleared only after the file is known to exist. A read error then leaves the list empty.
    ids_.clear();
    std::string text;
    try {
        text = ReadWholeFile(fileName_);
    } catch (const std::exception&) {
        Log("Exception reading active list");
        return;
    }
    int lines = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a newline is still read, and a final newline ends the loop without
        // producing an extra empty line.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The CR is removed so that CR LF files, the format Save writes, parse.
        if (line.ends_with('\r')) line.remove_suffix(1);
        int id = 0;
        // A bad line stops the reading; the numbers before it stay in the list, and the line count
        // is not logged.
        if (!ParseWholeNumber(line, id)) {
            Log("Error in active list file format");
            return;
        }
        ++lines;
        // -1 is skipped and repeats are dropped, so the list keeps each number at most once.
        if (id != -1 && std::find(ids_.begin(), ids_.end(), id) == ids_.end()) ids_.push_back(id);
    }
    Log("Active list read. Lines: " + std::to_string(lines));
}

void TActiveList::Save() {
    Log("Write Active list");
    // An empty list deletes the file instead of writing an empty one.
    if (ids_.empty()) {
        Log("Deleting active log");
        if (!DeleteFileIfExists(fileName_)) Log("Error deleting Active list");
        return;
    }
    Log("Active: " + std::to_string(ids_.size()) + " items");
    std::string text;
    for (const int id : ids_) text += std::to_string(id) + "\r\n";
    // Writing to the temporary file and renaming it over the real one means a failed write leaves
    // the old file whole.
    const std::string temporary = fileName_ + ".tmp";
    try {
        WriteFileDurably(temporary, text);
        if (std::rename(temporary.c_str(), fileName_.c_str()) != 0) {
            // errno is saved before DeleteFileIfExists can change it.
            const int code = errno;
            DeleteFileIfExists(temporary);
            throw EOSError(std::strerror(code), code);
        }
    } catch (const std::exception& e) {
        // Failures are only logged. The list in memory keeps the change, so it can differ from the
        // file until a later save succeeds.
        Log(std::string("Error writing active list: ") + e.what());
    }
}

// ---- template commands ----

void TActiveList::MoveIterator(int index) {
    // -1 from a search parks the cursor at Count(), where IsPaused is false and morepaused answers
    // F.
    iterator_ = index >= 0 ? index : Count();
}

void TActiveList::HandleCommand(TCommand& command, std::string& result, bool& handled) {
    // Command names are matched without regard to case.
    const std::string name = LowerCase(command.Name());
    // Set up front and cleared in the final branch, so that commands this list does not know are
    // left to other handlers.
    handled = true;
    if (name == "listcommands") {
        DescribeCommands();
    } else if (name == "havepausedsites") {
        result = BooleanResult(FirstPausedIndex() >= 0);
    } else if (name == "pausedsitecount") {
        result = std::to_string(PausedCount());
    } else if (name == "firstpaused") {
        MoveIterator(FirstPausedIndex());
        // The answer is whether the cursor landed on a paused site.
        result = BooleanResult(IsPaused(iterator_));
    } else if (name == "nextpaused") {
        MoveIterator(NextPausedIndex(iterator_));
        result = BooleanResult(IsPaused(iterator_));
    } else if (name == "morepaused") {
        // This reports only whether the cursor stands on a paused site now; it does not look
        // ahead.
        result = BooleanResult(IsPaused(iterator_));
    } else if (name == "currentpausedname") {
        const TSite* site = SiteAt(iterator_);
        result = site ? site->Name() : std::string();
    } else if (name == "currentpausedid") {
        const TSite* site = SiteAt(iterator_);
        result = site ? std::to_string(site->Id) : std::string();
    } else if (name == "removepaused") {
        const TAttr* id = command.Find("id");
        const std::int64_t value = id ? id->value.AsInteger() : -1;
        // The range check comes before narrowing. Without it, a 64-bit value such as 4294967301
        // would be cast to 5 and remove an unrelated site.
        const bool inRange =
            value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
        // Short-circuiting means Remove, and its Save, runs only for a present, in-range id.
        result = BooleanResult(id && inRange && Remove(static_cast<int>(value)));
    } else {
        handled = false;
    }
}

void TActiveList::DescribeCommands() {
    commands_.DescribeCommands(this, kGroupName, kGroupDescription, kTemplateCommands);
}

}  // namespace quillon
