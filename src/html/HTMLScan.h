#pragma once

// The scanning steps of the HTML reader over a text held in memory. Positions
// are 1-based; a step that reaches the end of the text returns its length + 1.
// White space is any byte below 33.

#include <bit>
#include <string_view>

#include "foundation/ByteSet.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {

inline bool IsHTMLSpace(char c) {
    return static_cast<unsigned char>(c) < 33;
}

// The first position at or after position (and before bound) whose byte is in
// stops; bound when there is none. The stretches are names and short values,
// where a plain loop beats wider steps.
inline int ScanTo(std::string_view text, int position, int bound, const TByteSet& stops) {
    if (position < 1) position = 1;
    const char* bytes = text.data();
    // Four bytes to one check of the bound.
    for (; bound - position >= 4; position += 4) {
        const char* at = bytes + position - 1;
        if (stops.Contains(at[0])) return position;
        if (stops.Contains(at[1])) return position + 1;
        if (stops.Contains(at[2])) return position + 2;
        if (stops.Contains(at[3])) return position + 3;
    }
    while (position < bound && !stops.Contains(bytes[position - 1])) ++position;
    return position < bound ? position : bound;
}

// The first position at or after position (and before bound) holding c; bound
// when there is none. Most stretches searched are short, where a loop of its
// own beats a call to memchr.
inline int ScanToChar(std::string_view text, int position, int bound, char c) {
    if (position < 1) position = 1;
    if (position >= bound) return bound;
    const char* bytes = text.data();
    const char* at = bytes + position - 1;
    const char* const stop = bytes + bound - 1;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; stop - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        if (found != 0) return static_cast<int>(at - bytes) + std::countr_zero(found) + 1;
    }
#endif
    while (at < stop && *at != c) ++at;
    return static_cast<int>(at - bytes) + 1;
}

// Whether text holds any of the bytes a, b, c and d; sixteen bytes at a time
// where the processor allows, for texts of some length such as addresses.
inline bool HoldsAnyOf(std::string_view text, char a, char b, char c, char d) {
    const char* at = text.data();
    const char* const stop = at + text.size();
#if defined(__SSE2__)
    const __m128i wantedA = _mm_set1_epi8(a);
    const __m128i wantedB = _mm_set1_epi8(b);
    const __m128i wantedC = _mm_set1_epi8(c);
    const __m128i wantedD = _mm_set1_epi8(d);
    for (; stop - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, wantedA), _mm_cmpeq_epi8(block, wantedB)),
            _mm_or_si128(_mm_cmpeq_epi8(block, wantedC), _mm_cmpeq_epi8(block, wantedD)));
        if (_mm_movemask_epi8(found) != 0) return true;
    }
#endif
    for (; at < stop; ++at) {
        if (*at == a || *at == b || *at == c || *at == d) return true;
    }
    return false;
}

inline int EndOf(std::string_view text) {
    return static_cast<int>(text.size()) + 1;
}

inline int ReadSpaces(std::string_view text, int position) {
    if (position < 1) position = 1;
    const int end = EndOf(text);
    while (position < end && IsHTMLSpace(text[static_cast<std::size_t>(position - 1)])) ++position;
    return position < end ? position : end;
}

inline int ReadToChar(std::string_view text, int position, char c) {
    return ScanToChar(text, position, EndOf(text), c);
}

// To the first white space, "/" or ">".
inline int ReadHTMLTagName(std::string_view text, int position) {
    static constexpr TByteSet kStops("/>", true);
    return ScanTo(text, position, EndOf(text), kStops);
}

// To the first white space, "=" or ">"; a "/" belongs to the name.
inline int ReadParamName(std::string_view text, int position) {
    static constexpr TByteSet kStops("=>", true);
    return ScanTo(text, position, EndOf(text), kStops);
}

// To the first white space or ">".
inline int ReadBareValue(std::string_view text, int position) {
    static constexpr TByteSet kStops(">", true);
    return ScanTo(text, position, EndOf(text), kStops);
}

// Where the name of the tag whose "<" is at position starts: after white
// space and a "/" (which makes the tag a closing one).
inline int TagNameStart(std::string_view text, int position) {
    const int p = ReadSpaces(text, position + 1);
    return p < EndOf(text) && text[static_cast<std::size_t>(p - 1)] == '/' ? p + 1 : p;
}

// Past the first ">": a comment ends there even inside its text.
inline int ReadHTMLComment(std::string_view text, int position) {
    const int close = ReadToChar(text, position, '>');
    return close < EndOf(text) ? close + 1 : close;
}

}  // namespace quillon
