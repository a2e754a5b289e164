#include "foundation/HashLinP.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

// Above this the size asked for is taken as it is, without a prime search.
constexpr std::size_t kLargestPrimeSize = 16'801'801;

// Shrinking stops here so that a table emptied by deletions does not rebuild
// itself at every insert and delete of its last few items.
constexpr std::size_t kSmallestShrunkSize = 11;

constexpr std::array<unsigned char, 256> MakeUpperTable() {
    std::array<unsigned char, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        table[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    return table;
}

constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}
unsigned char UpperByte(char c) {
    return kUpper[Byte(c)];
}

// Per byte: h = h * 16 + code; the top four bits g of h are folded into bits
// 4..7 (h xor g >> 24) and cleared. Written without a branch, as the fold is
// taken about half the time on long keys and mispredicts.
template <unsigned char (*Code)(char)>
std::uint32_t ElfHashOf(std::string_view key) {
    std::uint32_t h = 0;
    for (const char c : key) {
        h = (h << 4) + Code(c);
        h = (h & 0x0FFFFFFFu) ^ ((h >> 24) & 0xF0u);
    }
    return h;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && UpperByte(a[i]) != UpperByte(b[i])) return false;
    }
    return true;
}

bool IsOddPrime(std::size_t n) {
    for (std::size_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}

}  // namespace

std::size_t HashTableSize(std::size_t requested) {
    if (requested > kLargestPrimeSize) return requested;
    if (requested <= 2) return 2;
    std::size_t n = requested | 1;
    while (!IsOddPrime(n)) n += 2;
    return n;
}

std::uint32_t ElfHash(std::string_view key) {
    return ElfHashOf<Byte>(key);
}

ThtHashTableLinear::ThtHashTableLinear(std::size_t size, bool caseSensitive)
    : slots_(HashTableSize(size)), caseSensitive_(caseSensitive) {}

std::uint32_t ThtHashTableLinear::HashOf(std::string_view key) const {
    return caseSensitive_ ? ElfHashOf<Byte>(key) : ElfHashOf<UpperByte>(key);
}

bool ThtHashTableLinear::SameKey(const Slot& slot, std::uint32_t hash, std::string_view key) const {
    if (slot.hash != hash) return false;
    return caseSensitive_ ? slot.key == key : EqualIgnoringCase(slot.key, key);
}

// Walks from the key's home slot past used and deleted slots until the key or
// an empty slot; at most once round the table.
ThtHashTableLinear::ProbeResult ThtHashTableLinear::Probe(std::string_view key,
                                                          std::uint32_t hash) const {
    ProbeResult result;
    const std::size_t size = slots_.size();
    std::size_t i = hash % size;
    for (std::size_t step = 0; step < size; ++step) {
        const Slot& slot = slots_[i];
        switch (slot.state) {
            case SlotState::Empty:
                if (result.free == kNoSlot) result.free = i;
                return result;
            case SlotState::Deleted:
                if (result.free == kNoSlot) result.free = i;
                break;
            case SlotState::Used:
                if (SameKey(slot, hash, key)) {
                    result.found = i;
                    return result;
                }
                break;
            default:
                throw Exception("ThtHashTableLinear.htlFindPrim: invalid element state");
        }
        if (++i == size) i = 0;
    }
    return result;
}

std::optional<std::int32_t> ThtHashTableLinear::Find(std::string_view key) const {
    const ProbeResult probe = Probe(key, HashOf(key));
    if (probe.found == kNoSlot) return std::nullopt;
    return slots_[probe.found].value;
}

void ThtHashTableLinear::Insert(std::string_view key, std::int32_t value) {
    const std::uint32_t hash = HashOf(key);
    const ProbeResult probe = Probe(key, hash);
    if (probe.found != kNoSlot) throw Exception("ThtHashTableLinear.Insert: duplicate key");
    if (probe.free == kNoSlot) throw Exception("ThtHashTableLinear.Insert: table is full");

    Slot& slot = slots_[probe.free];
    if (slot.state == SlotState::Deleted) --deleted_;
    slot.key.assign(key);
    slot.hash = hash;
    slot.value = value;
    slot.state = SlotState::Used;
    ++count_;

    const std::size_t size = slots_.size();
    if (3 * count_ > 2 * size) {
        Rebuild(HashTableSize(2 * size + 1));
    } else if (4 * (count_ + deleted_) > 3 * size) {
        Rebuild(size);
    }
}

void ThtHashTableLinear::Delete(std::string_view key) {
    const ProbeResult probe = Probe(key, HashOf(key));
    if (probe.found == kNoSlot) throw Exception("ThtHashTableLinear.Delete: key not found");

    Slot& slot = slots_[probe.found];
    const std::string removedKey = std::exchange(slot.key, std::string());
    const std::int32_t removedValue = slot.value;
    slot.state = SlotState::Deleted;
    ++deleted_;
    const std::size_t countBefore = count_--;

    const std::size_t size = slots_.size();
    if (6 * countBefore - 6 < size) {
        const std::size_t shrunk = HashTableSize(std::max((size - 1) / 2, kSmallestShrunkSize));
        if (shrunk < size) Rebuild(shrunk);
    }
    if (OnDelete) OnDelete(removedKey, removedValue);
}

void ThtHashTableLinear::Clear() {
    std::vector<Slot> removed = std::exchange(slots_, std::vector<Slot>(slots_.size()));
    count_ = 0;
    deleted_ = 0;
    if (!OnDelete) return;
    for (const Slot& slot : removed) {
        if (slot.state == SlotState::Used) OnDelete(slot.key, slot.value);
    }
}

void ThtHashTableLinear::WalkTable(const THashItemEvent& onWalk) const {
    if (!onWalk) throw Exception("WalkTable - OnWalk must be assigned");
    for (const Slot& slot : slots_) {
        if (slot.state == SlotState::Used) onWalk(slot.key, slot.value);
    }
}

// Re-inserts every item in slot order into newSize fresh slots, dropping the
// deleted ones.
void ThtHashTableLinear::Rebuild(std::size_t newSize) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(newSize));
    deleted_ = 0;
    for (Slot& item : old) {
        if (item.state != SlotState::Used) continue;
        std::size_t i = item.hash % newSize;
        while (slots_[i].state != SlotState::Empty) {
            if (++i == newSize) i = 0;
        }
        slots_[i] = std::move(item);
    }
}

}  // namespace quillon
