#pragma once

// The column layout a sortable grid keeps in an INI file section: "Columns",
// "ColWidth<n>", "ColMap<n>", "SortCol" and "SortAscending".

#include <optional>
#include <string_view>
#include <vector>

#include "foundation/IniFile.h"

namespace quillon {

struct TGridLayout {
    std::vector<int> widths;     // per data column
    std::vector<int> columnMap;  // per display position, the data column shown there
    int sortCol = 1;
    bool sortAscending = true;
};

// The section's layout; none when it has no "Columns" key. A width or map
// entry that is missing or not a number takes its default (40, n).
std::optional<TGridLayout> ReadGridLayout(const TIniFile& ini, std::string_view section);

void WriteGridLayout(TIniFile& ini, std::string_view section, const TGridLayout& layout);

}  // namespace quillon
