#pragma once

// Update groups (repeating schedules shared by several sites), their list as
// stored in "NewData.dat", and the computation of when a site is next due.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"

namespace quillon {

class TDataStreamer;
class TTag;

// A site's one-off download. SchWhen: 0 now, 1 none (only when the user
// starts it), 2 on SchDay (0 today, 1 tomorrow, 2..8 Monday..Sunday),
// 3 on day SchDate of the month. SchTime is minutes after midnight.
struct TOneOffSchedule {
    int SchWhen = 1;
    int SchDay = 0;
    int SchDate = 1;
    int SchTime = 1380;
};

// The repeating settings in effect for a site, its own or its group's.
// When: 0 never, 2 weekly on Days, 3 monthly on Date, 4 every Date days
// (counted from the day of the last start). Days holds bit n for
// day number n (2 Monday .. 8 Sunday). Times are minutes after midnight and
// intervals minutes; both are used by their magnitude. EveryFinish 1440 is
// the end of the day.
struct TRepeatSchedule {
    int When = 0;
    std::uint16_t Days = 0;
    int Date = 1;
    bool RepeatOn = false;
    int EveryTime = 0;
    int AtTime = 0;
    int EveryStart = 0;
    int EveryFinish = 0;
};

// Day number (2 Monday .. 8 Sunday) of a date.
int ScheduleDayNumber(TDateTime date);

// When the site is next due, 0 for never. The one-off schedule comes first;
// without a one-off time the repeating settings decide, skipping times that
// are not after lastAttempt. A time in the past means due at once. Settings
// that give no valid date or time of day give 0; never raises.
TDateTime NextDownloadTime(TDateTime now, const TOneOffSchedule& oneOff,
                           const TRepeatSchedule& effective, TDateTime lastAttempt);

// An update group.
class TSchedule {
public:
    int RefNo = 0;  // unique within the list; sites refer to the group by it
    std::string Name;
    std::string Icon;
    bool Manual = false;  // updated by hand only
    int DateWhen = 0;     // as TRepeatSchedule::When
    std::uint16_t Days = 0;
    int Date = 1;
    int TimeWhen = 0;  // 0 once at AtTime, else every EveryTime minutes
    int AtTime = 0;
    int EveryTime = 0;
    int EveryStart = 0;
    int EveryFinish = 0;

    // The group's settings as a site in it uses them; When is 0 when Manual.
    TRepeatSchedule Effective() const;

    // The group's line in "NewData.dat", ending with CR LF.
    std::string StoredLine() const;
};

// The ordered, owning list of update groups. It registers itself with the
// data-file writer given to the constructor, which must outlive it, so that
// loading that file fills the list and saving it writes every group.
class TScheduleList {
public:
    explicit TScheduleList(TDataStreamer& streamer);
    ~TScheduleList();
    TScheduleList(const TScheduleList&) = delete;
    TScheduleList& operator=(const TScheduleList&) = delete;

    // A new group numbered with the next reference number.
    TSchedule& Add();
    // Makes this list a copy of other, reference numbers included.
    void Assign(const TScheduleList& other);
    // Frees the group; a group not in the list is ignored.
    void Remove(const TSchedule* group);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    // Raises Exception for an index outside 0..Count()-1.
    TSchedule& Item(int index);
    const TSchedule& Item(int index) const;
    // The last group numbered refNo, or nullptr.
    TSchedule* ByRefNo(int refNo);

    // Saves the data file through the streamer (all its registered parts).
    void Save();

private:
    void ReadTag(TTag& tag);
    std::string StoredText() const;
    void KeepNextAbove(int refNo);

    TDataStreamer& streamer_;
    std::vector<std::unique_ptr<TSchedule>> items_;
    int nextRefNo_ = 0;
};

}  // namespace quillon
