/*
 * Writes and reads the plain values of data files in locale-free forms. Booleans go by their first
 * letter or as whole numbers, date-times as decimal day counts through to_chars and from_chars,
 * and attribute values are wrapped in whichever quote character they do not contain.
 */
#include "foundation/StoredValues.h"

#include <cmath>
#include <cstdint>

namespace quillon {

bool StoredTextIsTrue(std::string_view text) {
    return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

bool StoredFlagIsTrue(std::string_view text) {
    std::int64_t number = 0;
    // A text that is a whole number decides by its value, so "0" is false and "-3" is true; any
    // other text falls back to its first letter, so "yes" is true and "no" is false.
    return ParseWholeNumber(text, number) ? number != 0 : StoredTextIsTrue(text);
}

std::string DayCountText(TDateTime value) {
    char buffer[400];  // the longest fixed form of a double has 309 digits before the point
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

bool ParseDayCount(std::string_view text, TDateTime& value) {
    std::string number(text);
    for (char& c : number)
        if (c == ',') c = '.';
    const char* end = number.data() + number.size();
    double parsed = 0;
    const auto [stop, error] = std::from_chars(number.data(), end, parsed);
    // from_chars accepts "inf" and "nan", which isfinite then turns away.
    if (number.empty() || error != std::errc() || stop != end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

void AppendQuoted(std::string& out, std::string_view value) {
    if (value.find('"') == std::string_view::npos) {
        out += '"';
        out += value;
        out += '"';
    } else if (value.find('\'') == std::string_view::npos) {
        out += '\'';
        out += value;
        out += '\'';
    } else {
        out += '"';
        for (const char c : value) out += c == '"' ? '\'' : c;
        out += '"';
    }
}

}  // namespace quillon
