/*
 * Builds the queue by computing each site's next download time from its one-off schedule, repeat
 * setting and last attempt. Each item is inserted at its sorted place, so the vector stays ordered
 * without a final sort. Unqueue clears the site's schedule fields and drops its item.
 */
#include "app/SiteQueue.h"

#include <algorithm>

#include "foundation/Exceptions.h"
#include "sitemodel/Schedules.h"
#include "sitemodel/Site.h"
#include "sitemodel/SiteList.h"

namespace quillon {

std::string QueueTypeText(TQueueType type) {
    return type == qtScheduled ? "Scheduled" : "AutoUpdate";
}

void TQueue::Rebuild(TSiteList& sites, TDateTime now) {
    items_.clear();
    for (int i = 0; i < sites.Count(); ++i) {
        TSite& site = sites.Item(i);
        const TOneOffSchedule oneOff{site.SchWhen(), site.SchDay(), site.SchDate(),
                                     site.SchTime()};
        const TDateTime when =
            NextDownloadTime(now, oneOff, site.EffectiveRepeat(), site.LastAttempt());
        // A time of 0 means the site has nothing due, so it gets no item.
        if (when == 0) continue;
        // After every item due no later: equal times keep the list order.
        const auto place = std::upper_bound(
            items_.begin(), items_.end(), when,
            [](TDateTime time, const TQueueItem& item) { return time < item.Time; });
        // Items hold raw site pointers, so a Rebuild is needed after the site list changes.
        items_.insert(place,
                      TQueueItem{when, &site, site.SchWhen() == 2 ? qtScheduled : qtAutoUpdate});
    }
}

void TQueue::Unqueue(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size()))
        throw Exception("Queue index out of bounds (" + std::to_string(index) + ")");
    // The bounds check comes first, so the size_t conversion never sees a negative index.
    TSite& site = *items_[static_cast<std::size_t>(index)].Site;
    site.SetSchWhen(1);
    site.SetUpdWhen(0);
    items_.erase(items_.begin() + index);
}

}  // namespace quillon
