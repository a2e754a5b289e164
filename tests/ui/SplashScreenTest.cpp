/*
 * Checks that ShowSplash returns a visible splash screen whose pixmap is at least 400
 * device-independent pixels wide, and returns null only when the first argument is -hidden in any
 * letter case.
 */
#include "ui/SplashScreen.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(SplashScreen, ShownUnlessTheStartIsHidden) {
    const struct {
        std::vector<std::string> arguments;
        bool shown;
    } cases[] = {
        {{}, true},
        {{"-schedule"}, true},
        {{"", "-hidden"}, true},  // only the first argument is the start mode
        {{"-hidden"}, false},
        {{"-HIDDEN", "-schedule"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const std::unique_ptr<QSplashScreen> splash = ShowSplash(c.arguments);
        ASSERT_EQ(splash != nullptr, c.shown);
        // A null splash has no window to inspect, so the case ends here.
        if (!splash) continue;
        EXPECT_TRUE(splash->isVisible());
        EXPECT_FALSE(splash->pixmap().isNull());
        EXPECT_GE(splash->pixmap().deviceIndependentSize().width(), 400);
    }
}

}  // namespace
}  // namespace quillon
