#pragma once

// A site's update schedule and update group as the command line sets and
// shows them.

#include <string>

#include "cli/CommandLine.h"
#include "foundation/DateTime.h"

namespace quillon {

class TSchedule;
class TScheduleList;
class TSite;

// Puts choice on site: "once" on its one-off schedule, the other kinds on
// the repeating settings of group when one is given (the site follows the
// group's), else on the site's own. now tells which stored day a "once" date
// becomes. Raises ECommandLineError for a "once" date in the past or further
// ahead than a one-off schedule reaches (a month).
void ApplyScheduleChoice(const TScheduleChoice& choice, TSite& site, TSchedule* group,
                         TDateTime now);

// Joins site to the group named options.Group (made when the list has none
// of that name) or takes it out of its group (options.NoGroup), then applies
// options.Schedule. A repeating schedule for a site in a group is the
// group's, so it needs the group named. Raises ECommandLineError.
void ApplyScheduleOptions(const TSiteOptions& options, TSite& site, TScheduleList& groups,
                          TDateTime now);

// The site's schedule in the command line's words: "daily 07:00",
// "on mon,fri 07:00, group Nightly", "once, then every 6 hours", "off".
std::string ScheduleText(const TSite& site);

}  // namespace quillon
