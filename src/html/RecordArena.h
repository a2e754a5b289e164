#pragma once

// Storage for the records of one parser: records are taken in order and given
// back all at once (or the most recent ones first), and their memory is kept
// for the next read, so that reading a page allocates nothing once the parser
// has read a page of that size. Records never move while the arena lives, and
// each is found again by its number, the order in which it was taken.

#include <cstddef>
#include <memory>
#include <vector>

namespace quillon {

template <typename Record>
class TRecordArena {
public:
    // The next record, as the previous user left it; callers reset it.
    Record& Take() {
        if (used_ == chunks_.size() * kChunkSize) {
            chunks_.push_back(std::make_unique<Record[]>(kChunkSize));
        }
        return At(used_++);
    }
    // Gives back the count records taken last.
    void GiveBack(std::size_t count) { used_ -= count; }
    void GiveBackAll() { used_ = 0; }

    // The records taken and not given back, numbered from 0.
    std::size_t Count() const { return used_; }
    Record& At(std::size_t number) const {
        return chunks_[number / kChunkSize][number % kChunkSize];
    }

private:
    // Large enough that the chunk list stays short for a page of millions of
    // records, small enough that a small page does not take much.
    static constexpr std::size_t kChunkSize = 1024;

    std::vector<std::unique_ptr<Record[]>> chunks_;
    std::size_t used_ = 0;
};

}  // namespace quillon
