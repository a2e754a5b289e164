/*
 * Computes when a site is next due from a one-off schedule and a repeating schedule, and keeps the
 * list of update groups that sites share by reference number. NextDownloadTime checks the clock
 * value, then passes one-off kinds 2 and 3 to OneOffTime and every other kind to RepeatTime.
 * RepeatTime picks a first day, plus a second day for weekly and monthly repeats when the first
 * day is today, then a time of day after the last attempt. TScheduleList owns its groups and
 * numbers them from a counter that only rises. It is plugged into the data-file streamer: each
 * "schedule" tag read becomes a group through ApplyAttribute, and saving writes StoredLine for
 * each group in list order.
 */
#include "sitemodel/Schedules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "foundation/BkParseHTML.h"
#include "foundation/DataStreamer.h"
#include "foundation/Escaping.h"
#include "foundation/Exceptions.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

constexpr long long kMsPerMinute = 60000;
constexpr long long kMsPerDay = 86400000;
constexpr long long kEndOfDayMs = kMsPerDay - 1;  // 23:59:59.999
constexpr int kMinutesPerDay = 1440;
// 1 January 0001 and 31 December 9999, the range of dates.
constexpr TDateTime kFirstDay = -693593;
constexpr TDateTime kLastDay = 2958465;
// Bit n stands for day number n, so the seven weekdays take bits 2 to 8; the other bits are masked
// off before a weekly search.
constexpr std::uint16_t kWeekdayBits = 0x1FC;  // day numbers 2 (Monday) to 8 (Sunday)

// Minutes, by their magnitude, as the milliseconds of a time of day; false
// when the hours would pass 23.
bool TimeOfDay(int minutes, long long& ms) {
    const long long magnitude = std::llabs(static_cast<long long>(minutes));
    // 1440 minutes or more would reach the next day, so such a setting makes the caller return 0.
    // Example: -90 gives 90 minutes, 5,400,000 ms.
    if (magnitude >= kMinutesPerDay) return false;
    ms = magnitude * kMsPerMinute;
    return true;
}

