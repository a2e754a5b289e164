#pragma once

// A site's update schedule as the command line writes it ("daily 07:00",
// "every 6 hours", "once tomorrow 09:30", ...), read into its parts.

#include <cstdint>
#include <string>

namespace quillon {

enum class TScheduleKind {
    Off,         // off
    Once,        // once [DAY] HH:MM
    Daily,       // daily HH:MM
    OnDays,      // on DAYS HH:MM
    EveryHours,  // every N hours
    EveryDays,   // every N days HH:MM
    Monthly,     // monthly DAY HH:MM
};

struct TScheduleChoice {
    TScheduleKind Kind = TScheduleKind::Off;
    int Time = 0;            // minutes after midnight
    int Count = 0;           // hours or days between updates; day of the month
    std::uint16_t Days = 0;  // OnDays: bit n for day number n (2 Monday .. 8 Sunday)
    // Once: 0 today, 1 tomorrow, 2..8 the next Monday..Sunday, or kOnDate
    // for the date Year-Month-Day.
    int OnceDay = 0;
    int Year = 0, Month = 0, Day = 0;

    static constexpr int kOnDate = -1;

    bool operator==(const TScheduleChoice&) const = default;
};

// The forms, as the help and the error messages list them.
inline constexpr const char* kScheduleForms =
    "off, once [today|tomorrow|DAY|YYYY-MM-DD] HH:MM, daily HH:MM, on DAY[,DAY...] HH:MM, "
    "every N hours, every N days HH:MM, monthly 1-31 HH:MM";

// Reads a schedule; words may be separated by spaces or given as one
// argument each. Raises ECommandLineError naming what is wrong.
TScheduleChoice ParseScheduleChoice(const std::string& text);

}  // namespace quillon
