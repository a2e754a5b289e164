#include "engine/WorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace quillon {

struct TWorkerPool::TWorker {
    std::condition_variable Wake;
    std::function<void()> Task;  // handed over by Start while the thread waited
    std::thread Thread;
};

TWorkerPool::TWorkerPool(int threads) : limit_(std::max(1, threads)) {}

TWorkerPool::~TWorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        for (TWorker* worker : waiting_) worker->Wake.notify_one();
    }
    // A task that is still running may start another, and so a thread.
    for (std::size_t i = 0;; ++i) {
        TWorker* worker = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (i == workers_.size()) break;
            worker = workers_[i].get();
        }
        worker->Thread.join();
    }
}

void TWorkerPool::Start(std::function<void()> task, int priority) {
    const std::lock_guard lock(mutex_);
    // A thread waits only while nothing is queued, so a waiting one takes the
    // task at once whatever its priority.
    if (!waiting_.empty()) {
        TWorker* worker = waiting_.back();
        waiting_.pop_back();
        worker->Task = std::move(task);
        worker->Wake.notify_one();
        return;
    }
    if (static_cast<int>(workers_.size()) < limit_) {
        workers_.push_back(std::make_unique<TWorker>());
        TWorker& worker = *workers_.back();
        worker.Task = std::move(task);
        worker.Thread = std::thread([this, &worker] { Work(worker); });
        pthread_setname_np(worker.Thread.native_handle(), "quillon-page");
        return;
    }
    queued_[priority].push_back(std::move(task));
}

int TWorkerPool::Waiting() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(waiting_.size());
}

std::function<void()> TWorkerPool::TakeQueued() {
    if (queued_.empty()) return {};
    const auto first = queued_.begin();
    std::function<void()> task = std::move(first->second.front());
    first->second.pop_front();
    if (first->second.empty()) queued_.erase(first);
    return task;
}

void TWorkerPool::Work(TWorker& self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::function<void()> task = self.Task ? std::exchange(self.Task, nullptr) : TakeQueued();
        if (task) {
            lock.unlock();
            task();
            task = nullptr;  // what it holds goes before the lock is taken again
            lock.lock();
            continue;
        }
        if (closing_) return;
        waiting_.push_back(&self);
        self.Wake.wait(lock, [this, &self] { return self.Task != nullptr || closing_; });
        if (self.Task == nullptr) std::erase(waiting_, &self);
    }
}

}  // namespace quillon