// The same arithmetic as EncodeTime, so that equal moments compare equal.
TDateTime At(TDateTime date, long long ms) {
    return date + static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

// Day `day` of month `month` of `year`, where month 13 is January of the next
// year; a day beyond the month's end is its last day.
bool DayOfMonth(int year, int month, int day, TDateTime& date) {
    // Example: month 13 gives y = year + 1 and m = 1; day 31 of month 2 in a year without 29
    // February becomes day 28.
    const int y = year + (month - 1) / 12;
    const int m = (month - 1) % 12 + 1;
    return TryEncodeDate(y, m, std::min(day, DaysInMonth(y, m)), date);
}

bool HasDay(std::uint16_t days, TDateTime date) {
    return (days >> ScheduleDayNumber(date)) & 1;
}

TDateTime OneOffTime(TDateTime now, const TOneOffSchedule& oneOff) {
    long long ms = 0;
    if (!TimeOfDay(oneOff.SchTime, ms)) return 0;
    const TDateTime today = DateOf(now);
    if (oneOff.SchWhen == 2) {
        // 0 and 1 are today and tomorrow; the time may already have passed, which makes the site
        // due at once.
        if (oneOff.SchDay == 0 || oneOff.SchDay == 1) return At(today + oneOff.SchDay, ms);
        if (oneOff.SchDay < 2 || oneOff.SchDay > 8) return 0;
        const std::uint16_t day = static_cast<std::uint16_t>(1u << oneOff.SchDay);
        // The search starts tomorrow, so a weekday equal to today's gives the same weekday a week
        // later; it ends within seven steps because each day number 2..8 occurs once a week.
        int offset = 1;
        while (!HasDay(day, today + offset)) ++offset;
        return At(today + offset, ms);
    }
    const DateParts parts = DecodeDate(now);
    // The date must lie strictly ahead: on day 10 with SchDate 10 the download falls on day 10 of
    // the next month, whatever the time of day.
    const int month = parts.day < oneOff.SchDate ? parts.month : parts.month + 1;
    TDateTime date = 0;
    if (!DayOfMonth(parts.year, month, oneOff.SchDate, date)) return 0;
    return At(date, ms);
}

TDateTime RepeatTime(TDateTime now, const TRepeatSchedule& r, TDateTime lastAttempt) {
    const TDateTime today = DateOf(now);
    TDateTime first = 0, second = 0;
    bool hasSecond = false;
    if (r.When == 2) {
        const std::uint16_t days = r.Days & kWeekdayBits;
        if (days == 0) return 0;
        // Offset 0 lets today count; the loop ends within a week because days holds at least one
        // weekday.
        int offset = 0;
        while (!HasDay(days, today + offset)) ++offset;
        first = today + offset;
        // All of today's times may lie at or before lastAttempt, so the next matching day is kept
        // as a fallback; with a single weekday that is a week later.
        if (offset == 0) {
            offset = 1;
            while (!HasDay(days, today + offset)) ++offset;
            second = today + offset;
            hasSecond = true;
        }
    } else if (r.When == 3) {
        const DateParts parts = DecodeDate(now);
        // Unlike the one-off case, today counts (<=), and a date a month on serves as the
        // fallback; month + 1 may be 13, which DayOfMonth turns into January.
        const int month = parts.day <= r.Date ? parts.month : parts.month + 1;
        if (!DayOfMonth(parts.year, month, r.Date, first)) return 0;
        if (first == today) {
            if (!DayOfMonth(parts.year, parts.month + 1, r.Date, second)) return 0;
            hasSecond = true;
        }
    } else if (r.When == 4) {
        // Every Date days, counted from the day of the last start; a site
        // never started is due today.
        if (r.Date < 1) return 0;
        first = lastAttempt > 0 ? DateOf(lastAttempt) + r.Date : today;
        // A very large Date pushes the day past the range of dates, which gives 0.
        if (first < kFirstDay || first > kLastDay) return 0;
    } else {
        return 0;
    }

    if (r.RepeatOn) {
        long long start = 0, step = 0, end = kEndOfDayMs;
        if (!TimeOfDay(r.EveryStart, start) || !TimeOfDay(r.EveryTime, step)) return 0;
        // TimeOfDay rejects 1440, so a finish of plus or minus 1440 keeps the default end of
        // 23:59:59.999.
        if (std::llabs(static_cast<long long>(r.EveryFinish)) != kMinutesPerDay &&
            !TimeOfDay(r.EveryFinish, end))
            return 0;
        long long slot = start;
        while (step > 0 && slot <= end && At(first, slot) <= lastAttempt) slot += step;
        // All of the first day's slots were used, so the second day begins again at start.
        if (slot > end && hasSecond) return At(second, start);
        return At(first, slot);
    }

    long long at = 0;
    if (!TimeOfDay(r.AtTime, at)) return 0;
    const TDateTime result = At(first, at);
    // A daily time already served moves to the second day when there is one.
    if (result <= lastAttempt && hasSecond) return At(second, at);
    return result;
}

int IntValue(const TAttr& attr) {
    // Stored numbers outside int's range are clamped, so a huge value becomes INT_MAX rather than
    // wrapping.
    return static_cast<int>(std::clamp<std::int64_t>(attr.value.AsInteger(), INT_MIN, INT_MAX));
}

struct IntField {
    std::string_view name;
    int TSchedule::*field;
};

// Each name maps to a pointer to the TSchedule member it fills, so ApplyAttribute handles all
// eight integer attributes with one loop.
constexpr IntField kIntFields[] = {
    {"refno", &TSchedule::RefNo},           {"date", &TSchedule::Date},
    {"datewhen", &TSchedule::DateWhen},     {"timewhen", &TSchedule::TimeWhen},
    {"attime", &TSchedule::AtTime},         {"everytime", &TSchedule::EveryTime},
    {"everystart", &TSchedule::EveryStart}, {"everyfinish", &TSchedule::EveryFinish},
};

void ApplyAttribute(TSchedule& group, const TAttr& attr) {
    for (const IntField& f : kIntFields) {
        if (attr.name == f.name) {
            group.*f.field = IntValue(attr);
            return;
        }
    }
    if (attr.name == "day") {
        const std::int64_t day = attr.value.AsInteger();
        // Each day attribute ORs one bit onto Days; numbers outside 0..15, which do not fit the
        // 16-bit mask, are ignored.
        if (day >= 0 && day <= 15) group.Days |= static_cast<std::uint16_t>(1u << day);
    } else if (attr.name == "name") {
        group.Name = XMLDecodeAttribute(attr.value.AsString());
    } else if (attr.name == "icon") {
        group.Icon = XMLDecodeAttribute(attr.value.AsString());
    } else if (attr.name == "manual") {
        group.Manual = attr.value.AsBoolean();
    } else {
        // Names are compared exactly, and any other attribute aborts reading the tag.
        throw Exception("Unknown Attr in Schedule tag: " + attr.name);
    }
}

}  // namespace

