// libFuzzer target for the segment records of a paused download
// ("Segments.dat") and their checks ("SegmentChecks.dat").
//
// The input up to its first NUL byte is the segment file, the rest the check
// file. Each run checks that what reads from them (the files may also be
// refused with the reader's error) written, read into another transfer slot
// and written again gives the same texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/Downloading.h"
#include "foundation/Exceptions.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;
using quillon::fuzz::ScratchFolder;
using quillon::fuzz::WriteFile;

void Reset(TDownloadClient& client) {
    client.PausedSegments.clear();
    client.QueuedSegments.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TDownloader pool;
    static TDownloadClient& first = pool.NewClient();
    static TDownloadClient& second = pool.NewClient();
    Reset(first);
    Reset(second);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string segments = ScratchFolder() + "Segments.dat";
    const std::string checks = ScratchFolder() + "SegmentChecks.dat";
    WriteFile(segments, input.substr(0, nul));
    WriteFile(checks, nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

    try {
        first.ReadSegments(segments);
        first.ReadSegmentChecks(checks);
    } catch (const Exception&) {
    }
    const std::string segmentsText = first.SegmentsText();
    const std::string checksText = first.SegmentChecksText();

    WriteFile(segments, segmentsText);
    WriteFile(checks, checksText);
    second.ReadSegments(segments);
    second.ReadSegmentChecks(checks);
    Require(second.SegmentsText() == segmentsText, "segment records read again differ",
            segmentsText, second.SegmentsText());
    Require(second.SegmentChecksText() == checksText, "segment checks read again differ",
            checksText, second.SegmentChecksText());
    return 0;
}
