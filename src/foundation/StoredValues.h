#pragma once

// How the program's data files write and read plain values. Every data file
// uses the same forms, so that a file reads back the same in every locale.

#include <charconv>
#include <string>
#include <string_view>

#include "foundation/DateTime.h"

namespace quillon {

// A stored boolean: true when the text begins with "T", "t", "Y" or "y".
bool StoredTextIsTrue(std::string_view text);

// The same, but a whole number reads as true when it is not 0.
bool StoredFlagIsTrue(std::string_view text);

// A decimal whole number filling the whole text, with an optional sign.
template <class Int>
bool ParseWholeNumber(std::string_view text, Int& value) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    Int number{};
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end) return false;
    value = number;
    return true;
}

// A date-time as a decimal day count: the shortest text that reads back to
// the same value, with "." as the decimal point and never in exponent form.
std::string DayCountText(TDateTime value);

// Reads a decimal day count; "," is taken as the decimal point too, so files
// written under a comma locale read back. False for anything else.
bool ParseDayCount(std::string_view text, TDateTime& value);

// Appends value as a stored attribute value, in quotes and never escaped. A
// value holding '"' is put in '\'' instead, and when it holds both quote
// characters its '"' become '\'', so that no stored text can end its
// attribute and add others to the file.
void AppendQuoted(std::string& out, std::string_view value);

}  // namespace quillon
