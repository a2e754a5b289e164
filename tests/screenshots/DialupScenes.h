#pragma once

// The dial-up section of the options window with the connections of a fake
// NetworkManager, the same without NetworkManager, and the connecting window
// during a dial.

#include <vector>

#include "Scenes.h"

namespace quillon::screenshots {

std::vector<TScene> DialupScenes();

}  // namespace quillon::screenshots
