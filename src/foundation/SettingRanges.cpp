#include "foundation/SettingRanges.h"

#include <limits>

#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

constexpr long long kLargest = std::numeric_limits<int>::max();
constexpr long long kMinutesInAYear = 365 * 24 * 60;

// A limit that can be off (DefaultMaxFileSize, the Sch* limits) keeps its
// magnitude as a negative number, so its range is symmetric.
constexpr TSettingRange kRanges[] = {
    {"Retries", 0, 99},
    {"TimeOut", 1, 1000},
    {"Paralel", 1, 100},
    {"ProxyPort", 1, 65535},
    {"DefaultRange", 0, 1},
    {"DefaultSpeed", 0, 2},
    {"LargeFile", 0, kLargest},
    {"DefaultMaxFileSize", -kLargest, kLargest},
    {"Referer", 0, 3},
    {"SchMaxTime", -kMinutesInAYear, kMinutesInAYear},
    {"SchMaxAllFiles", -kLargest, kLargest},
    {"SchMaxSiteFiles", -kLargest, kLargest},
    {"SchManStart", 0, 1},
    {"SocksPort", 1, 65535, true},
};

std::string Expected(const TSettingRange& range) {
    std::string text = std::to_string(range.Min) + " to " + std::to_string(range.Max);
    if (range.EmptyAllowed) text += ", or nothing,";
    return " (" + text + " is expected)";
}

}  // namespace

std::optional<TSettingRange> SettingRangeOf(std::string_view key) {
    for (const TSettingRange& range : kRanges) {
        if (SameText(range.Key, key)) return range;
    }
    return std::nullopt;
}

std::string RangeProblem(const TSettingRange& range, const std::string& text) {
    if (text.empty() && range.EmptyAllowed) return {};
    long long value = 0;
    if (!ParseWholeNumber(text, value)) {
        // All digits, yet too long for a number: out of range too.
        const std::size_t sign = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
        const bool tooLong =
            text.size() > sign && text.find_first_not_of("0123456789", sign) == std::string::npos;
        return (tooLong ? text + " is out of range" : "\"" + text + "\" is not a whole number") +
               Expected(range);
    }
    if (value < range.Min || value > range.Max) return text + " is out of range" + Expected(range);
    return {};
}

}  // namespace quillon
