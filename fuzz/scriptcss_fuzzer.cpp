// libFuzzer target for the readers of script strings and CSS references.
//
// The first byte places the rest of the input: as a <script> or <style>
// body, as a whole script or style sheet, or as a quoted event or style
// attribute value. Each run checks that:
// - every string or reference found lies inside that region (1-based
//   positions of the whole text), so a rewrite of it cannot touch the markup
//   around it;
// - markup after the region is still read: the "<a href=next>" that follows a
//   body or an attribute (when the body holds no closing tag of its element
//   and the value no quote of its own) is the last record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "html/FastHTMLParser.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

struct Placement {
    TDataType type;
    const char* before;
    const char* after;
    const char* mustNotHold;  // lower case; empty: the body may hold anything
};

constexpr Placement kPlacements[] = {
    {dtHTML, "<script>", "</script><a href=next>", "</script"},
    {dtHTML, "<style>", "</style><a href=next>", "</style"},
    {dtScript, "", "", ""},
    {dtCSS, "", "", ""},
    {dtHTML, "<p onclick=\"", "\"><a href=next>", "\""},
    {dtHTML, "<p onclick='", "'><a href=next>", "'"},
    {dtHTML, "<p style=\"", "\"><a href=next>", "\""},
    {dtHTML, "<p style='", "'><a href=next>", "'"},
};

bool HoldsIgnoringCase(std::string_view text, std::string_view lower) {
    if (lower.empty()) return false;
    for (std::size_t at = 0; at + lower.size() <= text.size(); ++at) {
        std::size_t k = 0;
        while (k < lower.size() && (text[at + k] | 0x20) == (lower[k] | 0x20)) ++k;
        if (k == lower.size()) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Placement& place = kPlacements[data[0] % std::size(kPlacements)];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = place.before + std::string(body) + place.after;
    const bool wrapped = *place.after != '\0';
    // A body that ends its own region early is fine, but then its regions and
    // what follows are not the ones checked here.
    if (HoldsIgnoringCase(body, place.mustNotHold)) return 0;

    TFastHTMLParser parser;
    parser.ReadHTMLString(text, place.type);
    const int regionStart = static_cast<int>(std::string_view(place.before).size()) + 1;
    const int regionEnd = regionStart + static_cast<int>(body.size());  // one past the last byte

    for (int t = 0; t < parser.TagCount(); ++t) {
        const TTagData& record = parser.Tag(t);
        if (record.TagType != ttScript && record.TagType != ttCSS) continue;
        for (int p = 0; p < record.ParamCount(); ++p) {
            const TParamData& entry = record.Param(p);
            const int start = entry.ValueOffset;
            const int end = entry.ValueOffset + entry.ValueLength;
            Require(entry.ValueLength >= 0 && start >= regionStart && end <= regionEnd,
                    "a string or reference lies outside its region", body,
                    parser.Slice(start, entry.ValueLength));
        }
    }
    if (wrapped) {
        const TTagData& last = parser.Tag(parser.TagCount() - 1);
        const bool isNext = last.TagType == ttOpening &&
                            parser.Slice(last.NameOffset(), last.NameLength()) == "a" &&
                            last.Offset == static_cast<int>(text.size() - std::string_view("<a href=next>").size()) + 1;
        Require(isNext, "the markup after the region was not read", text, parser.Dump());
    }
    return 0;
}
