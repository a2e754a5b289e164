#pragma once

// The URL generator: a template address with a "$" where a number goes, and
// a range of numbers, make a list of addresses for a "List of URLs" site.

#include <string>
#include <vector>

namespace quillon {

// The boxes as typed; the defaults are the values the generator opens with.
struct TURLGeneratorInput {
    std::string Template = "http://www.example.com/page$.html";
    std::string Start = "1";
    std::string Finish = "101";
    std::string Step = "20";
    std::string Padding = "0";  // empty reads as "0"
    std::string Length = "3";   // the width the padding fills each number up to
};

// At most this many addresses are made, so that a mistyped range cannot
// fill the list with millions of lines.
inline constexpr long long kMaxGeneratedURLs = 10000;
// Padding fills numbers up to at most this width.
inline constexpr int kMaxNumberLength = 100;

// The lines of the list: warnings about the template first, then one address
// per number from the smaller to the larger of Start and Finish in steps of
// Step (its magnitude: a negative step counts the same way). A range or box
// the generator cannot use gives a single "ERROR: ..." line instead, e.g.
// "ERROR: Step must be specified." for a step that is 0 or not a number. A
// warning that reads as two sentences holds "\r\n" between them.
std::vector<std::string> GenerateURLs(const TURLGeneratorInput& input);

}  // namespace quillon
