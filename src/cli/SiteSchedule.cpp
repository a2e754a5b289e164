/*
 * Turns a TScheduleChoice into stored schedule fields. "once" goes to the site's one-off fields
 * (SchWhen, SchDay, SchDate, SchTime). Every other kind becomes a TRepeatSchedule written either
 * to the site's update group or to the site's own Upd settings. ApplyScheduleOptions handles group
 * membership first, then the schedule, then recomputes the next download time. ScheduleText reads
 * the effective repeat back and words it for the command line.
 */
#include "cli/SiteSchedule.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/SysUtil2.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

constexpr std::uint16_t kEveryDay = 0x1FC;  // day numbers 2 (Monday) to 8 (Sunday)
// Minutes in a day: the default end of an hourly window, shown as "24:00".
constexpr int kWholeDay = 1440;
// Indexed by day number minus 2.
constexpr const char* kShortDayNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// The repeating settings a choice stands for.
TRepeatSchedule RepeatOf(const TScheduleChoice& choice) {
    TRepeatSchedule r;
    r.AtTime = choice.Time;
    switch (choice.Kind) {
        case TScheduleKind::Daily:
            r.When = 2;
            r.Days = kEveryDay;
            break;
        case TScheduleKind::OnDays:
            r.When = 2;
            r.Days = choice.Days;
            break;
        case TScheduleKind::EveryHours:
            r.When = 2;
            r.Days = kEveryDay;
            r.RepeatOn = true;
            // Hours become minutes over the whole day: 6 gives 360, from 0 to 1440.
            r.EveryTime = choice.Count * 60;
            r.EveryStart = 0;
            r.EveryFinish = kWholeDay;
            break;
        case TScheduleKind::EveryDays:
            // When 4 stores the interval in days in Date; When 3 below stores the day of the
            // month.
            r.When = 4;
            r.Date = choice.Count;
            break;
        case TScheduleKind::Monthly:
            r.When = 3;
            r.Date = choice.Count;
            break;
        case TScheduleKind::Off:
        case TScheduleKind::Once:
            break;
    }
    return r;
}

// Only the fields the kind uses are written; a non-repeating schedule leaves the group's interval
// fields as they were. TimeWhen 1 marks repeating within the day.
void SetRepeat(TSchedule& group, const TRepeatSchedule& r) {
    group.Manual = false;
    group.DateWhen = r.When;
    group.AtTime = r.AtTime;
    if (r.When == 0) return;
    group.Days = r.Days;
    group.Date = r.Date;
    group.TimeWhen = r.RepeatOn ? 1 : 0;
    if (!r.RepeatOn) return;
    group.EveryTime = r.EveryTime;
    group.EveryStart = r.EveryStart;
    group.EveryFinish = r.EveryFinish;
}

void SetRepeat(TSite& site, const TRepeatSchedule& r) {
    site.SetUpdWhen(r.When);
    if (r.When == 0) return;
    site.SetUpdDays(r.Days);
    site.SetUpdDate(r.Date);
    site.SetUpdTime(r.AtTime);
    // A non-repeating choice negates a stored interval: 360 becomes -360, and -360 stays -360.
    if (r.RepeatOn) {
        site.SetUpdEveryStart(r.EveryStart);
        site.SetUpdEveryFinish(r.EveryFinish);
        site.SetUpdEveryTime(r.EveryTime);
    } else {
        // Off keeps the interval's magnitude, as the site's other settings do.
        site.SetUpdEveryTime(-std::abs(site.UpdEveryTime()));
    }
}

std::string IsoDate(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// The one-off schedule (SchWhen, SchDay, SchDate) that falls on the date
// of choice; false when none does.
bool OneOffForDate(const TScheduleChoice& choice, TDateTime now, TSite& site) {
    TDateTime date = 0;
    // An invalid date gives false.
    if (!TryEncodeDate(choice.Year, choice.Month, choice.Day, date)) return false;
    const TDateTime today = DateOf(now);
    // Whole days from today to the date; a date earlier than today gives false.
    const int ahead = static_cast<int>(date - today);
    if (ahead < 0) return false;
    if (ahead <= 7) {
        // Today, tomorrow, or the next of its weekday.
        site.SetSchWhen(2);
        // 0 and 1 are stored as they are, for today and tomorrow. Dates two to seven days ahead
        // store that date's weekday number.
        site.SetSchDay(ahead <= 1 ? ahead : ScheduleDayNumber(date));
        return true;
    }
    // A day of the month: this month's when still to come, else next month's.
    const DateParts todayParts = DecodeDate(today);
    // With today the 20th, the 10th of next month gives months 1 and is stored as monthly date 10.
    // The 25th of next month gives false, as does the 20th of this month.
    const int months = (choice.Year - todayParts.year) * 12 + choice.Month - todayParts.month;
    if ((months == 0 && choice.Day > todayParts.day) ||
        (months == 1 && choice.Day <= todayParts.day)) {
        site.SetSchWhen(3);
        site.SetSchDate(choice.Day);
        return true;
    }
    return false;
}

void SetOnce(const TScheduleChoice& choice, TSite& site, TDateTime now) {
    // A fixed day, rather than a date, is stored directly with SchWhen 2.
    if (choice.OnceDay != TScheduleChoice::kOnDate) {
        site.SetSchWhen(2);
        site.SetSchDay(choice.OnceDay);
    } else if (!OneOffForDate(choice, now, site)) {
        const std::string date = IsoDate(choice.Year, choice.Month, choice.Day);
        // The error names either the past or the latest date allowed, one month from today.
        if (DateOf(now) > EncodeDate(choice.Year, choice.Month, choice.Day))
            throw ECommandLineError("schedule once: " + date + " is in the past");
        const DateParts last = DecodeDate(IncMonth(DateOf(now), 1));
        throw ECommandLineError("schedule once: " + date +
                                " is too far ahead; a one-off download can be set up to a "
                                "month ahead (" +
                                IsoDate(last.year, last.month, last.day) + " at the latest)");
    }
    // The time is set only once a day has been stored.
    site.SetSchTime(choice.Time);
}

std::string TimeText(int minutes) {
    char text[8];
    // 1440 minutes would read "00:00", which is why RepeatText writes "24:00" itself.
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60 % 24, minutes % 60);
    return text;
}

