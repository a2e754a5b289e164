#pragma once

// The site wizard's pages and the dialogs it opens, filled as for a sample
// site.

#include <vector>

#include "Scenes.h"

namespace quillon::screenshots {

std::vector<TScene> WizardScenes();

}  // namespace quillon::screenshots
