/*
 * Converts between TDateTime and three kinds of text: the 14-digit compact stamp, the three HTTP
 * date forms, and display text in the locale or on a 12-hour clock. Parsing reads fields at fixed
 * byte offsets through NumberAt and MonthAt, which raise EConvertError "Error in date format" for
 * any field that is short or not a number. Formatting decodes the value into parts and fills a
 * fixed buffer with snprintf or strftime. A two-digit HTTP year is widened by MakeFourDigitYear
 * against the current year.
 */
#include "foundation/HttpDate.h"

#include <cstdio>
#include <ctime>

#include "foundation/Exceptions.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Two-digit years in HTTP dates count as at most this many years ahead of today.
constexpr int kHttpYearWindow = 20;

[[noreturn]] void ThrowDateFormatError() {
    throw EConvertError("Error in date format");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number of width bytes at index at; with leadingBlank the first
// byte may be a space instead of a digit.
int NumberAt(std::string_view text, std::size_t at, std::size_t width, bool leadingBlank = false) {
    // A field that runs past the end raises instead of reading beyond text; leadingBlank lets
    // asctime's space-padded day, " 6", read as 6.
    if (at + width > text.size()) ThrowDateFormatError();
    int result = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = text[at + i];
        if (leadingBlank && i == 0 && c == ' ') continue;
        if (!IsDigit(c)) ThrowDateFormatError();
        result = result * 10 + (c - '0');
    }
    return result;
}

// 1..12 for the three-letter month name at index at, ignoring case.
int MonthAt(std::string_view text, std::size_t at) {
    if (at + 3 > text.size()) ThrowDateFormatError();
    const std::string_view name = text.substr(at, 3);
    for (int month = 1; month <= 12; ++month)
        if (SameText(name, kMonthNames[month - 1])) return month;
    ThrowDateFormatError();
}

// strftime in the current locale; empty when the result would not fit.
std::string FormatLocal(const char* format, TDateTime value) {
    const std::tm parts = DateTimeToTm(value);
    char buffer[256];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &parts);
    return std::string(buffer, length);
}

}  // namespace

int MakeFourDigitYear(int year, int window, int reference) {
    // A reference of 0 means the current year.
    if (reference == 0) reference = DecodeDate(Today()).year;
    // The hundred-year span ends window years after reference. Example: reference 2010 and window
    // 20 give 1931..2030, so 94 becomes 1994, and 05 gives 1905, which is below 1931, so 2005. The
    // +100 modulo keeps a negative year in 0..99.
    const int last = reference + window;
    const int first = last - 99;
    const int twoDigits = (year % 100 + 100) % 100;
    const int result = first - (first % 100 + 100) % 100 + twoDigits;
    return result < first ? result + 100 : result;
}

TDateTime CompactDateToDateTime(std::string_view text) {
    // Expects exactly YYYYMMDDhhmmss, for example 19941106084937; the Try calls check the ranges
    // first, so a bad month or hour raises the same format error.
    if (text.size() != 14) ThrowDateFormatError();
    const int year = NumberAt(text, 0, 4), month = NumberAt(text, 4, 2), day = NumberAt(text, 6, 2);
    const int hour = NumberAt(text, 8, 2), minute = NumberAt(text, 10, 2),
              second = NumberAt(text, 12, 2);
    TDateTime unused = 0;
    if (!TryEncodeDate(year, month, day, unused) || !TryEncodeTime(hour, minute, second, 0, unused))
        ThrowDateFormatError();
    return EncodeDateTime(year, month, day, hour, minute, second);
}

std::string DateTimeToCompactDate(TDateTime value) {
    const DateParts d = DecodeDate(value);
    const TimeParts t = DecodeTime(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, t.hour,
                  t.minute, t.second);
    return buffer;
}

