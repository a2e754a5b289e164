/*
 * Keeps a feed's items in one vector. AddItem puts a new item at the front, and InsertItem either
 * appends or, with KeepNewestFirst, keeps the vector ordered newest first. MarkRead sets read
 * marks from saved keys, and iterators created here walk this same vector.
 */
#include "news/RSSData.h"

#include <algorithm>
#include <set>

#include "news/RSSIterator.h"

namespace quillon {

TRSSItem& TRSSData::AddItem() {
    TRSSItem item;
    item.PubDate = Now();
    items_.insert(items_.begin(), std::move(item));
    return items_.front();
}

// For example, with dates [5,3,3,1], inserting a 3 skips the 1 and stops at the last 3, giving
// [5,3,3,new 3,1], so equal dates keep their arrival order. Undated items always go to the end.
TRSSItem& TRSSData::InsertItem(TRSSItem item) {
    if (!KeepNewestFirst || item.PubDate == 0) {
        items_.push_back(std::move(item));
        return items_.back();
    }
    // After the last item, counting from the end, that is not older.
    auto place = items_.end();
    while (place != items_.begin() && std::prev(place)->PubDate < item.PubDate) --place;
    return *items_.insert(place, std::move(item));
}

void TRSSData::SetDateFromItems() {
    if (!DateFromItems) return;
    // Only raises PubDate; a newer date that is already set is never lowered.
    for (const TRSSItem& item : items_) PubDate = std::max(PubDate, item.PubDate);
}

std::unique_ptr<TRSSIterator> TRSSData::CreateIterator() {
    return std::make_unique<TRSSIterator>(*this);
}

void TRSSData::MarkRead(const std::vector<std::string>& keys) {
    const std::set<std::string> wanted(keys.begin(), keys.end());
    for (TRSSItem& item : items_)
        if (wanted.count(item.Key()) != 0) item.Read = true;
}

}  // namespace quillon
