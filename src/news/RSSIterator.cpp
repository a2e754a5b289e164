/*
 * Filters and moves a cursor over one feed's items. Matches applies the product, read, version and
 * category rules. Seek scans from a start index in one direction and stores the first match, or -1
 * when there is none. After -1, Next restarts at item 0, while Previous starts at -2 and finds
 * nothing.
 */
#include "news/RSSIterator.h"

#include "foundation/SysUtil2.h"
#include "news/RSSData.h"

namespace quillon {
namespace {

bool ContainsText(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& entry : list)
        if (SameText(entry, text)) return true;
    return false;
}

}  // namespace

bool TRSSIterator::Matches(const TRSSItem& item) const {
    // When either list is empty, there is no product filter.
    if (!Products.empty() && !item.Products.empty() && !ProductsOverlap(item.Products, Products))
        return false;
    if (!IncludeRead && item.Read) return false;
    if (Version != 0) {
        if (item.MinVersion != 0 && Version < item.MinVersion) return false;
        // A nonzero limit requires a version below it. For example, limit 312 with version 312
        // excludes the item, and a negative limit excludes it for every nonzero Version.
        if (item.VersionLimit != 0 && !(item.VersionLimit > 0 && Version < item.VersionLimit))
            return false;
    }
    if (!IncludeCategories.empty() && !ContainsText(IncludeCategories, item.Category)) return false;
    // Exclusion applies even to categories that are also in IncludeCategories.
    return !ContainsText(ExcludeCategories, item.Category);
}

bool TRSSIterator::Seek(int index, int step) {
    const int count = static_cast<int>(feed_.ItemCount());
    for (; index >= 0 && index < count; index += step) {
        if (Matches(feed_.Item(static_cast<std::size_t>(index)))) {
            index_ = index;
            return true;
        }
    }
    index_ = -1;
    return false;
}

bool TRSSIterator::First() {
    return Seek(0, 1);
}

bool TRSSIterator::Next() {
    return Seek(index_ + 1, 1);
}

bool TRSSIterator::Last() {
    return Seek(static_cast<int>(feed_.ItemCount()) - 1, -1);
}

bool TRSSIterator::Previous() {
    return Seek(index_ - 1, -1);
}

TRSSItem* TRSSIterator::Current() const {
    // Checked against the current count, since the items may have been cleared since the last
    // move.
    if (index_ < 0 || index_ >= static_cast<int>(feed_.ItemCount())) return nullptr;
    return &feed_.Item(static_cast<std::size_t>(index_));
}

}  // namespace quillon