int ScheduleDayNumber(TDateTime date) {
    const int dayOfWeek = DayOfWeek(date);  // 1 Sunday .. 7 Saturday
    // DayOfWeek numbers Sunday 1, so only Sunday moves (to 8); Monday 2 to Saturday 7 keep their
    // numbers.
    return dayOfWeek == 1 ? 8 : dayOfWeek;
}

TDateTime NextDownloadTime(TDateTime now, const TOneOffSchedule& oneOff,
                           const TRepeatSchedule& effective, TDateTime lastAttempt) {
    // Kind 0 returns before any check, so even an out-of-range now comes back unchanged.
    if (oneOff.SchWhen == 0) return now;
    // kLastDay + 1 admits every moment of the last day.
    if (!(now >= kFirstDay && now < kLastDay + 1)) return 0;  // also NaN
    switch (oneOff.SchWhen) {
        case 2:
        case 3:
            return OneOffTime(now, oneOff);
        // Kind 1 and any unknown kind fall to the repeating settings.
        default:
            return RepeatTime(now, effective, lastAttempt);
    }
}

// ---- TSchedule ----

TRepeatSchedule TSchedule::Effective() const {
    TRepeatSchedule r;
    // A manual group yields When 0, which RepeatTime treats as never.
    r.When = Manual ? 0 : DateWhen;
    r.Days = Days;
    r.Date = Date;
    // Any nonzero TimeWhen means repeating every EveryTime minutes.
    r.RepeatOn = TimeWhen != 0;
    r.EveryTime = EveryTime;
    r.AtTime = AtTime;
    r.EveryStart = EveryStart;
    r.EveryFinish = EveryFinish;
    return r;
}

// The icon is a file path, which may hold "&" or a double quote; it is encoded
// like the name so that a quote cannot end the value early and let the rest of
// the path be read as further attributes. Files whose icon was written as it
// stands still read the same: decoding changes only "&amp;", "&lt;", "&gt;"
// and "&quot;", which a real path does not hold, and leaves a lone "&" alone.
std::string TSchedule::StoredLine() const {
    std::string line = "<schedule refno=" + std::to_string(RefNo);
    line += " name=\"" + XMLEncodeAttribute(Name) + "\" ";
    line += "icon=\"" + XMLEncodeAttribute(Icon) + "\" ";
    if (Manual) line += "manual=true ";
    const auto number = [&line](std::string_view name, int value) {
        line += name;
        line += '=';
        line += std::to_string(value);
        line += ' ';
    };
    number("datewhen", DateWhen);
    // Only bits 0 to 8 are written, one day attribute each; reading ORs them back.
    for (int day = 0; day <= 8; ++day)
        if ((Days >> day) & 1) number("day", day);
    number("date", Date);
    number("timewhen", TimeWhen);
    number("attime", AtTime);
    number("everytime", EveryTime);
    number("everystart", EveryStart);
    // everyfinish comes last because it closes the tag, and the CR LF ends the line.
    line += "everyfinish=" + std::to_string(EveryFinish) + "></schedule>\r\n";
    return line;
}

