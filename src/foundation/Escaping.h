#pragma once

// Percent, XML, script and backslash escaping of byte strings, and the table of
// named HTML entities. Every function keeps no state and may be called from any
// thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// A set of byte values.
class ByteSet {
public:
    constexpr ByteSet() = default;
    constexpr ByteSet(std::initializer_list<unsigned char> bytes) {
        for (const unsigned char b : bytes) Add(b);
    }
    constexpr ByteSet& Add(unsigned char b) {
        words_[b >> 6] |= std::uint64_t{1} << (b & 63);
        return *this;
    }
    constexpr ByteSet& AddRange(unsigned char first, unsigned char last) {
        for (unsigned b = first; b <= last; ++b) Add(static_cast<unsigned char>(b));
        return *this;
    }
    constexpr bool Contains(unsigned char b) const { return (words_[b >> 6] >> (b & 63)) & 1; }

private:
    std::array<std::uint64_t, 4> words_{};
};

// Every byte in set becomes "%" and two uppercase hexadecimal digits; a space
// not in set becomes "+".
std::string QuoteChars(std::string_view text, const ByteSet& set);

// A value for a query string: control bytes, space, "#", "%", "+" and "=" are
// percent-encoded. UnQuoteChars gives back the original text.
std::string EncodeQueryValue(std::string_view text);

// A value for a submitted form: as EncodeQueryValue, and also "$", "&" and "/".
std::string EncodeFormValue(std::string_view text);

// Every "%" and the two bytes after it become the byte they spell in
// hexadecimal, a space when they are not hexadecimal digits. A "%" with fewer
// than two bytes after it stays. "+" stays "+".
std::string UnQuoteChars(std::string_view text);

// "&", "<", ">" to and from "&amp;", "&lt;", "&gt;" (decoding ignores case).
std::string XMLEncode(std::string_view text);
std::string XMLDecode(std::string_view text);

// The same for a value stored inside double quotes: '"' is written as
// "&quot;" as well, and read back. Exact for every text the encoder wrote.
std::string XMLEncodeAttribute(std::string_view text);
std::string XMLDecodeAttribute(std::string_view text);

// Text for a script string literal: a backslash before every backslash, and
// quotes as "\\x22" and "\\x27", so that the text ends no string literal and
// no attribute value the script stands in.
std::string JSEscape(std::string_view text);

// Backslash escaping of values in the program's tag files: line feed, carriage
// return, double quote, "<", ">" and backslash become "\N", "\R", "\Q", "\L",
// "\G" and "\\". DeEscapeString accepts the letters in either case, drops a
// backslash before any other byte and keeps a lone backslash at the end.
std::string EscapeString(std::string_view text);
std::string DeEscapeString(std::string_view text);

// The named HTML 4 Latin-1 entities ("eacute" = 233). Names match with their
// case. The one instance is built on first use and only read afterwards.
class TEscapeList {
public:
    static const TEscapeList& Instance();

    // Code of the entity called name (without "&" and ";"), or -1.
    int Find(std::string_view name) const;

    // Every "&name;" whose name is known replaced by its byte; other text,
    // unknown names and an "&" without a later ";" stay as they are. With
    // numericAscii, "&#NN;" and "&#xNN;" are decoded too for codes 1 to 127,
    // which are the same bytes whatever the page's character set.
    std::string DecodeEntities(std::string_view text, bool numericAscii = false) const;

    TEscapeList(const TEscapeList&) = delete;
    TEscapeList& operator=(const TEscapeList&) = delete;

private:
    struct Entry {
        std::string_view name;
        unsigned char code;
    };

    TEscapeList();

    std::vector<Entry> entries_;  // sorted by name, bytewise
    std::size_t longestName_ = 0;
};

}  // namespace quillon
