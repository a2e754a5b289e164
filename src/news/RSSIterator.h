#pragma once

// A filtered cursor over the items of a feed: by product, program version,
// read mark and category.

#include <string>
#include <vector>

namespace quillon {

class TRSSData;
struct TRSSItem;

class TRSSIterator {
public:
    // The feed must outlive the iterator.
    explicit TRSSIterator(TRSSData& feed) : feed_(feed) {}

    std::vector<std::string> Products;  // empty = every item
    int Version = 0;                    // 0 = any
    bool IncludeRead = true;
    std::vector<std::string> IncludeCategories;  // empty = every category
    std::vector<std::string> ExcludeCategories;

    // Each move returns whether a matching item was found; without one the
    // index becomes -1.
    bool First();
    bool Next();
    bool Last();
    bool Previous();

    int Index() const { return index_; }
    // Null when the index is not on an item.
    TRSSItem* Current() const;
    bool Matches(const TRSSItem& item) const;

private:
    // From index on, stepping by step (+1 or -1).
    bool Seek(int index, int step);

    TRSSData& feed_;
    int index_ = -1;
};

}  // namespace quillon
