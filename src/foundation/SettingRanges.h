#pragma once

// The values each numeric setting may take: the ranges of the options
// window's boxes, and for settings it has no box for, what their readers can
// use. The ports, kept as text, are numbers too.

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct TSettingRange {
    std::string_view Key;
    long long Min = 0;
    long long Max = 0;
    // An empty text stands for "not set" (a port that is not used).
    bool EmptyAllowed = false;
};

// The range of the setting named key (compared ignoring case); none for a
// setting that is not a number.
std::optional<TSettingRange> SettingRangeOf(std::string_view key);

// Empty when text is a value of range; otherwise why it is not ("\"x\" is not
// a whole number (1 to 100 is expected)", "1000 is out of range (...)").
std::string RangeProblem(const TSettingRange& range, const std::string& text);

}  // namespace quillon
