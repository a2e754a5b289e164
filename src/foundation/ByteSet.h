#pragma once

// TByteSet: a set of bytes answered by one table lookup, for scanning loops
// and for the tests of a text against a few bytes (which the standard
// library's find_first_of makes a search of the set for every byte).

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace quillon {

class TByteSet {
public:
    // bytes, and with withSpaces every byte below 33 (white space as HTML
    // readers take it).
    constexpr TByteSet(std::string_view bytes, bool withSpaces) : members_{} {
        for (int c = 0; withSpaces && c < 33; ++c) members_[static_cast<std::size_t>(c)] = true;
        for (const char c : bytes) members_[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool Contains(char c) const { return members_[static_cast<unsigned char>(c)]; }

    // Whether text holds any byte of the set.
    bool ContainedIn(std::string_view text) const {
        return std::any_of(text.begin(), text.end(), [this](char c) { return Contains(c); });
    }
    // The position of the last byte of text in the set; npos when none is.
    std::size_t FindLastIn(std::string_view text) const {
        for (std::size_t i = text.size(); i > 0; --i)
            if (Contains(text[i - 1])) return i - 1;
        return std::string_view::npos;
    }

private:
    std::array<bool, 256> members_;
};

}  // namespace quillon
