/*
 * Makes grid cells of three kinds (text, integer and date-time), each held in a TVariable.
 * GridCellText turns a cell into display text, using a date format for date-times.
 * CompareGridCells gives the sort order for two cells. Cells of different types order by their
 * type value, and cells of the same type order by value, with texts compared without regard to
 * case. The helpers in the anonymous namespace serve only these two functions.
 */
#include "ui/GridCells.h"

#include <algorithm>
#include <cctype>

#include "foundation/HttpDate.h"

namespace quillon {

TVariable TextCell(std::string text) {
    TVariable cell;
    cell.SetAsString(std::move(text));
    return cell;
}

TVariable IntegerCell(std::int64_t value) {
    TVariable cell;
    cell.SetAsInteger(value);
    return cell;
}

TVariable DateTimeCell(TDateTime value) {
    TVariable cell;
    cell.SetAsDateTime(value);
    return cell;
}

namespace {

// Only the three exact format strings are special. Any other format, even an empty one, shows the
// short date alone when the time part is zero (a midnight value), and otherwise the short date, a
// space and the long time.
std::string DateTimeText(TDateTime value, std::string_view format) {
    if (format == "ddddd") return ShortDateText(value);
    if (format == "t") return ShortTimeText(value);
    if (format == "tt") return LongTimeText(value);
    if (TimeOf(value) == 0) return ShortDateText(value);
    return ShortDateText(value) + " " + LongTimeText(value);
}

// std::mismatch stops at the first pair that differs after lowering both characters. If a runs out
// first it is the smaller, unless b ends at the same point. For example "abc" against "ABCd" gives
// less, and "ABC" against "abc" gives equivalent. Characters pass through unsigned char because
// std::tolower is undefined for negative values.
std::weak_ordering CompareTextsIgnoringCase(const std::string& a, const std::string& b) {
    const auto lower = [](unsigned char c) { return std::tolower(c); };
    const auto [ai, bi] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) == lower(y); });
    if (ai == a.end())
        return bi == b.end() ? std::weak_ordering::equivalent : std::weak_ordering::less;
    if (bi == b.end()) return std::weak_ordering::greater;
    return lower(*ai) < lower(*bi) ? std::weak_ordering::less : std::weak_ordering::greater;
}

// Doubles give only a partial ordering with <=>, so this folds the result into a weak ordering. A
// NaN is neither less nor greater than anything, so it counts as equivalent.
std::weak_ordering CompareDoubles(double a, double b) {
    if (a < b) return std::weak_ordering::less;
    if (b < a) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

}  // namespace

std::string GridCellText(const TCustomVariable& cell, std::string_view dateFormat) {
    switch (cell.Type()) {
        case vtNone:
            return {};
        case vtString:
        // Integers go through the variable's own string conversion, so they show without grouping
        // or padding.
        case vtInteger:
            return cell.AsString();
        case vtDateTime:
            return DateTimeText(cell.AsDateTime(), dateFormat);
        // Float and boolean cells, and any other type, show "<unknown>" even though
        // CompareGridCells still orders them.
        default:
            return "<unknown>";
    }
}

std::weak_ordering CompareGridCells(const TCustomVariable& a, const TCustomVariable& b) {
    // Mixed types order by the numeric value of their type tag. For example, every empty cell
    // sorts before every string cell only if the tag of vtNone is lower than that of vtString.
    if (a.Type() != b.Type()) return a.Type() <=> b.Type();
    switch (a.Type()) {
        case vtString:
            return CompareTextsIgnoringCase(a.AsString(), b.AsString());
        case vtInteger:
            return a.AsInteger() <=> b.AsInteger();
        case vtDateTime:
            return CompareDoubles(a.AsDateTime(), b.AsDateTime());
        case vtFloat:
            return CompareDoubles(a.AsFloat(), b.AsFloat());
        case vtBoolean:
            return a.AsBoolean() <=> b.AsBoolean();
        // Two empty cells are equal, so a stable sort keeps them in their current order.
        case vtNone:
            break;
    }
    return std::weak_ordering::equivalent;
}

}  // namespace quillon
