/*
 * Parses a schedule string such as "every 6 hours" or "on mon,wed 07:00" into a TScheduleChoice.
 * The text is split on whitespace into words, and a TReader hands them out one at a time, raising
 * ECommandLineError with the full text and the list of forms on the first bad word.
 * ParseScheduleChoice picks the form from the first word, reads that form's remaining words, and
 * then requires that no words are left.
 */
#include "cli/ScheduleChoice.h"

#include <array>
#include <sstream>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "foundation/DateTime.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// Upper bounds for "every N hours" and "every N days"; both forms start at 1.
constexpr int kMaxEveryHours = 23;
constexpr int kMaxEveryDays = 365;

struct TDayName {
    std::string_view Long, Short;
};
// Day numbers 2 (Monday) to 8 (Sunday).
constexpr std::array<TDayName, 7> kDayNames = {{{"monday", "mon"},
                                                {"tuesday", "tue"},
                                                {"wednesday", "wed"},
                                                {"thursday", "thu"},
                                                {"friday", "fri"},
                                                {"saturday", "sat"},
                                                {"sunday", "sun"}}};

// Every parse failure goes through this function, so each message quotes the whole input and lists
// the accepted forms.
[[noreturn]] void Refuse(const std::string& text, const std::string& problem) {
    throw ECommandLineError("schedule \"" + text + "\": " + problem +
                            " (the forms: " + kScheduleForms + ")");
}

// The day number of a weekday's name, 0 when it is none.
int DayNumber(const std::string& word) {
    // The index is offset by 2 so that Monday, at index 0, becomes day 2 and Sunday, at index 6,
    // becomes day 8, the numbering used for the Days bits. Either the long or the short name
    // matches.
    for (std::size_t i = 0; i < kDayNames.size(); ++i) {
        if (SameText(word, kDayNames[i].Long) || SameText(word, kDayNames[i].Short))
            return static_cast<int>(i) + 2;
    }
    return 0;
}

// The digits-only check runs before ParseWholeNumber, so signs, spaces and an empty word are all
// rejected.
bool ReadNumber(const std::string& word, int min, int max, int& value) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos &&
           ParseWholeNumber(word, value) && value >= min && value <= max;
}

// "H:MM" or "HH:MM", 00:00 to 23:59.
bool ReadTime(const std::string& word, int& minutes) {
    const std::size_t colon = word.find(':');
    // The colon must sit at position 1 or 2 with exactly two characters after it. So "7:05" gives
    // 7*60+5 = 425, while "07:5" and "123:00" fail.
    if (colon == std::string::npos || colon == 0 || colon > 2 || word.size() != colon + 3)
        return false;
    int hours = 0, mins = 0;
    if (!ReadNumber(word.substr(0, colon), 0, 23, hours) ||
        !ReadNumber(word.substr(colon + 1), 0, 59, mins))
        return false;
    minutes = hours * 60 + mins;
    return true;
}

// "YYYY-MM-DD", a day that exists.
bool ReadDate(const std::string& word, TScheduleChoice& choice) {
    if (word.size() != 10 || word[4] != '-' || word[7] != '-') return false;
    int year = 0, month = 0, day = 0;
    // The month is read before the day, and the || stops at the first failure, so DaysInMonth is
    // only called with a month from 1 to 12.
    if (!ReadNumber(word.substr(0, 4), 1, 9999, year) ||
        !ReadNumber(word.substr(5, 2), 1, 12, month) ||
        !ReadNumber(word.substr(8, 2), 1, DaysInMonth(year, month), day))
        return false;
    // The choice's date fields are written only once all three parts are valid, so a failed date
    // leaves them untouched.
    choice.Year = year;
    choice.Month = month;
    choice.Day = day;
    return true;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// The reader holds a reference to the caller's text for its messages, so it must not outlive that
// string.
class TReader {
public:
    explicit TReader(const std::string& text) : text_(text), words_(Words(text)) {}

    bool AtEnd() const { return next_ == words_.size(); }
    std::string Word() {
        // Running out of words is an error, so a missing required part always produces "it ends
        // too early".
        if (AtEnd()) Refuse(text_, "it ends too early");
        return words_[next_++];
    }
    int Time() {
        const std::string word = Word();
        int minutes = 0;
        if (!ReadTime(word, minutes))
            Refuse(text_, "\"" + word + "\" is not a time of day (HH:MM, 00:00 to 23:59)");
        return minutes;
    }
    int Number(int min, int max, const std::string& what) {
        const std::string word = Word();
        int value = 0;
        if (!ReadNumber(word, min, max, value)) {
            Refuse(text_, what + " must be a whole number from " + std::to_string(min) + " to " +
                              std::to_string(max) + ", not \"" + word + "\"");
        }
        return value;
    }
    void End() {
        if (!AtEnd()) Refuse(text_, "unexpected \"" + words_[next_] + "\"");
    }
    const std::string& Text() const { return text_; }

private:
    const std::string& text_;
    std::vector<std::string> words_;
    std::size_t next_ = 0;
};

// The day list is one word with comma-separated names, and each name sets bit 1<<day. For example,
// "mon,wed" sets bits 2 and 4, which is 20. An empty piece, as in "mon,,tue" or a trailing comma,
// fails as not a day. Repeating a day sets the same bit again.
std::uint16_t DayList(TReader& reader) {
    const std::string list = reader.Word();
    std::uint16_t days = 0;
    std::size_t start = 0;
    // Using <= keeps the last piece after the final comma. The loop ends once start passes the
    // end.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string word = list.substr(start, end - start);
        const int day = DayNumber(word);
        if (day == 0)
            Refuse(reader.Text(), "\"" + word + "\" is not a day of the week (mon ... sun)");
        days |= static_cast<std::uint16_t>(1u << day);
        start = end + 1;
    }
    return days;
}

