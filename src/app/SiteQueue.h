#pragma once

// The queue of sites waiting for a scheduled download, as the queued-sites
// window lists it.

#include <string>
#include <vector>

#include "foundation/DateTime.h"

namespace quillon {

class TSite;
class TSiteList;

enum TQueueType { qtScheduled = 0, qtAutoUpdate = 1 };

// "Scheduled" or "AutoUpdate".
std::string QueueTypeText(TQueueType type);

struct TQueueItem {
    TDateTime Time = 0;
    TSite* Site = nullptr;  // borrowed from the site list
    // Scheduled when the site's one-off download is set for a day (SchWhen
    // 2), AutoUpdate otherwise.
    TQueueType Type = qtAutoUpdate;
};

class TQueue {
public:
    // Every site of the list with a next download time (computed at now),
    // earliest first; sites due at the same time in list order.
    void Rebuild(TSiteList& sites, TDateTime now);

    // Takes the item's site off every schedule (no one-off download, no
    // repeating update of its own) and drops the item. Raises Exception for
    // an index outside the queue.
    void Unqueue(int index);

    const std::vector<TQueueItem>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }

private:
    std::vector<TQueueItem> items_;
};

}  // namespace quillon
