/*
 * Reads and writes TMainLayout against an ini file, one integer per key. ReadMainLayout starts
 * from the struct's defaults, lets each readable key overwrite its field and then enforces the
 * tree-width floor. WriteMainLayout writes every field back, so reading it again gives the same
 * layout apart from that floor. The five site keys map to ColumnWidths 0 to 4 and the three file
 * keys to 5 to 7.
 */
#include "app/MainLayout.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace quillon {
namespace {

constexpr std::string_view kAppData = "AppData";
constexpr std::string_view kState = "State";
// The keys of ColumnWidths in order; the tree width sits between the lists.
constexpr std::string_view kSiteKeys[] = {"NameWidth", "URLWIdth", "FolderWidth", "ActionWidth",
                                          "LastUpdateWidth"};
// Values are looked up by these exact spellings, so changing one leaves its saved width unread.
constexpr std::string_view kFileKeys[] = {"FileNameWidth", "FileAddresssWidth", "FileFolderWidth"};
constexpr std::string_view kTreeKey = "SiteTreeWidth";

void ReadInt(const TIniFile& ini, std::string_view section, std::string_view key, int& value) {
    const auto text = ini.Read(section, key);
    if (!text) return;
    int read = 0;
    // For example, "120" gives 120 and "-5" gives -5. "120px" stops before the p and an
    // out-of-range number fails, so in those cases the field keeps what it had.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), read);
    if (error == std::errc() && end == text->data() + text->size()) value = read;
}

void WriteInt(TIniFile& ini, std::string_view section, std::string_view key, int value) {
    ini.Write(section, key, std::to_string(value));
}

}  // namespace

TMainLayout ReadMainLayout(const TIniFile& ini) {
    TMainLayout layout;
    // The counts 5 and 3 match the key arrays and the eight slots of ColumnWidths.
    for (int i = 0; i < 5; ++i) ReadInt(ini, kAppData, kSiteKeys[i], layout.ColumnWidths[i]);
    for (int i = 0; i < 3; ++i) ReadInt(ini, kAppData, kFileKeys[i], layout.ColumnWidths[5 + i]);
    ReadInt(ini, kAppData, kTreeKey, layout.TreeWidth);
    // Applied after reading: a stored 20 becomes 50, while a missing key keeps 150.
    layout.TreeWidth = std::max(layout.TreeWidth, kMinTreeWidth);
    ReadInt(ini, kState, "Left", layout.Left);
    ReadInt(ini, kState, "Top", layout.Top);
    ReadInt(ini, kState, "Width", layout.Width);
    ReadInt(ini, kState, "Height", layout.Height);
    int maximized = 0;
    ReadInt(ini, kState, "Maximized", maximized);
    // Any nonzero number reads as maximized; writing gives 1 or 0.
    layout.Maximized = maximized != 0;
    return layout;
}

void WriteMainLayout(TIniFile& ini, const TMainLayout& layout) {
    for (int i = 0; i < 5; ++i) WriteInt(ini, kAppData, kSiteKeys[i], layout.ColumnWidths[i]);
    WriteInt(ini, kAppData, kTreeKey, layout.TreeWidth);
    for (int i = 0; i < 3; ++i) WriteInt(ini, kAppData, kFileKeys[i], layout.ColumnWidths[5 + i]);
    WriteInt(ini, kState, "Left", layout.Left);
    WriteInt(ini, kState, "Top", layout.Top);
    WriteInt(ini, kState, "Width", layout.Width);
    WriteInt(ini, kState, "Height", layout.Height);
    WriteInt(ini, kState, "Maximized", layout.Maximized ? 1 : 0);
}

}  // namespace quillon
