#pragma once

// Small text, number and stream helpers shared by every unit. Text is bytes;
// "ignoring case" means ASCII case folding only, never the locale. Positions
// are 1-based with 0 for "not found", like the rest of the program's text API.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// ASCII case folding; bytes outside A-Z / a-z are left alone.
// ASCII case folding of one byte; other bytes are left alone.
inline char LowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline char UpperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
// The ASCII control bytes: below 32, and 127 (DEL).
inline bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
}

std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
// True when text begins with prefix, ignoring case.
bool StartsText(std::string_view prefix, std::string_view text);
// 1-based position of the first sub in text at or after position from, ignoring
// case; 0 when there is none or sub is empty.
int PosText(std::string_view sub, std::string_view text, int from = 1);

// 1-based position of the first c in text; 0 when none.
int CharPos(char c, std::string_view text);

// The text from position (1-based) up to the next delimiter. With trim, bytes
// below 33 are cut from both ends of that segment. position is left on the
// delimiter, or set to -1 when the text ended without one (also when position
// was already past the end or below 1).
std::string ExtractStringSegment(std::string_view text, int& position, char delimiter, bool trim);

// Replaces list by every delimiter-separated segment of text; a trailing
// delimiter gives a trailing empty segment and an empty text one empty segment.
void SplitString(std::string_view text, char delimiter, bool trim, std::vector<std::string>& list);

// Every occurrence of find, ignoring case, replaced. The search goes on after
// the inserted text, so a replacement containing find is not replaced again.
// An empty find leaves the text unchanged.
std::string ReplaceString(std::string_view text, std::string_view find,
                          std::string_view replacement);

// Decimal digits grouped by three from the right with ","; "-" stays in front.
std::string GroupThousands(std::int64_t value);

// Two uppercase hexadecimal digits.
std::string ByteToHex(std::uint8_t value);
// The value of a hexadecimal digit (0-9, A-F, a-f); -1 for any other byte.
int HexDigitValue(char c);
// Hexadecimal text (0-9, A-F, a-f) as a number; defaultValue when the text is
// empty, holds any other byte or does not fit in an int.
int HexToIntDef(std::string_view text, int defaultValue);

// A negative count reads the whole stream from its start (from the current
// position when the stream cannot seek); otherwise at most count bytes from
// the current position. Reaching the end is not an error: the stream is left
// usable at its end.
std::string StreamToString(std::istream& stream, std::int64_t count);
void StringToStream(std::ostream& stream, std::string_view text);

}  // namespace quillon
