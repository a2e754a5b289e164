#pragma once

// Icons from the desktop's icon theme, with the program's own pictures where
// the theme has none.

#include <QIcon>

namespace quillon {

// The theme's icon named name (a freedesktop icon name such as
// "go-previous"), else the bundled ":/icons/<name>.svg".
QIcon ThemeIcon(const QString& name);

}  // namespace quillon
