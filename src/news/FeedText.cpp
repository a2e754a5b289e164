/*
 * Converts feed element text between the form a feed file spells and UTF-8 inside the program, and
 * reads and writes RFC 822 dates. DecodeFeedText turns entity and numeric references into UTF-8
 * with AppendUTF8. EncodeFeedText goes the other way: it reads UTF-8 with UTF8Sequence and writes
 * every non-ASCII character as a decimal reference, so its output is plain ASCII. Both directions
 * use IsXMLChar to decide which characters survive, so what one drops the other drops too.
 * UnwrapCDATA turns CDATA sections into ordinary encoded text. Dates are split with a string
 * stream and sscanf and then built with TryEncodeDate and TryEncodeTime.
 */
#include "news/FeedText.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "foundation/Escaping.h"
#include "foundation/HttpDate.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// Writes code as 1 to 4 bytes chosen by its range. For example, 0xE9 is below 0x800, so it gives
// 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9. It checks nothing itself; callers pass codes that have
// already been checked.
void AppendUTF8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Whether XML 1.0 allows the character at all.
bool IsXMLChar(std::uint32_t code) {
    // Below 0x20 only tab, LF and CR pass, so NUL is rejected as well and "&#0;" never decodes.
    if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
    // Surrogate halves are not characters on their own, even when a numeric reference names one.
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    return code <= 0x10FFFF && code != 0xFFFE && code != 0xFFFF;
}

// The code of "&#N;" / "&#xN;" (without "&" and ";"), or -1.
long NumericReference(std::string_view body) {
    // The body needs "#" plus at least one more character. "#x" alone gets past this check but
    // fails the empty-digits check below.
    if (body.size() < 2 || body[0] != '#') return -1;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    // With at most 7 digits the value stays below 0x10000000, well inside long, and IsXMLChar then
    // rejects anything above 0x10FFFF.
    if (digits.empty() || digits.size() > 7) return -1;
    long code = 0;
    for (const char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        // For example, "#233" builds 2, then 23, then 233, and "#xE9" builds 14 and then 233.
        code = code * (hex ? 16 : 10) + digit;
    }
    return IsXMLChar(static_cast<std::uint32_t>(code)) ? code : -1;
}

// The length of the valid UTF-8 sequence at text[i] and its code; 0 when the
// bytes there are not one.
std::size_t UTF8Sequence(std::string_view text, std::size_t i, std::uint32_t& code) {
    // Reads bytes as unsigned so that the comparisons below are not affected by a signed char.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    // 0xC0, 0xC1 and 0xF5 upward can only start overlong or out-of-range sequences, and a
    // continuation byte (0x80 to 0xBF) cannot lead. All of them return 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected rather than read past the end.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length, so the first two entries are unused. This rejects overlong forms: E0 80
    // 80 decodes to 0, which is below 0x800. Surrogates encoded as ED A0 80 pass here, and
    // EncodeFeedText's IsXMLChar check then drops them.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

// Text between sections is copied unchanged, and each section's content goes through XMLEncode.
// For example, "a<![CDATA[x]]>b" gives "a" + XMLEncode("x") + "b". A section without "]]>" takes
// the rest of the text and returns at once.
std::string UnwrapCDATA(std::string_view text) {
    constexpr std::string_view kOpen = "<![CDATA[";
    constexpr std::string_view kClose = "]]>";
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find(kOpen, at);
        if (open == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        const std::size_t start = open + kOpen.size();
        const std::size_t close = text.find(kClose, start);
        out +=
            XMLEncode(text.substr(start, close == std::string_view::npos ? close : close - start));
        if (close == std::string_view::npos) return out;
        // Resumes the search for the next section after "]]>".
        at = close + kClose.size();
    }
    out.append(text.substr(at));
    return out;
}

// Walks the text once. Each "&" is tried as a reference, and every other byte is either copied or
// dropped.
std::string DecodeFeedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        // Only bodies of up to 11 characters between "&" and ";" are tried. An "&" whose ";" lies
        // further away is kept as a literal byte.
        if (semicolon != std::string_view::npos && semicolon - i <= 12) {
            const std::string_view body = text.substr(i + 1, semicolon - i - 1);
            long code = NumericReference(body);
            // "apos" is mapped here, before the escape-list lookup.
            if (code < 0 && body == "apos") code = '\'';
            if (code < 0) code = TEscapeList::Instance().Find(body);
            // Only a positive code is taken. NumericReference never yields 0, so a failed lookup
            // leaves "&" to be copied as a literal byte below.
            if (code > 0) {
                AppendUTF8(out, static_cast<std::uint32_t>(code));
                i = semicolon + 1;
                continue;
            }
        }
        // What the writer cannot put in a feed is not kept either.
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes of 0x80 and above are copied unchanged, so UTF-8 already in the text passes
        // through. ASCII controls other than tab, LF and CR are dropped, and so is DEL.
        if (byte >= 0x80 || (IsXMLChar(byte) && byte != 0x7F)) out += text[i];
        ++i;
    }
    return out;
}