TDateTime ParseHTTPDate(std::string_view text) {
    // Every accepted form is at least 24 bytes, so shorter text, including an empty header, gives
    // 0 instead of raising.
    if (text.size() <= 23) return 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Only asctime has a space as its fourth byte; the other forms have a comma there or a longer
    // day name.
    if (text[3] == ' ') {
        // asctime: "Sun Nov  6 08:49:37 1994"
        month = MonthAt(text, 4);
        day = NumberAt(text, 8, 2, true);
        hour = NumberAt(text, 11, 2);
        minute = NumberAt(text, 14, 2);
        second = NumberAt(text, 17, 2);
        year = NumberAt(text, 20, 4);
    } else {
        // "Sun, 06 Nov 1994 08:49:37 GMT" or "Sunday, 06-Nov-94 08:49:37 GMT"
        const std::size_t comma = text.find(',');
        // Without a comma the day is read from the start.
        std::size_t at = comma == std::string_view::npos ? 0 : comma + 1;
        while (at < text.size() && text[at] == ' ') ++at;
        // The day is one or two digits, told apart by whether the next byte is a digit.
        const std::size_t dayWidth = at + 1 < text.size() && IsDigit(text[at + 1]) ? 2 : 1;
        day = NumberAt(text, at, dayWidth);
        // Skips the separator after the day, a space or '-'; the +4 below skips the month and its
        // separator.
        at += dayWidth + 1;
        month = MonthAt(text, at);
        at += 4;
        // A space two bytes on marks the two-digit year of the dashed form.
        const bool twoDigitYear = at + 2 < text.size() && text[at + 2] == ' ';
        year = NumberAt(text, at, twoDigitYear ? 2 : 4);
        if (twoDigitYear) year = MakeFourDigitYear(year, kHttpYearWindow, 0);
        at += twoDigitYear ? 3 : 5;
        hour = NumberAt(text, at, 2);
        minute = NumberAt(text, at + 3, 2);
        second = NumberAt(text, at + 6, 2);
    }
    // The zone after the time is not read; the parts are encoded as they stand.
    return EncodeDateTime(year, month, day, hour, minute, second);
}

std::string FormatHTTPDate(TDateTime date, std::string_view zone) {
    std::string defaultZone;
    // With no zone given, the first three letters of the local standard-time name are used; the
    // date itself is not converted.
    if (zone.empty()) {
        tzset();
        defaultZone = std::string(tzname[0] ? tzname[0] : "").substr(0, 3);
        zone = defaultZone;
    }
    const DateParts d = DecodeDate(date);
    const TimeParts t = DecodeTime(date);
    char buffer[64];
    // DayOfWeek counts from 1, which matches kDayNames starting at Sun.
    std::snprintf(buffer, sizeof buffer, "%s, %.2d %s %.4d %.2d:%.2d:%.2d ",
                  kDayNames[DayOfWeek(date) - 1], d.day, kMonthNames[d.month - 1], d.year, t.hour,
                  t.minute, t.second);
    return buffer + std::string(zone);
}

std::string ShortDateText(TDateTime date) {
    return FormatLocal("%x", date);
}

std::string LongTimeText(TDateTime date) {
    return FormatLocal("%X", date);
}

std::string FriendlyDay(TDateTime date, TDateTime today) {
    // DateOf drops the time, so days is a whole-day difference; within six days either way the
    // weekday name is shown.
    const double days = DateOf(date) - DateOf(today);
    if (days == 0) return "Today";
    if (days == -1) return "Yesterday";
    if (days == 1) return "Tomorrow";
    if (days >= -6 && days <= 6) return FormatLocal("%A", date);
    return ShortDateText(date);
}

std::string ShortTimeText(TDateTime date) {
    const TimeParts t = DecodeTime(date);
    // 12-hour clock: hour 0 gives 12am, hour 12 gives 12pm, and 13:05 gives 1:05pm.
    const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d:%02d%s", hour, t.minute, t.hour < 12 ? "am" : "pm");
    return buffer;
}

}  // namespace quillon
