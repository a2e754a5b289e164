#pragma once

// The download status window during a download of a slowed local site, and
// the paused and queued windows with entries; each grabbed at its own size.

#include <QPalette>
#include <QString>

namespace quillon::screenshots {

// tab: a TV2Status::TTab.
void RenderStatusScene(int tab, const QString& pngFile, const QPalette& palette);
void RenderPausedScene(const QString& pngFile, const QPalette& palette);
void RenderQueuedScene(const QString& pngFile, const QPalette& palette);

}  // namespace quillon::screenshots
