/*
 * Reads and writes a grid's column widths, column order and sort settings as keys of one INI
 * section. The key names and the way values are written match in both directions: widths and map
 * entries are numbered from zero, and the count comes from the "Columns" key. Values that are
 * missing or cannot be parsed take defaults, so a partly written or hand-edited section still
 * loads.
 */
#include "ui/GridLayout.h"

#include <charconv>
#include <string>

#include "foundation/Variables.h"

namespace quillon {

namespace {

constexpr int kDefaultColWidth = 40;

// Only a value that parses as a whole is accepted. "120" gives 120, while "120px", " 120", an
// empty value or a value outside int range give the fallback, because from_chars must stop at the
// end without an error.
int ReadInteger(const TIniFile& ini, std::string_view section, const std::string& key,
                int fallback) {
    const std::optional<std::string> text = ini.Read(section, key);
    if (!text) return fallback;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    return error == std::errc{} && stop == end ? value : fallback;
}

// Any text that is present is converted by TVariable's own string-to-boolean rules, so the
// fallback applies only when the key is missing.
bool ReadBoolean(const TIniFile& ini, std::string_view section, const std::string& key,
                 bool fallback) {
    const std::optional<std::string> text = ini.Read(section, key);
    if (!text) return fallback;
    TVariable value;
    value.SetAsString(*text);
    return value.AsBoolean();
}

}  // namespace

std::optional<TGridLayout> ReadGridLayout(const TIniFile& ini, std::string_view section) {
    // A fallback of -1 turns a missing or unreadable "Columns" key into no layout at all.
    // "Columns=0" still gives a layout with no columns.
    const int columns = ReadInteger(ini, section, "Columns", -1);
    if (columns < 0) return std::nullopt;
    TGridLayout layout;
    for (int n = 0; n < columns; ++n) {
        layout.widths.push_back(
            ReadInteger(ini, section, "ColWidth" + std::to_string(n), kDefaultColWidth));
        // The map defaults to the identity, so a missing "ColMap2" puts data column 2 at position
        // 2.
        layout.columnMap.push_back(ReadInteger(ini, section, "ColMap" + std::to_string(n), n));
    }
    // A missing sort key keeps the struct defaults: column 1, ascending.
    layout.sortCol = ReadInteger(ini, section, "SortCol", layout.sortCol);
    layout.sortAscending = ReadBoolean(ini, section, "SortAscending", layout.sortAscending);
    return layout;
}

void WriteGridLayout(TIniFile& ini, std::string_view section, const TGridLayout& layout) {
    // The count comes from widths, so map entries beyond the number of widths are not written.
    ini.Write(section, "Columns", std::to_string(layout.widths.size()));
    for (std::size_t n = 0; n < layout.widths.size(); ++n) {
        ini.Write(section, "ColWidth" + std::to_string(n), std::to_string(layout.widths[n]));
        // A map shorter than widths is padded with the identity, which keeps every written
        // "ColMap<n>" readable.
        const int mapped = n < layout.columnMap.size() ? layout.columnMap[n] : static_cast<int>(n);
        ini.Write(section, "ColMap" + std::to_string(n), std::to_string(mapped));
    }
    ini.Write(section, "SortCol", std::to_string(layout.sortCol));
    ini.Write(section, "SortAscending", layout.sortAscending ? "1" : "0");
}

}  // namespace quillon
