#pragma once

// The identifier table shared by every HTML parser in the process: tag and
// attribute names mapped to small numbers given out from 0 upwards in order of
// first registration. Parsers, iterators and link rewriters compare names by
// these numbers, so a number, once given, keeps its meaning for the life of the
// process: the table is only ever appended to.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "foundation/HashLinP.h"

namespace quillon {

// Names match ignoring the case of ASCII letters; the table keeps the form in
// which a name was first registered. Safe for use from several threads at once:
// look-ups share a lock, registration takes it alone. References returned by
// Name stay valid as the table grows.
class TIdentifiers {
public:
    TIdentifiers();
    TIdentifiers(const TIdentifiers&) = delete;
    TIdentifiers& operator=(const TIdentifiers&) = delete;

    // The number of the name, or -1 when it is not registered.
    std::int32_t Find(std::string_view name) const;
    // The number of the name, registering it first when it is new.
    std::int32_t Register(std::string_view name);
    std::int32_t Count() const;
    // The stored form of the name numbered id; empty for a number not given out
    // (-1 among them).
    const std::string& Name(std::int32_t id) const;

private:
    mutable std::shared_mutex lock_;
    std::deque<std::string> names_;  // a deque so that references survive growth
    TPCHashTableLinear numbers_;
};

// A per-owner front for the shared table that answers repeated look-ups of
// the same names without taking the table's lock. It is keyed on the exact
// bytes of a name, so that a hit costs one short comparison; each spelling of
// a name takes its own entry and only a miss goes to the table, which ignores
// case. Entries never go stale, because numbers never change. Not thread-safe;
// each parser keeps its own.
class TIdentifierCache {
public:
    explicit TIdentifierCache(TIdentifiers& identifiers) : identifiers_(identifiers) {}

    // Here, as the reader calls it for every tag and attribute name. readable
    // is how many bytes from the start of name may be read (at least its
    // length): with a few more than the name, it is compared a word at a time.
    std::int32_t Register(std::string_view name, std::size_t readable) {
        if (name.size() > kLongestName) [[unlikely]]
            return identifiers_.Register(name);
        Entry& entry = EntryFor(name);
        if (entry.id >= 0 && entry.length == name.size() && SameWords(entry, name, readable)) {
            return entry.id;
        }
        return Fill(entry, name);
    }
    std::int32_t Register(std::string_view name) { return Register(name, name.size()); }

private:
    // Longer names, rare in HTML, always go to the table.
    static constexpr std::size_t kWords = 3;
    static constexpr std::size_t kLongestName = kWords * 8;
    struct Entry {
        std::int32_t id = -1;  // -1: empty
        std::uint8_t length = 0;
        std::uint64_t words[kWords];  // the name, zero past its end
    };
    static_assert(sizeof(Entry) == 32);
    static constexpr std::size_t kSize = 256;  // a power of two

    // Length and the first and last bytes spread names well enough for the
    // few dozen distinct names of a page.
    Entry& EntryFor(std::string_view name) {
        std::size_t slot = name.size();
        if (!name.empty()) {
            slot = slot * 31 + static_cast<unsigned char>(name.front()) * 7 +
                   static_cast<unsigned char>(name.back());
        }
        return entries_[slot & (kSize - 1)];
    }
    // Word index of name as stored in an entry: its bytes, zero past the end.
    static std::uint64_t Word(std::string_view name, std::size_t index, std::size_t readable) {
        const std::size_t start = index * 8;
        const std::size_t count = std::min<std::size_t>(name.size() - start, 8);
        std::uint64_t word = 0;
        if (start + 8 > readable) {
            std::memcpy(&word, name.data() + start, count);
            return word;
        }
        std::memcpy(&word, name.data() + start, 8);
        if (count == 8) return word;
        if constexpr (std::endian::native == std::endian::little) {
            return word & ((std::uint64_t{1} << (8 * count)) - 1);
        } else {
            return word & ~(~std::uint64_t{0} >> (8 * count));
        }
    }
    static bool SameWords(const Entry& entry, std::string_view name, std::size_t readable) {
        for (std::size_t i = 0; i * 8 < name.size(); ++i) {
            if (Word(name, i, readable) != entry.words[i]) return false;
        }
        return true;
    }
    // Looks the name up in the table and keeps it in entry.
    std::int32_t Fill(Entry& entry, std::string_view name);

    TIdentifiers& identifiers_;
    Entry entries_[kSize];
};

// The process-wide holder of the identifier table, created on first use and
// kept until the program ends.
class TParseFactory {
public:
    TIdentifiers& Identifiers() { return identifiers_; }

private:
    TIdentifiers identifiers_;
};

TParseFactory& ParseFactory();

}  // namespace quillon
