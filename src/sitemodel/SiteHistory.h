#pragma once

// The sites that finished a download most recently, newest first, kept in
// "history.dat" so that the user can step from one fresh copy to the next.

#include <string>
#include <vector>

#include "foundation/DateTime.h"

namespace quillon {

class TSchedule;
class TSite;
class TSiteList;

struct TSiteHistoryItem {
    int SiteId = -1;
    int ScheduleRefNo = -1;  // the update group in force, -1 for none
    TDateTime When = 0;
};

// An entry names its site by number and is resolved through the site list
// each time it is asked for, so the entries of a deleted site answer none
// (and are dropped when the file is written). A site has one entry at most.
//
// "history.dat" holds one line per entry: the site's Folder, ";", the group's
// reference number, ";", the date-time as decimal days since 30 December
// 1899. An older form holds only a site number per line; it is still read.
//
// The history never raises for its file: what cannot be read or written is
// left out. Main thread only; the site list must outlive the history.
class TSiteHistory {
public:
    // Reads the file when it exists. A negative maximum counts as 0.
    TSiteHistory(std::string fileName, int maximum, TSiteList& sites);
    // Writes the file.
    ~TSiteHistory();
    TSiteHistory(const TSiteHistory&) = delete;
    TSiteHistory& operator=(const TSiteHistory&) = delete;

    // Puts the site in front (dropping its earlier entry) and trims the list
    // to the maximum from the end.
    void Add(const TSite& site, const TSchedule* group, TDateTime when);
    void Remove(const TSite& site);

    int Count() const { return static_cast<int>(items_.size()); }
    // The site of the entry at index; nullptr when the site is gone or the
    // index is outside 0..Count()-1.
    TSite* Item(int index) const;
    // The entry itself; raises Exception outside 0..Count()-1.
    const TSiteHistoryItem& Entry(int index) const;

    // Stepping through the entries whose site still exists. Entries of a
    // deleted site (the file can name sites the site list no longer has) are
    // passed over: stopping at one would end the previous and next buttons at
    // a gap although sites lie beyond it. First and Last give nullptr when there
    // is none. Next of nullptr (or of a site without entry) is First, and of
    // the last site nullptr; Previous of nullptr (or of a site without entry)
    // is Last, and of the first site nullptr.
    TSite* First() const;
    TSite* Last() const;
    TSite* Next(const TSite* site) const;
    TSite* Previous(const TSite* site) const;

    // Writes the file now (also done at destruction). The previous file is
    // replaced only once the new one is complete; a failure leaves it.
    void Save() const noexcept;

private:
    void Load();
    void ReadLine(std::string_view line);
    void Append(const TSiteHistoryItem& item);
    int IndexOf(int siteId) const;
    // The site of the first entry from index on, going by step, that still
    // has one.
    TSite* SiteFrom(int index, int step) const;

    std::string fileName_;
    int maximum_;
    TSiteList& sites_;
    std::vector<TSiteHistoryItem> items_;  // newest first
};

}  // namespace quillon
