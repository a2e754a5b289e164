#pragma once

// TBoundedStarts: work started on a thread pool, at most a limit of it at a
// time. What comes past the limit waits, in the order it came, and the work
// that ends hands its place to the next waiting one, so that no thread has to
// come back to start it.
//
// Not locked: its owner calls it under the lock that guards the rest of the
// state its workers share.

#include <deque>
#include <optional>
#include <utility>

namespace quillon {

template <typename T>
class TBoundedStarts {
public:
    explicit TBoundedStarts(int limit) : limit_(limit) {}

    // Takes a place for item and gives it back to be started now, or keeps
    // it waiting (nullopt).
    std::optional<T> Enter(T item) {
        if (holding_ >= limit_) {
            waiting_.push_back(std::move(item));
            return std::nullopt;
        }
        ++holding_;
        return item;
    }

    // Gives a place back. With handOver, the first waiting item takes it and
    // is given back to be started now; otherwise, or with none waiting, the
    // place is free (nullopt).
    std::optional<T> Leave(bool handOver = true) {
        if (!handOver || waiting_.empty()) {
            --holding_;
            return std::nullopt;
        }
        T next = std::move(waiting_.front());
        waiting_.pop_front();
        return next;
    }

private:
    const int limit_;
    int holding_ = 0;
    std::deque<T> waiting_;
};

}  // namespace quillon
