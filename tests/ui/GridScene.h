#pragma once

#include <QString>

namespace quillon {

// Renders a 1280x800 window holding a filled sortable grid (Fusion style,
// the dark palette when asked) into a PNG file. Needs a QApplication.
void RenderGridScene(const QString& pngFile, bool dark);

}  // namespace quillon
