#pragma once

// Storage for the records of one parser: records are taken in order and given
// back all at once (or the most recent ones first), and their memory is kept
// for the next read, so that reading a page allocates nothing once the parser
// has read a page of that size. Records never move while the arena lives, and
// each is found again by its number, the order in which it was taken.
//
// A record also finds the arena's owner without holding a pointer to it: the
// records stand in chunks aligned to their own size, each beginning with the
// owner, so the chunk of a record is its address with the low bits cleared.
// A page may hold tens of millions of records; this keeps 8 bytes off each.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillon {

template <typename Record, typename Owner>
class TRecordArena {
public:
    explicit TRecordArena(Owner* owner) : owner_(owner) {}
    TRecordArena(const TRecordArena&) = delete;
    TRecordArena& operator=(const TRecordArena&) = delete;

    // The next record, as the previous user left it; callers reset it.
    Record& Take() {
        if (next_ == chunkEnd_) [[unlikely]]
            MoveTo(used_);
        ++used_;
        return *next_++;
    }
    // Gives back the count records taken last.
    void GiveBack(std::size_t count) {
        used_ -= count;
        next_ = chunkEnd_ = nullptr;  // the next Take finds its place
    }
    void GiveBackAll() { GiveBack(used_); }

    // The records taken and not given back, numbered from 0.
    std::size_t Count() const { return used_; }
    Record& At(std::size_t number) const {
        return chunks_[number / kPerChunk]->records[number % kPerChunk];
    }

    // The owner of the arena that holds record, which must be one of an
    // arena's records.
    static Owner& OwnerOf(const Record& record) {
        const auto chunk = reinterpret_cast<std::uintptr_t>(&record) & ~(kChunkBytes - 1);
        return *reinterpret_cast<const Chunk*>(chunk)->owner;
    }

private:
    // A chunk is large enough that the chunk list stays short for a page of
    // millions of records, and allocated apart from the heap's small blocks.
    // The count is a power of two, so that finding a record by its number is a
    // shift and a mask; the end of a chunk that it leaves over is never touched.
    static constexpr std::uintptr_t kChunkBytes = 256 * 1024;
    static constexpr std::size_t kPerChunk = std::bit_floor((kChunkBytes - 64) / sizeof(Record));

    struct alignas(kChunkBytes) Chunk {
        Owner* owner = nullptr;
        Record records[kPerChunk];
    };
    static_assert(sizeof(Chunk) == kChunkBytes);

    // Points next_ at record number, making its chunk when needed. Kept out
    // of Take, so that Take stays small enough to be inlined where records
    // are made.
    [[gnu::noinline]] void MoveTo(std::size_t number) {
        const std::size_t chunk = number / kPerChunk;
        if (chunk == chunks_.size()) {
            // Default-initialised: value-initialising would zero the unused
            // end of the chunk too, making all of it resident.
            chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
            chunks_.back()->owner = owner_;
        }
        Record* const records = chunks_[chunk]->records;
        next_ = records + number % kPerChunk;
        chunkEnd_ = records + kPerChunk;
    }

    Owner* const owner_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::size_t used_ = 0;
    // Where the next Take finds its record and the end of that record's
    // chunk; both null when Take has to look them up first.
    Record* next_ = nullptr;
    Record* chunkEnd_ = nullptr;
};

}  // namespace quillon
