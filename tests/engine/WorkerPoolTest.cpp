// The page workers' pool: queued tasks by priority, every started task run
// before the pool is gone, and a new task for the thread that waited last.

#include "engine/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon {
namespace {

// Waits (up to five seconds) until pool has count threads waiting.
bool WaitForWaiting(const TWorkerPool& pool, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pool.Waiting() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(WorkerPoolTest, QueuedTasksRunByPriorityThenInTheOrderStartedAndAllBeforeThePoolIsGone) {
    std::mutex mutex;
    std::vector<std::string> order;
    {
        TWorkerPool pool(1);
        std::latch busy(1);
        std::promise<void> release;
        pool.Start([&busy, released = release.get_future().share()] {
            busy.count_down();
            released.wait();
        });
        busy.wait();  // the only thread is busy: the tasks below are queued
        const std::vector<std::pair<std::string, int>> tasks = {
            {"low 1", 0}, {"high 1", 1}, {"low 2", 0}, {"high 2", 1}, {"top", 5}};
        for (const auto& [name, priority] : tasks) {
            pool.Start(
                [&mutex, &order, name] {
                    const std::lock_guard lock(mutex);
                    order.push_back(name);
                },
                priority);
        }
        release.set_value();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"top", "high 1", "high 2", "low 1", "low 2"}));
}

TEST(WorkerPoolTest, ATaskGoesToTheThreadThatBeganWaitingLast) {
    TWorkerPool pool(2);
    std::promise<void> releaseFirst, releaseSecond;
    std::promise<std::thread::id> first, second;
    std::latch bothBusy(2);
    pool.Start([&, released = releaseFirst.get_future().share()] {
        first.set_value(std::this_thread::get_id());
        bothBusy.count_down();
        released.wait();
    });
    pool.Start([&, released = releaseSecond.get_future().share()] {
        second.set_value(std::this_thread::get_id());
        bothBusy.count_down();
        released.wait();
    });
    bothBusy.wait();  // two threads, one task each
    const std::thread::id secondThread = second.get_future().get();
    ASSERT_NE(first.get_future().get(), secondThread);

    releaseFirst.set_value();
    ASSERT_TRUE(WaitForWaiting(pool, 1));
    releaseSecond.set_value();
    ASSERT_TRUE(WaitForWaiting(pool, 2));

    for (int round = 0; round < 3; ++round) {
        std::promise<std::thread::id> ranOn;
        pool.Start([&ranOn] { ranOn.set_value(std::this_thread::get_id()); });
        EXPECT_EQ(ranOn.get_future().get(), secondThread) << "round " << round;
        ASSERT_TRUE(WaitForWaiting(pool, 2));
    }
}

}  // namespace
}  // namespace quillon
