#pragma once

// The program's date-time: days since 30 December 1899 as a double, the time of
// day as the fraction, in local time. It is what the data files store, so every
// date in the program goes through this unit.

#include <ctime>

namespace quillon {

using TDateTime = double;

struct DateParts {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Raise EConvertError for impossible dates and times.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);
// The same without raising; false for impossible values.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);

DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);

TDateTime DateOf(TDateTime value);  // midnight of the same day
TDateTime TimeOf(TDateTime value);  // the fraction alone

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// The same day and time months later (or earlier when negative); the day is
// cut to the length of the target month.
TDateTime IncMonth(TDateTime value, int months);

TDateTime Now();
TDateTime Today();

// The broken-down form of the C library (tm_wday and tm_yday filled, tm_isdst -1).
std::tm DateTimeToTm(TDateTime value);

// Conversions to and from the system clock, in local time.
TDateTime DateTimeFromTimeT(std::time_t value);
std::time_t DateTimeToTimeT(TDateTime value);

}  // namespace quillon