std::string DaysText(std::uint16_t days) {
    std::string text;
    for (int day = 2; day <= 8; ++day) {
        // One bit per day number: 0x104 (bits 2 and 8) gives "mon,sun".
        if (!((days >> day) & 1)) continue;
        if (!text.empty()) text += ',';
        text += kShortDayNames[day - 2];
    }
    return text;
}

std::string RepeatText(const TRepeatSchedule& r) {
    std::string times;
    if (r.RepeatOn) {
        // Magnitudes are shown, since an interval switched off is stored negated. 360 gives "every
        // 6 hours" and 90 gives "every 90 minutes".
        const int every = std::abs(r.EveryTime);
        times = every % 60 == 0 ? "every " + std::to_string(every / 60) + " hours"
                                : "every " + std::to_string(every) + " minutes";
        const int start = std::abs(r.EveryStart), finish = std::abs(r.EveryFinish);
        // The window is shown only when it is not the whole day.
        if (start != 0 || finish != kWholeDay)
            times += " from " + TimeText(start) + " to " +
                     (finish == kWholeDay ? "24:00" : TimeText(finish));
    } else {
        times = TimeText(std::abs(r.AtTime));
    }
    switch (r.When) {
        case 2:
            if ((r.Days & kEveryDay) == 0) return "off";
            // On every day, a repeat shows its times alone ("every 6 hours"), otherwise "daily
            // 07:00".
            if ((r.Days & kEveryDay) == kEveryDay) return r.RepeatOn ? times : "daily " + times;
            return "on " + DaysText(r.Days) + " " + times;
        case 3:
            return "monthly " + std::to_string(r.Date) + " " + times;
        case 4:
            return "every " + std::to_string(r.Date) + " days " + times;
        default:
            return "off";
    }
}

// Without a match, a new group of that name is added, and the reference returned points into the
// list.
TSchedule& GroupNamed(TScheduleList& groups, const std::string& name) {
    for (int i = 0; i < groups.Count(); ++i) {
        if (SameText(groups.Item(i).Name, name)) return groups.Item(i);
    }
    TSchedule& group = groups.Add();
    group.Name = name;
    return group;
}

void CheckGroupName(const std::string& name) {
    // Empty names and names with a quote, CR, LF or tab are refused.
    if (name.empty() || name.find_first_of("\"\r\n\t") != std::string::npos) {
        throw ECommandLineError("--group: \"" + name +
                                "\" cannot be a group's name (it must not be empty or hold "
                                "quotes, tabs or line breaks)");
    }
}

}  // namespace

void ApplyScheduleChoice(const TScheduleChoice& choice, TSite& site, TSchedule* group,
                         TDateTime now) {
    if (choice.Kind == TScheduleKind::Once) {
        SetOnce(choice, site, now);
        return;
    }
    // SchWhen 1 also clears a pending one-off download.
    site.SetSchWhen(1);  // no one-off download either
    const TRepeatSchedule repeat = RepeatOf(choice);
    if (group != nullptr)
        SetRepeat(*group, repeat);
    else
        SetRepeat(site, repeat);
}

void ApplyScheduleOptions(const TSiteOptions& options, TSite& site, TScheduleList& groups,
                          TDateTime now) {
    // When both options are given, --group wins because it is applied after --no-group.
    if (options.NoGroup) site.SetScheduleRefNo(-1);
    if (options.Group) {
        CheckGroupName(*options.Group);
        site.SetScheduleRefNo(GroupNamed(groups, *options.Group).RefNo);
    }
    if (!options.Schedule) return;
    // Read only after the --group and --no-group changes above.
    TSchedule* group = site.UpdateGroup();
    // "once" is allowed for a grouped site, because it goes to the site's own one-off fields.
    if (group != nullptr && !options.Group && options.Schedule->Kind != TScheduleKind::Once) {
        throw ECommandLineError("the site " + site.Name() +
                                " follows the schedule of its update group \"" + group->Name +
                                "\"; give --group \"" + group->Name +
                                "\" to change the group's schedule (for all its sites) or "
                                "--no-group to give the site its own");
    }
    ApplyScheduleChoice(*options.Schedule, site, group, now);
    // A group's change reaches its sites' next times here.
    site.RecomputeNextDownloadTime();
}

std::string ScheduleText(const TSite& site) {
    const TSchedule* group = site.UpdateGroup();
    std::string text = RepeatText(site.EffectiveRepeat());
    if (site.SchWhen() == 2 || site.SchWhen() == 3)
        text = text == "off" ? "once" : "once, then " + text;
    if (group != nullptr) text += ", group " + group->Name;
    return text;
}

}  // namespace quillon
