#pragma once

// The windows the screenshot program renders, one scene each.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon::screenshots {

// What every scene may use: the local test site's address.
struct TSceneContext {
    std::string SiteUrl;  // "http://127.0.0.1:<port>/"
};

// A scene builds its window, fills it and waits until it is ready to grab.
struct TScene {
    std::string Name;  // the picture is docs/screenshots/<Name>-light.png and -dark.png
    std::function<std::unique_ptr<QWidget>(const TSceneContext&)> Build;
};

// Every scene, in the order they are rendered. A new window adds one line in
// Scenes.cpp.
const std::vector<TScene>& Scenes();

}  // namespace quillon::screenshots
