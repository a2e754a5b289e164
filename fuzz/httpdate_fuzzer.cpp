// libFuzzer target for the HTTP date reader and the compact date form.
//
// The input is read both as an HTTP date and as a compact date. Each run
// checks that:
// - a text either reads or raises EConvertError (any other exception escapes
//   and is a finding);
// - a date that reads, written as an HTTP date and read again, is the same
//   second;
// - a compact date that reads is written back as the same fourteen digits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "foundation/Exceptions.h"
#include "foundation/HttpDate.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

constexpr double kHalfSecond = 0.5 / 86400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    try {
        const TDateTime date = ParseHTTPDate(text);
        if (date != 0) {
            const std::string written = FormatHTTPDate(date, "GMT");
            TDateTime again = 0;
            try {
                again = ParseHTTPDate(written);
            } catch (const EConvertError& error) {
                Require(false, "a written HTTP date does not read", text, written);
            }
            Require(std::fabs(again - date) < kHalfSecond,
                    "an HTTP date written and read again moved", text, written);
        }
    } catch (const EConvertError&) {
    }

    try {
        const TDateTime date = CompactDateToDateTime(text);
        const std::string written = DateTimeToCompactDate(date);
        Require(written == text, "a compact date written back differs", text, written);
    } catch (const EConvertError&) {
    }
    return 0;
}
