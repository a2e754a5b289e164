#pragma once

// The windows the screenshot program renders, one scene each.

#include <QPalette>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace quillon::screenshots {

// What every scene may use: the local test site's address.
struct TSceneContext {
    std::string SiteUrl;  // "http://127.0.0.1:<port>/"
};

// A scene renders its window, filled, into pngFile (the main windows at
// 1280x800, smaller windows at their own size), in the
// Fusion style with the default palette or a dark one.
struct TScene {
    std::string Name;  // the picture is docs/screenshots/<Name>-light.png and -dark.png
    std::function<void(const TSceneContext&, const QString& pngFile, bool dark)> Render;
};

// Every scene, in the order they are rendered. A new window adds one line in
// Scenes.cpp.
const std::vector<TScene>& Scenes();

// The palette of the dark scenes.
QPalette DarkPalette();
// The Fusion style's own palette, or the dark one.
QPalette PaletteFor(bool dark);
// A dialog at the size it opens with, grabbed after its first paint.
void RenderDialog(QDialog& dialog, const QString& pngFile);

}  // namespace quillon::screenshots
