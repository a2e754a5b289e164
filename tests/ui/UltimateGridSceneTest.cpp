#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QtGlobal>

#include "GridScene.h"

namespace quillon {
namespace {

// Renders the grid's picture in both palettes; with QUILLON_SCREENSHOT_DIR set
// the pictures are kept there to be looked at.
TEST(UltimateGridSceneTest, RendersTheGridInLightAndDarkPalettes) {
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    const QString folder = kept.isEmpty() ? temporary.path() : kept;
    for (const bool dark : {false, true}) {
        const QString file = folder + (dark ? "/grid-dark.png" : "/grid-light.png");
        RenderGridScene(file, dark);
        const QImage picture(file);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(1280, 800));
    }
}

}  // namespace
}  // namespace quillon
