/*
 * Builds a "List of URLs" from a template and a number range. GenerateURLs parses and checks the
 * boxes first and returns one ERROR line on the first bad value. It then splits the template at
 * its marker with SplitTemplate, adds the template warnings, and writes one line per number,
 * padded by Padded.
 */
#include "app/URLGenerator.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace quillon {
namespace {

// The whole text must be a decimal number, with an optional leading '-'. A '+', a space, an empty
// string, or trailing characters give nullopt.
std::optional<long long> Number(std::string_view text) {
    long long value = 0;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The template split at its first single "$" with every "$$" made one "$";
// no marker when it has no single "$".
struct TTemplateParts {
    std::string Before;
    std::string After;
    bool HasMarker = false;
    int ExtraMarkers = 0;
};

// For example, "a$$b$c$d" gives Before "a$b" and After "c$d" with ExtraMarkers 1. Each later
// single "$" stays in the output as a literal and is counted as an extra marker.
TTemplateParts SplitTemplate(std::string_view text) {
    TTemplateParts parts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string& out = parts.HasMarker ? parts.After : parts.Before;
        if (text[i] != '$') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '$') {
            out += '$';
            ++i;
        } else if (!parts.HasMarker) {
            parts.HasMarker = true;
        } else {
            ++parts.ExtraMarkers;
            out += '$';
        }
    }
    return parts;
}

// The padding string is repeated and then cut to fit. For example, 21 with "0" and length 3 gives
// "021", and 7 with "ab" and length 4 gives "aba7". Numbers already as wide as length are not
// padded.
std::string Padded(long long number, const std::string& padding, std::size_t length) {
    const std::string digits = std::to_string(number);
    std::string fill;
    while (fill.size() + digits.size() < length) fill += padding;
    fill.resize(length > digits.size() ? length - digits.size() : 0);
    return fill + digits;
}

}  // namespace

std::vector<std::string> GenerateURLs(const TURLGeneratorInput& input) {
    const std::optional<long long> step = Number(input.Step);
    if (!step || *step == 0) return {"ERROR: Step must be specified."};
    const std::optional<long long> start = Number(input.Start);
    const std::optional<long long> finish = Number(input.Finish);
    if (!start || !finish) return {"ERROR: Start and Finish must be whole numbers."};
    // An empty Length reads as 0, meaning no padding.
    const std::optional<long long> length = input.Length.empty() ? 0 : Number(input.Length);
    if (!length || *length < 0 || *length > kMaxNumberLength)
        return {"ERROR: Length must be a number from 0 to " + std::to_string(kMaxNumberLength) +
                "."};

    const long long low = std::min(*start, *finish);
    const long long high = std::max(*start, *finish);
    const long long stride = *step < 0 ? -*step : *step;
    // Computed in unsigned arithmetic: the span of two long longs can exceed
    // their range.
    const unsigned long long span =
        static_cast<unsigned long long>(high) - static_cast<unsigned long long>(low);
    // The check uses span divided by stride, so the count of span/stride+1 made below is never
    // above kMaxGeneratedURLs. For example, the defaults give 100/20 = 5, so 6 numbers.
    if (span / static_cast<unsigned long long>(stride) >=
        static_cast<unsigned long long>(kMaxGeneratedURLs))
        return {"ERROR: The range would make more than " + std::to_string(kMaxGeneratedURLs) +
                " addresses. Use a larger step or a smaller range."};

    const TTemplateParts parts = SplitTemplate(input.Template);
    std::vector<std::string> lines;
    for (int i = 0; i < parts.ExtraMarkers; ++i)
        lines.emplace_back(
            "WARNING: Only one $ can be replaced with numbers.\r\n"
            "If you want a $ in the results, use $$ instead.");
    if (!parts.HasMarker)
        lines.emplace_back(
            "WARNING: You need to put a $ symbol in the URL template \r\n"
            "where you want the generated numbers to be inserted.");

    const std::string padding = input.Padding.empty() ? "0" : input.Padding;
    const auto width = static_cast<std::size_t>(*length);
    const unsigned long long count = span / static_cast<unsigned long long>(stride) + 1;
    for (unsigned long long k = 0; k < count; ++k) {
        const long long number = low + static_cast<long long>(k) * stride;
        const std::string text = Padded(number, padding, width);
        // Without a marker, Before holds the whole template, and the number is put in front of it,
        // so "abc" gives "001abc".
        lines.push_back(parts.HasMarker ? parts.Before + text + parts.After : text + parts.Before);
    }
    return lines;
}

}  // namespace quillon
