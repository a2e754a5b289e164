/*
 * Converts between calendar dates, clock times and TDateTime, a day count from 30 December 1899
 * whose fraction is the time of day. Dates go through DaysFromCivil and CivilFromDays, which count
 * days from 1970-01-01 and are shifted by kEpochOffset. Every decoder first runs Split, so
 * negative values and rounding to whole milliseconds are handled in one place. The raising
 * encoders wrap the Try forms, and the time_t conversions, and Now built on them, go through the C
 * library's local time.
 */
#include "foundation/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

constexpr double kMillisecondsPerDay = 86400000.0;

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts January and February as months of the previous year, so the leap day falls at the end
    // of the counted year and the month index runs from March.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil: 0 gives 1970-01-01 and -25569 gives 1899-12-30.
DateParts CivilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Day number of 30 December 1899 counted from 1970-01-01.
constexpr long long kEpochOffset = DaysFromCivil(1899, 12, 30);

// Whole days and milliseconds of the day. Negative values keep the day in the
// integer part and the time of day in the magnitude of the fraction.
void Split(TDateTime value, long long& days, long long& milliseconds) {
    // Example: -1.25 gives days -1 and 21600000 ms (06:00), so it reads as 29 December 1899 06:00,
    // while 2.5 gives days 2 and 43200000 ms.
    const double whole = std::trunc(value);
    days = static_cast<long long>(whole);
    milliseconds = std::llround(std::fabs(value - whole) * kMillisecondsPerDay);
    // Rounding can reach a whole day; for example 0.9999999999 rounds to 86400000 ms. That day
    // carries away from zero so the millisecond part stays below one day.
    if (milliseconds >= 86400000) {
        milliseconds -= 86400000;
        days += value >= 0 ? 1 : -1;
    }
}

}  // namespace

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1..12 gives 0 instead of reading past the table.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    // Example: 1970-01-01 is day 0 from DaysFromCivil; minus kEpochOffset (-25569) that gives
    // 25569.0.
    result = static_cast<double>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        kEpochOffset);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    // Example: 06:00:00.000 gives 21600000 / 86400000 = 0.25.
    result =
        (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMillisecondsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, result))
        throw EConvertError("Invalid argument to time encode");
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, millisecond);
    // Before the epoch the time is subtracted so its magnitude stays the fraction, as Split reads
    // it: 29 December 1899 06:00 is -1 - 0.25 = -1.25.
    return date >= 0 ? date + time : date - time;
}

DateParts DecodeDate(TDateTime value) {
    long long days = 0, milliseconds = 0;
    Split(value, days, milliseconds);
    // Split's days count from 30 December 1899; adding kEpochOffset turns them into days from 1970
    // for CivilFromDays.
    return CivilFromDays(days + kEpochOffset);
}

TimeParts DecodeTime(TDateTime value) {
    long long days = 0, milliseconds = 0;
    Split(value, days, milliseconds);
    TimeParts t;
    t.millisecond = static_cast<int>(milliseconds % 1000);
    t.second = static_cast<int>(milliseconds / 1000 % 60);
    t.minute = static_cast<int>(milliseconds / 60000 % 60);
    // Needs no modulo, since Split keeps the milliseconds below one day.
    t.hour = static_cast<int>(milliseconds / 3600000);
    return t;
}

TDateTime DateOf(TDateTime value) {
    long long days = 0, milliseconds = 0;
    Split(value, days, milliseconds);
    return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime value) {
    long long days = 0, milliseconds = 0;
    Split(value, days, milliseconds);
    return static_cast<double>(milliseconds) / kMillisecondsPerDay;
}

int DayOfWeek(TDateTime value) {
    long long days = 0, milliseconds = 0;
    Split(value, days, milliseconds);
    // 30 December 1899 was a Saturday (7).
    const long long r = ((days + 6) % 7 + 7) % 7;
    // Shifting by 6 puts day 0 on 6, which returns 7. The +7 and second % undo C++'s negative
    // remainder: day -8 (22 December 1899) gives -2, then 5, then 6 (Friday).
    return static_cast<int>(r) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
    const DateParts d = DecodeDate(value);
    // Counting months from year 0 makes carrying across years plain division. For 31 January 2024
    // plus 1 the total is 24289, giving year 2024, month 2 and day min(31, 29) = 29.
    const int total = d.year * 12 + (d.month - 1) + months;
    const int year = total / 12;
    const int month = total % 12 + 1;
    const int day = std::min(d.day, DaysInMonth(year, month));
    // Raises EConvertError when the result falls outside years 1 to 9999.
    const TDateTime date = EncodeDate(year, month, day);
    // TimeOf yields the positive fraction, recombined with the date the same way as in
    // EncodeDateTime.
    const TDateTime time = TimeOf(value);
    return date >= 0 ? date + time : date - time;
}

TDateTime DateTimeFromTimeT(std::time_t value) {
    std::tm local{};
    localtime_r(&value, &local);
    // A leap second of 60 is clamped to 59 because EncodeTime rejects it. The result holds whole
    // seconds only.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, std::min(local.tm_sec, 59));
}

std::tm DateTimeToTm(TDateTime value) {
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    std::tm result{};
    result.tm_year = d.year - 1900;
    result.tm_mon = d.month - 1;
    result.tm_mday = d.day;
    result.tm_hour = t.hour;
    result.tm_min = t.minute;
    result.tm_sec = t.second;
    result.tm_wday = DayOfWeek(value) - 1;
    // Day of the year, counted from 0 for 1 January.
    result.tm_yday = static_cast<int>(DateOf(value) - EncodeDate(d.year, 1, 1));
    // -1 lets mktime decide whether daylight saving applies.
    result.tm_isdst = -1;
    return result;
}

std::time_t DateTimeToTimeT(TDateTime value) {
    std::tm local = DateTimeToTm(value);
    return std::mktime(&local);
}

TDateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    // Whole seconds go through the local-time conversion. The remaining milliseconds are added
    // back afterwards as a fraction of a day.
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    return DateTimeFromTimeT(seconds) +
           static_cast<double>(ms.count() % 1000) / kMillisecondsPerDay;
}

TDateTime Today() {
    return DateOf(Now());
}

}  // namespace quillon
