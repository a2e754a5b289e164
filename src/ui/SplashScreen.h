#pragma once

// The picture shown while the program loads its sites: the program's icon,
// name and version on a plain card. A hidden start ("-hidden" as the first
// argument, in any case) shows none.

#include <QSplashScreen>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

// How long the splash stays once the windows exist.
inline constexpr int kSplashMs = 1000;

// The splash, already shown; nullptr for a hidden start. arguments are the
// ones after the program name.
std::unique_ptr<QSplashScreen> ShowSplash(const std::vector<std::string>& arguments);

}  // namespace quillon
