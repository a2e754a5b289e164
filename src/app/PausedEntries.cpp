/*
 * Builds the paused-sites window's rows from the paused list and the site list, and routes the
 * window's buttons to the owner's callbacks.
 */
#include "app/PausedEntries.h"

#include "engine/ActiveList.h"
#include "foundation/Exceptions.h"
#include "sitemodel/SiteList.h"

namespace quillon {

std::string PausedStateText(TPausedState state) {
    switch (state) {
        case psDownloadingParse:
            return "Parsed";
        case psDownloadingNoParse:
            return "Not parsed";
        case psParsing:
            return "Paused while parsing";
        case psNotPaused:
            break;
    }
    return "Paused";
}

std::vector<TPausedRow> TPausedEntries::Rows() const {
    std::vector<TPausedRow> rows;
    const auto& ids = paused_.Ids();
    for (int i = paused_.FirstPausedIndex(); i >= 0; i = paused_.NextPausedIndex(i)) {
        const int id = ids[static_cast<std::size_t>(i)];
        // Ids whose site is gone are skipped, so every row's Id names an existing site.
        if (const TSite* site = sites_.SiteByNumber(id))
            rows.push_back({id, site->Name(), PausedStateText(site->PausedState())});
    }
    return rows;
}

void TPausedEntries::Remove(int id) { paused_.Remove(id); }

// The entry is removed only after the callback returns; if the callback throws, the entry stays in
// the paused list.
void TPausedEntries::Hand(const std::function<void(int)>& callback, int id) {
    if (!callback) throw Exception("The paused-sites window has no callback for this action");
    callback(id);
    paused_.Remove(id);
}

void TPausedEntries::Parse(int id) { Hand(Callbacks.Parse, id); }

void TPausedEntries::Resume(int id) { Hand(Callbacks.Resume, id); }

void TPausedEntries::RemoveAll() {
    if (!Callbacks.Remove) throw Exception("The paused-sites window has no callback for this action");
    // Rows() is a copy taken before the loop, so callbacks that change the paused list do not
    // disturb the iteration; entries are removed only through the callback here.
    for (const TPausedRow& row : Rows()) Callbacks.Remove(row.Id);
}

void TPausedEntries::ParseAll() {
    for (const TPausedRow& row : Rows()) Parse(row.Id);
}

void TPausedEntries::ResumeAll() {
    for (const TPausedRow& row : Rows()) Resume(row.Id);
}

}  // namespace quillon