// ---- TScheduleList ----

TScheduleList::TScheduleList(TDataStreamer& streamer) : streamer_(streamer) {
    // Both callbacks capture this, so the destructor's Unregister must run before the list is
    // gone.
    streamer_.Register(
        this, [this](TTag& tag) { ReadTag(tag); },
        TDataStreamer::TextWriter([this] { return StoredText(); }));
}

TScheduleList::~TScheduleList() {
    streamer_.Unregister(this);
}

TSchedule& TScheduleList::Add() {
    auto group = std::make_unique<TSchedule>();
    group->RefNo = nextRefNo_;
    // At the cap the counter stops, so every later group gets INT_MAX; ByRefNo then finds the
    // latest of them.
    if (nextRefNo_ < INT_MAX) ++nextRefNo_;
    items_.push_back(std::move(group));
    return *items_.back();
}

void TScheduleList::Assign(const TScheduleList& other) {
    // Without this check Clear would empty other before it is copied.
    if (&other == this) return;
    Clear();
    for (const auto& source : other.items_) {
        TSchedule& copy = Add();
        // The copy overwrites the RefNo that Add gave, so the source's numbers survive and the
        // counter is raised past each one.
        copy = *source;
        KeepNextAbove(copy.RefNo);
    }
    nextRefNo_ = std::max(nextRefNo_, other.nextRefNo_);
}

void TScheduleList::Remove(const TSchedule* group) {
    // The unique_ptr frees the group, so any pointer or reference to it kept elsewhere dangles
    // afterwards.
    std::erase_if(items_, [group](const auto& item) { return item.get() == group; });
}

void TScheduleList::Clear() {
    items_.clear();
}

TSchedule& TScheduleList::Item(int index) {
    // Shares the const overload's bounds check; the const_cast only undoes the const added here.
    return const_cast<TSchedule&>(std::as_const(*this).Item(index));
}

const TSchedule& TScheduleList::Item(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return *items_[static_cast<std::size_t>(index)];
}

TSchedule* TScheduleList::ByRefNo(int refNo) {
    // Searching from the end returns the last group with the number, since duplicates can arise at
    // INT_MAX or from stored data.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->RefNo == refNo) return it->get();
    return nullptr;
}

void TScheduleList::Save() {
    streamer_.Save();
}

void TScheduleList::ReadTag(TTag& tag) {
    // Tags of any other name are skipped.
    if (tag.Name() != "schedule") return;
    TSchedule& group = Add();
    // Days starts empty so that only the tag's own day attributes set bits.
    group.Days = 0;
    try {
        for (const TAttr& attr : tag.Attrs()) ApplyAttribute(group, attr);
    } catch (...) {
        // A bad attribute leaves no half-filled group behind; the counter step that Add took
        // remains.
        Remove(&group);
        throw;
    }
    // Loaded numbers are not handed out again by later Add calls.
    KeepNextAbove(group.RefNo);
}

std::string TScheduleList::StoredText() const {
    std::string text;
    for (const auto& group : items_) text += group->StoredLine();
    return text;
}

// Reference numbers saturate at INT_MAX rather than overflow.
void TScheduleList::KeepNextAbove(int refNo) {
    // Example: refNo 7 with nextRefNo_ 3 makes the counter 8; a refNo below the counter changes
    // nothing.
    if (refNo >= nextRefNo_) nextRefNo_ = refNo == INT_MAX ? INT_MAX : refNo + 1;
}

}  // namespace quillon
