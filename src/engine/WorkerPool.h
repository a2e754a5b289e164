#pragma once

// TWorkerPool: a fixed number of threads that run tasks, higher priorities
// first and, within one priority, in the order they were started. A task
// started while threads wait goes to the thread that began waiting last. Under
// a light load (pages arriving one by one over a slow line) one thread then
// runs the steps of a page one after the other on the caches it left warm,
// where handing each step to the thread that has waited longest made the steps
// of a page alternate between threads and cores.
//
// Start may be called from any thread, also from a task. Destroying the pool
// runs every task started, also those the tasks start, to its end and then
// ends the threads; nothing else may start one meanwhile.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quillon {

class TWorkerPool {
public:
    // At least one thread; each is made when a task first needs it.
    explicit TWorkerPool(int threads);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    void Start(std::function<void()> task, int priority = 0);
    int ThreadCount() const { return limit_; }
    // The threads waiting for a task.
    int Waiting() const;

private:
    struct TWorker;

    void Work(TWorker& self);
    // The next queued task, or none (called with the lock held).
    std::function<void()> TakeQueued();

    const int limit_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<TWorker>> workers_;
    std::vector<TWorker*> waiting_;  // the last one began waiting last
    std::map<int, std::deque<std::function<void()>>, std::greater<>> queued_;  // by priority
    bool closing_ = false;
};

}  // namespace quillon
