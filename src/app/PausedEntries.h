#pragma once

// The paused sites as the paused-sites window lists them, and what its
// buttons do with them. The owner (the main window) decides what resuming,
// parsing and removing a site means through the three callbacks.

#include <functional>
#include <string>
#include <vector>

#include "sitemodel/Site.h"

namespace quillon {

class TActiveList;
class TSiteList;

// "Paused", "Parsed", "Not parsed" or "Paused while parsing".
std::string PausedStateText(TPausedState state);

struct TPausedRow {
    int Id = -1;
    std::string Name;
    std::string State;
    bool operator==(const TPausedRow&) const = default;
};

struct TPausedCallbacks {
    std::function<void(int id)> Remove;  // removes the entry from the paused list
    std::function<void(int id)> Resume;
    std::function<void(int id)> Parse;
};

class TPausedEntries {
public:
    // Both lists are borrowed and must outlive this object.
    TPausedEntries(TActiveList& paused, TSiteList& sites) : paused_(paused), sites_(sites) {}

    TPausedCallbacks Callbacks;

    // One row per paused site, in the paused list's order; entries whose site
    // no longer exists, or is running, are left out.
    std::vector<TPausedRow> Rows() const;

    // Deletes the entry from the paused list.
    void Remove(int id);
    // Hand the site to the Parse or Resume callback, then delete its entry.
    void Parse(int id);
    void Resume(int id);
    // Each hands every row, first to last, to the Remove callback, or to the
    // Parse or Resume callback deleting the entry after each.
    void RemoveAll();
    void ParseAll();
    void ResumeAll();

private:
    void Hand(const std::function<void(int)>& callback, int id);

    TActiveList& paused_;
    TSiteList& sites_;
};

}  // namespace quillon
