#pragma once

// One news item of a feed, with the program's own targeting extensions: which
// products and program versions it is for, when it expires, and texts
// appended to its description for some products only.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"

namespace quillon {

// A text added to an item's description for the listed products.
struct TRSSAppend {
    std::vector<std::string> Products;
    std::string Text;
};

// A comma-separated list of product tags, each trimmed of spaces; empty
// tags are dropped.
std::vector<std::string> ParseProductList(std::string_view text);
// Whether the two lists share a tag, compared without regard to case.
bool ProductsOverlap(const std::vector<std::string>& a, const std::vector<std::string>& b);

struct TRSSItem {
    std::string Title, Link, Description, Author;
    std::string Category, CategoryDomain;
    std::string Comments;
    std::string Source, SourceURL;
    std::string EnclosureURL, EnclosureType;
    long long EnclosureLength = 0;
    std::string Guid;
    bool IsPermaLink = false;
    TDateTime PubDate = 0;              // 0 = none
    int MinVersion = 0;                 // versiongteq; 0 = none
    int VersionLimit = 0;               // versionlt; 0 = none
    std::vector<std::string> Products;  // empty = every product
    TDateTime Expires = 0;
    std::vector<TRSSAppend> Appends;
    bool Read = false;

    // The guid when not empty, otherwise the publication date as a
    // floating-point number followed by the title.
    std::string Key() const;
    // The description up to the first "<.>", then the text of every append
    // whose products share one with products, in order.
    std::string FullDescription(const std::vector<std::string>& products) const;
};

}  // namespace quillon
