#pragma once

// The typed cells of the sortable grid: text, integer or date-time values,
// how one is shown and how two are ordered.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Variables.h"

namespace quillon {

TVariable TextCell(std::string text);
TVariable IntegerCell(std::int64_t value);
TVariable DateTimeCell(TDateTime value);

// What a cell shows. Date-times follow the column's date format: "ddddd" the
// short date, "t" the short time, "tt" the long time; any other format
// (empty, "c") the short date followed by the long time when there is one.
// An empty cell shows nothing; a cell of another type shows "<unknown>".
std::string GridCellText(const TCustomVariable& cell, std::string_view dateFormat);

// Numbers as numbers, dates as dates, texts without regard to case. Cells of
// different types order by type, so a column of mixed cells still sorts.
std::weak_ordering CompareGridCells(const TCustomVariable& a, const TCustomVariable& b);

}  // namespace quillon
