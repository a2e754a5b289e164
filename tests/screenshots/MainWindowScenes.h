#pragma once

// The main window with a few categories and sites, one of them downloading
// from a local site; the pop-up menus of its two trees; the site wizard as
// the window's "New site" opens it; the help page; the splash card.

#include <vector>

#include "Scenes.h"

namespace quillon::screenshots {

std::vector<TScene> MainWindowScenes();

}  // namespace quillon::screenshots
