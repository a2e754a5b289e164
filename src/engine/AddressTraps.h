#pragma once

// Runaway address patterns: parts of a site that make up new addresses without
// end, so that a download at an unlimited depth never finishes. A calendar whose
// every page links to the next month ("cal.php?month=2031-07") is one; a
// relative link that puts one more folder in front of the page it is on
// ("/a/b/a/b/a/b/...") is another. Link admission refuses their addresses
// (rrTrap) unless the site turns detection off.
//
// Nothing is kept per address or per pattern: the query rule walks the chain
// of entries each page was found on, which the file list holds anyway, and the
// path rule looks at the address alone. Main thread only, as link admission.

#include <string_view>

namespace quillon {

class TFileList;

// Longest chain of pages of one path with a query, each found on the one
// before, that is still followed. A download hands out pages breadth first, so
// a chain is as long as the fewest steps that lead from the first such page to
// the last. Pagination that links only to the next page ("?page=2", "?page=3")
// makes a chain as long as its pages; a wiki's or a shop's many pages of one
// script ("?title=X", "?id=N"), found from lists and from each other, make
// chains of a few links whatever their number. A calendar makes one step a
// month and is stopped after 200 months.
inline constexpr int kMaxQueryChain = 200;

// Most occurrences of one segment in one path that are still followed. Real
// paths seldom name a folder twice; a path that grows by a repeated relative
// link names one at every step.
inline constexpr int kMaxSegmentRepeats = 4;

// Whether one segment (the text between two "/", empty ones included) occurs
// more than kMaxSegmentRepeats times in the path of address (before its "?" or
// "#").
bool IsRunawayPath(std::string_view address);

// Whether address has a query and would make a chain of more than
// kMaxQueryChain addresses of its path with a query: address, the entry
// parentIndex of files it was found on, that entry's referer and so on. A
// negative parentIndex is no parent.
bool IsRunawayQuery(TFileList& files, std::string_view address, int parentIndex);

}  // namespace quillon
