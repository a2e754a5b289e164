// libFuzzer target for the news feed reader (RSS 0.91, 0.92, 1.0 and 2.0)
// and the RSS 2.0 writer.
//
// The input is a feed. Each run checks that:
// - a feed is either read or refused with the reader's error;
// - no more than the item limit is kept;
// - what was read, written as RSS 2.0, read and written again gives the
//   same text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "foundation/Exceptions.h"
#include "news/RSSData.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TRSSData feed;
    try {
        feed.LoadFromText(text, false);
    } catch (const Exception&) {
        return 0;
    }
    Require(feed.ItemCount() <= TRSSData::kMaxItems, "a feed kept more than the item limit");

    feed.Format = rf20;
    const std::string written = feed.Text();
    TRSSData reread;
    try {
        reread.LoadFromText(written, false);
    } catch (const Exception& error) {
        Require(false, "a written feed does not read", written, error.what());
    }
    reread.Format = rf20;
    const std::string again = reread.Text();
    Require(again == written, "a feed written, read and written again differs", written, again);
    return 0;
}
