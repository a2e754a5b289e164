#pragma once

// The sites whose download was started and not yet brought to an end, kept
// across runs in "active.dat". A listed site that exists and is not Busy is a
// paused site; the program's pages list them through app:// commands.

#include <string>
#include <vector>

namespace quillon {

class TCommand;
class TCommandManager;
class TSite;
class TSiteList;

// Site numbers in the order they were added, each at most once. Every change
// is saved at once: one decimal number per line, CR LF line ends, written to
// "<file>.tmp" and renamed over the file; an empty list removes the file.
// What happens to the file is written to the event log, never raised.
//
// The template commands (havepausedsites, pausedsitecount, firstpaused,
// nextpaused, morepaused, currentpausedname, currentpausedid, removepaused,
// listcommands) are registered with the dispatcher for the list's lifetime;
// boolean answers are "T" and "F".
//
// Main thread only. The site list and the dispatcher must outlive the list.
class TActiveList {
public:
    // Reads the file when it exists and registers the template commands.
    TActiveList(TSiteList& sites, TCommandManager& commands, std::string fileName);
    ~TActiveList();
    TActiveList(const TActiveList&) = delete;
    TActiveList& operator=(const TActiveList&) = delete;

    // Appends the site's number unless it is listed already.
    void AddSite(const TSite& site);
    // Deletes the number and saves the list (also when the number was not
    // listed, so the file always matches the list); true when it was listed.
    bool Remove(int id);
    void RemoveSite(const TSite& site);

    // The listed numbers, also those that no longer name a site.
    const std::vector<int>& Ids() const { return ids_; }

    // Indexes into the list of paused sites, in list order; -1 when there is
    // none (after i: none after it).
    int FirstPausedIndex() const;
    int NextPausedIndex(int index) const;
    int PausedCount() const;

private:
    int Count() const { return static_cast<int>(ids_.size()); }
    bool IsPaused(int index) const;
    TSite* SiteAt(int index) const;  // nullptr outside the list or for a deleted site
    void MoveIterator(int index);
    void Load();
    void Save();
    void HandleCommand(TCommand& command, std::string& result, bool& handled);
    void DescribeCommands();

    TSiteList& sites_;
    TCommandManager& commands_;
    std::string fileName_;
    std::vector<int> ids_;
    // The list index the template commands stand on; ids_.size() once they
    // ran past the last paused site.
    int iterator_ = 0;
    int registration_;
};

}  // namespace quillon