// The output is pure ASCII. "&", "<", ">" and '"' become entities, and anything beyond ASCII
// becomes "&#N;".
std::string EncodeFeedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            std::uint32_t code = byte;
            std::size_t length = UTF8Sequence(text, i, code);
            // A byte that does not start valid UTF-8 is taken as its Latin-1 code. So both C3 A9
            // and a lone E9 become "&#233;".
            if (length == 0) {
                code = byte;
                length = 1;
            }
            // Codes XML forbids, such as a surrogate or U+FFFE, are dropped together with all of
            // their bytes.
            if (IsXMLChar(code)) out += "&#" + std::to_string(code) + ";";
            i += length;
            continue;
        }
        // Advances before the switch because an ASCII character is always one byte.
        ++i;
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // The apostrophe stays literal; only the four characters above are turned into
                // entities.
                if (IsXMLChar(byte) && byte != 0x7F) out += c;
        }
    }
    return out;
}

// Drops everything up to the first comma (the weekday), then reads day, month name, year and time
// as fields separated by spaces. For example, "Sun, 6 Nov 1994 08:49:37 GMT" gives 6, "Nov" -> 11,
// 1994 and "08:49:37". The zone field is never read.
TDateTime ParseFeedDate(std::string_view text) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string rest(text);
    const std::size_t comma = rest.find(',');
    if (comma != std::string::npos) rest.erase(0, comma + 1);
    std::istringstream in(rest);
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    std::string month, time;
    // A missing or non-numeric field gives 0, the value for an unreadable date.
    if (!(in >> day >> month >> year >> time)) return 0;
    int monthNumber = 0;
    for (std::size_t m = 0; m < kMonths.size(); ++m)
        if (SameText(month.substr(0, 3), kMonths[m]) && month.size() >= 3) monthNumber = int(m) + 1;
    if (monthNumber == 0) return 0;
    // Each "%2d" takes at most two digits. Seconds may be missing, but hour and minute are
    // required.
    const int fields = std::sscanf(time.c_str(), "%2d:%2d:%2d", &hour, &minute, &second);
    if (fields < 2) return 0;
    // Two-digit years are widened by MakeFourDigitYear; four-digit years are kept as they are.
    if (year < 100) year = MakeFourDigitYear(year, 20, 0);
    TDateTime date = 0, clock = 0;
    if (!TryEncodeDate(year, monthNumber, day, date) ||
        !TryEncodeTime(hour, minute, second, 0, clock))
        return 0;
    // For a negative date serial the time of day is subtracted, so its size is added in the same
    // direction as the day's.
    return date >= 0 ? date + clock : date - clock;
}

// Only labels the text "GMT"; the date is not converted from any other zone.
std::string FormatFeedDate(TDateTime date) {
    return FormatHTTPDate(date, "GMT");
}

}  // namespace quillon
