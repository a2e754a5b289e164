#pragma once

// Hash tables from byte-string keys to 32-bit values, with open addressing and
// linear probing. The file list and the link list index their records with them,
// so a table may hold hundreds of thousands of keys and is looked up for every
// link: lookups neither allocate nor copy the key.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// One item of a table: its key as it was inserted, and its value.
using THashItemEvent = std::function<void(std::string_view key, std::int32_t value)>;

// The number of slots a table gets for a requested size: the smallest prime not
// below it, where an even request is made odd first (2 stays 2, 0 and 1 give 2).
// Requests above 16,801,801 are used as they are.
std::size_t HashTableSize(std::size_t requested);

// The ELF hash of the bytes of key. The result has its top four bits clear.
std::uint32_t ElfHash(std::string_view key);

// Keys compare case-insensitively unless the table is created case-sensitive;
// case folding covers the ASCII letters only, other bytes compare as they are.
// A case-insensitive table hashes the upper-cased key, so keys differing only in
// case land on the same slot.
//
// The table grows to the prime >= 2 * size + 1 once more than two thirds of its
// slots are used, and shrinks to about half its size when a Delete leaves it less
// than one sixth full (but never below 11 slots by shrinking). Slots of deleted
// items are reused by later inserts; when they and the used slots together fill
// three quarters of the table it is rebuilt at the same size, so a probe always
// meets an empty slot soon.
//
// Not thread-safe; owners lock around it.
class ThtHashTableLinear {
public:
    explicit ThtHashTableLinear(std::size_t size, bool caseSensitive = false);

    ThtHashTableLinear(const ThtHashTableLinear&) = delete;
    ThtHashTableLinear& operator=(const ThtHashTableLinear&) = delete;

    // Called with every item that Delete or Clear removes, after the table has
    // been updated (the callback may use the table). Resizing calls it for
    // nothing, and neither does destroying the table: owners that must see every
    // item go call Clear first.
    THashItemEvent OnDelete;

    std::optional<std::int32_t> Find(std::string_view key) const;

    // Raises "ThtHashTableLinear.Insert: duplicate key" when the key is present.
    void Insert(std::string_view key, std::int32_t value);

    // Raises "ThtHashTableLinear.Delete: key not found" when the key is absent.
    void Delete(std::string_view key);

    // Removes every item and keeps the size.
    void Clear();

    // Calls onWalk for every item in slot order; raises "WalkTable - OnWalk must be
    // assigned" when onWalk is empty. onWalk must not change the table.
    void WalkTable(const THashItemEvent& onWalk) const;

    std::size_t Count() const { return count_; }
    std::size_t Size() const { return slots_.size(); }
    bool CaseSensitive() const { return caseSensitive_; }

private:
    enum class SlotState : std::uint8_t { Empty, Deleted, Used };

    struct Slot {
        std::string key;
        std::uint32_t hash = 0;  // of the key as the table hashes it; kept for rebuilding
        std::int32_t value = 0;
        SlotState state = SlotState::Empty;
    };

    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

    struct ProbeResult {
        std::size_t found = kNoSlot;  // slot holding the key
        std::size_t free = kNoSlot;   // first deleted or empty slot met before it
    };

    std::uint32_t HashOf(std::string_view key) const;
    bool SameKey(const Slot& slot, std::uint32_t hash, std::string_view key) const;
    ProbeResult Probe(std::string_view key, std::uint32_t hash) const;
    void Rebuild(std::size_t newSize);

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    std::size_t deleted_ = 0;
    bool caseSensitive_;
};

// A case-insensitive table for keys given as characters and a length: the ELF
// hash runs over the upper-cased characters.
class TPCHashTableLinear : public ThtHashTableLinear {
public:
    explicit TPCHashTableLinear(std::size_t size) : ThtHashTableLinear(size, false) {}
};

}  // namespace quillon
