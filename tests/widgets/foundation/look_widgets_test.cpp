// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <string_view>

#include "ui/qt/widgets/app_icon.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/symbol_icons.h"
#include "ui/qt/widgets/toggle_switch.h"

namespace lumeto::ui {
namespace {

// Checks the small Qt pieces the interface is drawn with: symbol pictures, colours and fonts
// derived from the palette and the desktop, the toggle switch and the application icon. Pictures
// are rendered into images and judged by their pixels. The count takes in pixels with any alpha
// above 0, so soft edges count too and a blank picture gives 0.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                ++count;
            }
        }
    }
    return count;
}

TEST(SymbolIcons, EverySymbolHasItsOwnDrawingAndPaintsInTheTint) {
    for (std::string_view symbol :
         {"timer", "calendar", "moon.fill", "display", "person.2", "lock", "power",
          "ellipsis.circle", "exclamationmark.triangle.fill", "pause.circle",
          "cursorarrow.motionlines", "checkmark.shield.fill", "hand.raised.fill", "eye.fill"}) {
        SCOPED_TRACE(std::string(symbol));
        EXPECT_TRUE(QFile::exists(symbolFallbackPath(symbol)));
        EXPECT_FALSE(symbolThemeNames(symbol).isEmpty());
        const QImage image = symbolPixmap(symbol, 18, QColor(255, 0, 0), 2.0).toImage();
        // 18 logical pixels at a ratio of 2.0 make 36 device pixels a side.
        EXPECT_EQ(image.size(), QSize(36, 36));
        EXPECT_GT(opaquePixels(image), 20);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Half-transparent edge pixels are left out, because their colour channels can be
                // rounded when stored multiplied by alpha.
                if (qAlpha(pixel) == 255) {
                    // ASSERT ends the test at the first wrong pixel instead of reporting up to
                    // 1296 of them.
                    ASSERT_EQ(qRed(pixel), 255);
                    ASSERT_EQ(qGreen(pixel), 0);
                }
            }
        }
    }
}

TEST(SymbolIcons, UnknownSymbolIsTransparentAndBadRatiosCountAsOne) {
    EXPECT_TRUE(symbolFallbackPath("no.such.symbol").isEmpty());
    EXPECT_EQ(opaquePixels(symbolPixmap("no.such.symbol", 18, Qt::black).toImage()), 0);
    // A ratio of 0 or NaN would give a picture without a usable size, so both must fall back to 1
    // and yield 18 by 18.
    EXPECT_EQ(symbolPixmap("timer", 18, Qt::black, 0.0).size(), QSize(18, 18));
    EXPECT_EQ(symbolPixmap("timer", 18, Qt::black, std::nan("")).size(), QSize(18, 18));
}

TEST(LookMapping, RolesFollowLightAndDarkPalettes) {
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    EXPECT_FALSE(isDarkPalette(light));
    EXPECT_TRUE(isDarkPalette(dark));
    EXPECT_EQ(roleColor(ColorRole::primary, dark), QColor(Qt::white));
    EXPECT_LT(roleColor(ColorRole::secondary, light).alphaF(), 1.0f);
    EXPECT_NE(roleColor(ColorRole::orange, light), roleColor(ColorRole::orange, dark));
    const QColor faint = fillColor({.color = ColorRole::orange, .opacity = 0.12}, light);
    // QColor stores its channels as integers, so 0.12 does not come back exactly.
    EXPECT_NEAR(faint.alphaF(), 0.12, 0.01);
}

TEST(LookMapping, StylesScaleWithTheDesktopFont) {
    // Compares styles with each other rather than with fixed sizes, because the base size comes
    // from the desktop font.
    EXPECT_GT(styleFont(TextStyle::title3).pixelSize(), styleFont(TextStyle::callout).pixelSize());
    EXPECT_GT(styleFont(TextStyle::callout).pixelSize(), styleFont(TextStyle::caption).pixelSize());
    EXPECT_EQ(styleFont(TextStyle::headline).weight(), QFont::DemiBold);
    EXPECT_EQ(px(14.4), 14);
    // Converting NaN to an integer is undefined in C++, so px() has to catch it before the cast.
    EXPECT_EQ(px(std::nan("")), 0);
    // The horizontal inset comes first in sides(), whereas QMargins takes left, top, right,
    // bottom.
    EXPECT_EQ(margins(Insets::sides(14, 10)), QMargins(14, 10, 14, 10));
}

TEST(ToggleSwitch, ClickFlipsAndReportsTheNewValue) {
    ToggleSwitch toggle;
    // The switch is never shown or laid out, so it gets its size here; the click lands in the
    // middle of that area.
    toggle.resize(toggle.sizeHint());
    QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_TRUE(clicked.at(0).at(0).toBool());
    EXPECT_TRUE(toggle.isChecked());
    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    // The count stays at 1 because a disabled switch ignores the click.
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(ToggleSwitch(ControlSize::regular).sizeHint(), QSize(40, 22));
}

TEST(ApplicationIcon, HasPicturesAtPanelAndWindowSizes) {
    const QIcon icon = applicationIcon();
    EXPECT_FALSE(icon.isNull());
    // At a ratio of 1 the picture has 34 x 34 = 1156 pixels, so a little under half of them must
    // be painted.
    EXPECT_GT(opaquePixels(icon.pixmap(34, 34).toImage()), 500);
}

}  // namespace
}  // namespace lumeto::ui
