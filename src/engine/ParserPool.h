#pragma once

// Link parsers kept for the next page: a parser keeps the memory of the
// largest page it read, so reusing one saves its allocations. Any thread may
// take and give back.

#include <memory>
#include <mutex>
#include <vector>

#include "html/StripParser.h"

namespace quillon {

class TParserPool {
public:
    // A kept parser, or a new one when none is kept.
    std::unique_ptr<TFastStripParser> Take();
    void GiveBack(std::unique_ptr<TFastStripParser> parser);
    // Frees the kept parsers.
    void Clear();

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<TFastStripParser>> parsers_;
};

}  // namespace quillon
