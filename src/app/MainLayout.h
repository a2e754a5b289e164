#pragma once

// The main window's layout kept in "Globals.dat": the column widths of the
// site and file lists and the tree width (section "AppData"), and the
// window's place (section "State").

#include <array>

#include "foundation/IniFile.h"

namespace quillon {

struct TMainLayout {
    // Name, address, folder, action and last update of the site list; name,
    // address and folder of the file list.
    std::array<int, 8> ColumnWidths = {112, 211, 0, 56, 72, 112, 352, 0};
    int TreeWidth = 150;
    // The window's place; Width 0: never saved.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
};

inline constexpr int kMinTreeWidth = 50;

// Missing or unreadable values keep their defaults; a tree width below 50
// becomes 50.
TMainLayout ReadMainLayout(const TIniFile& ini);
void WriteMainLayout(TIniFile& ini, const TMainLayout& layout);

}  // namespace quillon
