#include "engine/ParserPool.h"

#include <utility>

namespace quillon {

std::unique_ptr<TFastStripParser> TParserPool::Take() {
    {
        const std::lock_guard lock(mutex_);
        if (!parsers_.empty()) {
            std::unique_ptr<TFastStripParser> parser = std::move(parsers_.back());
            parsers_.pop_back();
            return parser;
        }
    }
    return std::make_unique<TFastStripParser>();
}

void TParserPool::GiveBack(std::unique_ptr<TFastStripParser> parser) {
    const std::lock_guard lock(mutex_);
    parsers_.push_back(std::move(parser));
}

void TParserPool::Clear() {
    std::vector<std::unique_ptr<TFastStripParser>> kept;
    {
        const std::lock_guard lock(mutex_);
        kept.swap(parsers_);
    }
    // Freed outside the lock: large readings take a while to give back.
}

}  // namespace quillon
