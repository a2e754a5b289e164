/*
 * Gives items their product-tag helpers, their identity and their per-product description. Key
 * identifies an item between runs for the read marks, and FullDescription combines the description
 * with the appends whose tags match.
 */
#include "news/RSSItem.h"

#include <cstdio>

#include "foundation/SysUtil2.h"

namespace quillon {

std::vector<std::string> ParseProductList(std::string_view text) {
    std::vector<std::string> parts;
    SplitString(text, ',', true, parts);
    std::vector<std::string> products;
    for (std::string& part : parts)
        if (!part.empty()) products.push_back(std::move(part));
    return products;
}

bool ProductsOverlap(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (const std::string& x : a)
        for (const std::string& y : b)
            if (SameText(x, y)) return true;
    return false;
}

std::string TRSSItem::Key() const {
    if (!Guid.empty()) return Guid;
    char number[64];
    // "%.10g" keeps 10 significant digits, so 34567.5 gives "34567.5" followed by the title. Times
    // that differ only beyond that precision share a key.
    std::snprintf(number, sizeof number, "%.10g", PubDate);
    return number + Title;
}

std::string TRSSItem::FullDescription(const std::vector<std::string>& products) const {
    // Without "<.>", find returns npos and the whole description is kept.
    std::string text = Description.substr(0, Description.find("<.>"));
    for (const TRSSAppend& append : Appends)
        if (ProductsOverlap(append.Products, products)) text += append.Text;
    return text;
}

}  // namespace quillon