void ReadOnce(TReader& reader, TScheduleChoice& choice) {
    const std::string first = reader.Word();
    int minutes = 0;
    // A bare time means today at that time, and no second word is read.
    if (ReadTime(first, minutes)) {
        choice.OnceDay = 0;
        choice.Time = minutes;
        return;
    }
    if (SameText(first, "today")) {
        choice.OnceDay = 0;
    } else if (SameText(first, "tomorrow")) {
        choice.OnceDay = 1;
    } else if (const int day = DayNumber(first); day != 0) {
        choice.OnceDay = day;
    } else if (ReadDate(first, choice)) {
        choice.OnceDay = TScheduleChoice::kOnDate;
    } else {
        Refuse(reader.Text(), "\"" + first +
                                  "\" is no day (today, tomorrow, a weekday or YYYY-MM-DD, "
                                  "a date that exists)");
    }
    choice.Time = reader.Time();
}

}  // namespace

TScheduleChoice ParseScheduleChoice(const std::string& text) {
    TReader reader(text);
    TScheduleChoice choice;
    const std::string kind = reader.Word();
    if (SameText(kind, "off")) {
        choice.Kind = TScheduleKind::Off;
    } else if (SameText(kind, "once")) {
        choice.Kind = TScheduleKind::Once;
        ReadOnce(reader, choice);
    } else if (SameText(kind, "daily")) {
        choice.Kind = TScheduleKind::Daily;
        choice.Time = reader.Time();
    } else if (SameText(kind, "on")) {
        choice.Kind = TScheduleKind::OnDays;
        choice.Days = DayList(reader);
        choice.Time = reader.Time();
    } else if (SameText(kind, "monthly")) {
        choice.Kind = TScheduleKind::Monthly;
        choice.Count = reader.Number(1, 31, "the day of the month");
        choice.Time = reader.Time();
    } else if (SameText(kind, "every")) {
        // Both the count and the unit are read before the unit is checked. So "every 6" fails as
        // ending too early, and "every x hours" fails on the count.
        const std::string count = reader.Word();
        const std::string unit = reader.Word();
        if (SameText(unit, "hours") || SameText(unit, "hour")) {
            choice.Kind = TScheduleKind::EveryHours;
            // "every N hours" takes no time of day, but "every N days" does.
            if (!ReadNumber(count, 1, kMaxEveryHours, choice.Count))
                Refuse(text, "the hours between updates must be 1 to " +
                                 std::to_string(kMaxEveryHours) + ", not \"" + count + "\"");
        } else if (SameText(unit, "days") || SameText(unit, "day")) {
            choice.Kind = TScheduleKind::EveryDays;
            if (!ReadNumber(count, 1, kMaxEveryDays, choice.Count))
                Refuse(text, "the days between updates must be 1 to " +
                                 std::to_string(kMaxEveryDays) + ", not \"" + count + "\"");
            choice.Time = reader.Time();
        } else {
            Refuse(text, "\"every\" takes N hours or N days, not \"" + unit + "\"");
        }
    } else {
        Refuse(text, "unknown kind \"" + kind + "\"");
    }
    // Any word left over after a complete form is rejected; for example, "off now" fails on "now".
    reader.End();
    return choice;
}

}  // namespace quillon
