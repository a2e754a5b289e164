#pragma once

// The login and form-filling window at its steps, against a small login site
// of its own on 127.0.0.1.

#include <vector>

#include "Scenes.h"

namespace quillon::screenshots {

std::vector<TScene> LoginWizardScenes();

}  // namespace quillon::screenshots
