/*
 * Byte-wise text helpers. Case-insensitive comparison and search rest on LowerChar through
 * EqualIgnoringCase and FindText. Each entry point turns 1-based positions into string indexes and
 * back. The stream helpers copy raw bytes between strings and iostreams.
 */
#include "foundation/SysUtil2.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <ostream>

namespace quillon {
namespace {

bool EqualIgnoringCase(char a, char b) {
    return LowerChar(a) == LowerChar(b);
}

// Index of the first find in text at or after start, ignoring case; npos when none.
std::size_t FindText(std::string_view text, std::string_view find, std::size_t start) {
    // start must be at most the size of text; PosText and ReplaceString keep to that.
    const auto hit = std::search(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                                 find.begin(), find.end(), EqualIgnoringCase);
    return hit == text.end() ? std::string_view::npos
                             : static_cast<std::size_t>(hit - text.begin());
}

bool IsBlank(char c) {
    // Bytes 0 to 32 count: space, tab, line breaks and the other control bytes. The unsigned cast
    // keeps bytes of 128 and above, such as UTF-8 sequences, from counting as blank.
    return static_cast<unsigned char>(c) < 33;
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string LowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = LowerChar(c);
    return result;
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperChar(c);
    return result;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), EqualIgnoringCase);
}

bool StartsText(std::string_view prefix, std::string_view text) {
    return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

int PosText(std::string_view sub, std::string_view text, int from) {
    // A from below 1 is taken as 1, while a from past the text or an empty sub gives 0. Example:
    // PosText("b", "ABC") finds index 1 and returns 2.
    const std::size_t start = from < 1 ? 0 : static_cast<std::size_t>(from - 1);
    if (sub.empty() || start >= text.size()) return 0;
    const std::size_t hit = FindText(text, sub, start);
    return hit == std::string_view::npos ? 0 : static_cast<int>(hit + 1);
}

int CharPos(char c, std::string_view text) {
    const std::size_t hit = text.find(c);
    return hit == std::string_view::npos ? 0 : static_cast<int>(hit + 1);
}

std::string ExtractStringSegment(std::string_view text, int& position, char delimiter, bool trim) {
    if (position < 1 || static_cast<std::size_t>(position) > text.size()) {
        position = -1;
        return {};
    }
    const std::size_t start = static_cast<std::size_t>(position - 1);
    // Example: text "a,b" at position 1. The comma is at index 1, so the segment is "a" and
    // position becomes 2, pointing at the comma; callers step past it themselves.
    const std::size_t delimiterAt = text.find(delimiter, start);
    std::string_view segment =
        text.substr(start, delimiterAt == std::string_view::npos ? std::string_view::npos
                                                                 : delimiterAt - start);
    position = delimiterAt == std::string_view::npos ? -1 : static_cast<int>(delimiterAt + 1);
    if (trim) {
        while (!segment.empty() && IsBlank(segment.front())) segment.remove_prefix(1);
        while (!segment.empty() && IsBlank(segment.back())) segment.remove_suffix(1);
    }
    return std::string(segment);
}

void SplitString(std::string_view text, char delimiter, bool trim, std::vector<std::string>& list) {
    list.clear();
    int position = 1;
    for (;;) {
        list.push_back(ExtractStringSegment(text, position, delimiter, trim));
        // Example: "a,b," gives "a" and then "b". Position 4, on the last comma, then becomes 5,
        // past the end, so the last call yields an empty segment and -1.
        if (position == -1) break;
        ++position;
    }
}

std::string ReplaceString(std::string_view text, std::string_view find,
                          std::string_view replacement) {
    if (find.empty()) return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t done = 0;
    // done marks the end of the last match, so each search resumes after the replaced text. With
    // find "x" and replacement "xx", "aXa" becomes "axxa".
    for (std::size_t hit = FindText(text, find, 0); hit != std::string_view::npos;
         hit = FindText(text, find, done)) {
        result.append(text.substr(done, hit - done));
        result.append(replacement);
        done = hit + find.size();
    }
    result.append(text.substr(done));
    return result;
}

std::string GroupThousands(std::int64_t value) {
    // Negate in unsigned arithmetic so the smallest int64 keeps its magnitude.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string result = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits from it to the end.
        // For 1234567 that is before index 1 and index 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) result += ',';
        result += digits[i];
    }
    return result;
}

std::string ByteToHex(std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

int HexToIntDef(std::string_view text, int defaultValue) {
    if (text.empty()) return defaultValue;
    long long result = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return defaultValue;
        // result is at most INT_MAX before each step, so it stays within long long. "7FFFFFFF"
        // gives INT_MAX and "80000000" gives defaultValue.
        result = result * 16 + digit;
        if (result > INT_MAX) return defaultValue;
    }
    return static_cast<int>(result);
}

std::string StreamToString(std::istream& stream, std::int64_t count) {
    // A leftover eof or fail state from an earlier read would stop this read. A bad stream is left
    // bad, so its read yields nothing.
    if (!stream.bad()) stream.clear();
    if (count < 0 && !stream.seekg(0)) stream.clear();
    std::string result;
    // Read in bounded chunks so a large count on a short stream allocates only what is there.
    constexpr std::size_t kChunk = 64 * 1024;
    std::uint64_t remaining = count < 0 ? UINT64_MAX : static_cast<std::uint64_t>(count);
    while (remaining > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunk));
        const std::size_t old = result.size();
        result.resize(old + want);
        stream.read(result.data() + old, static_cast<std::streamsize>(want));
        const std::size_t got = static_cast<std::size_t>(stream.gcount());
        result.resize(old + got);
        remaining -= got;
        // A short chunk means the end of the stream or an error, so reading stops; the resize
        // above has already dropped the bytes that never arrived.
        if (got < want) break;
    }
    // eof is cleared so the stream can be used again, but a bad state stays for the caller to see.
    if (stream.eof() && !stream.bad()) stream.clear();
    return result;
}

void StringToStream(std::ostream& stream, std::string_view text) {
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace quillon
