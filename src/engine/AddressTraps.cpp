/*
 * Flags addresses that look like endless crawl traps. IsRunawayPath counts how often each path
 * segment repeats. IsRunawayQuery follows the referer chain through the file list and counts how
 * many ancestors in a row share the address's part before the query.
 */
#include "engine/AddressTraps.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "sitemodel/FileLists.h"

namespace quillon {
namespace {

constexpr std::string_view kSchemeMark = "://";

// The path of address: from the first "/" after the host to its query or
// fragment; empty when there is none.
std::string_view PathOf(std::string_view address) {
    const std::size_t mark = address.find(kSchemeMark);
    const std::size_t host = mark == std::string_view::npos ? 0 : mark + kSchemeMark.size();
    const std::size_t start = address.find_first_of("/?#", host);
    if (start == std::string_view::npos || address[start] != '/') return {};
    // When there is no query or fragment, find_first_of gives npos, which is clamped to the
    // address's end.
    const std::size_t end = std::min(address.find_first_of("?#", start), address.size());
    return address.substr(start, end - start);
}

}  // namespace

bool IsRunawayPath(std::string_view address) {
    std::string_view path = PathOf(address);
    if (path.empty()) return false;
    // The leading '/' is removed so that the first segment is not empty.
    path.remove_prefix(1);
    std::unordered_map<std::string_view, int> occurrences;
    while (true) {
        const std::size_t slash = path.find('/');
        // Empty segments from "//" or a trailing '/' count like any other. For example,
        // "/a/b/a/b/a" counts "a" three times. The keys are views into address, so no text is
        // copied.
        if (++occurrences[path.substr(0, slash)] > kMaxSegmentRepeats) return true;
        if (slash == std::string_view::npos) return false;
        path.remove_prefix(slash + 1);
    }
}

bool IsRunawayQuery(TFileList& files, std::string_view address, int parentIndex) {
    const std::size_t query = address.find('?');
    if (query == std::string_view::npos) return false;
    const std::string_view withoutQuery = address.substr(0, query);
    // The count includes the new address. The walk stops at a negative or out-of-range referer, at
    // an ancestor with a different base or no query, or once the limit is passed.
    int chain = 1;
    for (int index = parentIndex; index >= 0 && index < files.Count() && chain <= kMaxQueryChain;
         ++chain) {
        const TFileDataHandle entry = files.Get(index);
        const std::string url = entry->GetURL();
        const std::size_t mark = url.find('?');
        if (mark == std::string::npos || std::string_view(url).substr(0, mark) != withoutQuery)
            break;
        // Moves up to the entry that referred this one.
        index = entry->GetReferer();
    }
    // Example: the new address, its parent and its grandparent all share "x?"; the grandparent's
    // referer is -1. The walk ends with chain 3, so the result is 3 > kMaxQueryChain.
    return chain > kMaxQueryChain;
}

}  // namespace quillon
