#pragma once

// The panel beside the site tree showing a downloaded site: its Files, What's
// new and Errors pages, or its Active page while it downloads.

#include <QString>

#include "ui/PanelRules.h"

namespace quillon::screenshots {

// page: pkFiles, pkWhatsNew, pkErrors or pkActive.
void RenderPanelScene(const QString& pngFile, bool dark, PanelPageKind page);

}  // namespace quillon::screenshots
