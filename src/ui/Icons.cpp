/*
 * Looks up a themed icon by name and falls back to the bundled SVG file of the same name.
 */
#include "ui/Icons.h"

namespace quillon {

QIcon ThemeIcon(const QString& name) {
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg")));
}

}  // namespace quillon
