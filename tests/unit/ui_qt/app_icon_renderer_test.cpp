// SPDX-License-Identifier: MIT
#include "ui/qt/app_icon_renderer.h"

#include <gtest/gtest.h>

#include <QColor>

namespace lumeto::testing {
namespace {

// The sizes the icon theme installs, from 16 to 256 pixels: a transparent border, the blue
// square, and the white pupil in the middle.
TEST(AppIconRendererTest, DrawsTheEyeOnTheBlueSquareAtEveryThemeSize) {
    for (const int pixels : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(pixels);
        const QImage image = ui::renderApplicationIcon(pixels);
        ASSERT_EQ(image.size(), QSize(pixels, pixels));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(pixels - 1, pixels - 1)), 0);

        // Just inside the top edge, halfway across: the square's opaque blue.
        const QColor top = image.pixelColor(pixels / 2, pixels * 12 / 100);
        EXPECT_EQ(top.alpha(), 255);
        EXPECT_GT(top.blue(), top.red() + 60);

        // The pupil sits at the centre of the eye, which sits at the centre of the square.
        const QColor centre = image.pixelColor(pixels / 2, pixels / 2);
        EXPECT_EQ(centre.alpha(), 255);
        EXPECT_GT(centre.red(), 200);
        EXPECT_GT(centre.green(), 200);
    }
}

TEST(AppIconRendererTest, NoImageForASizeThatIsNotPositive) {
    for (const int pixels : {0, -16}) {
        SCOPED_TRACE(pixels);
        EXPECT_TRUE(ui::renderApplicationIcon(pixels).isNull());
    }
}

}  // namespace
}  // namespace lumeto::testing
