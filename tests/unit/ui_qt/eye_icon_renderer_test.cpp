// SPDX-License-Identifier: MIT
#include "ui/qt/eye_icon_renderer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/screenshots.h"

namespace lumeto::testing {
namespace {

using ui::EyeIconState;

// Renders the eye icon and judges it by reading pixels back, with no stored reference pictures.
// Tests loop over this array, often at ratios 1 and 2, and measure what renderEyeIcon returns
// through the alpha helpers below. The two QIcon tests compare the icon's pixmaps with a direct
// rendering of the same state and ink, so they rely on that rendering being right and repeatable.
// They need ensureGuiApplication first, while the tests that stay with QImage run without it. The
// array is kept by hand: a new state is covered by the loops only once it is added here.
constexpr EyeIconState kAllStates[] = {EyeIconState::active, EyeIconState::paused,
                                       EyeIconState::outsideHours, EyeIconState::off};

// Labels failure traces and also forms the screenshot file names, so the labels must stay distinct
// and usable in a file name. The switch has no default, which lets a compiler warn when a new
// state is not handled.
std::string stateName(EyeIconState state) {
    switch (state) {
        case EyeIconState::active:
            return "active";
        case EyeIconState::paused:
            return "paused";
        case EyeIconState::outsideHours:
            return "outsideHours";
        case EyeIconState::off:
            return "off";
    }
    return "unknown";
}

// Alpha of the device pixel that holds the logical point.
int alphaAt(const QImage& image, QPointF logical) {
    // Probe points are in logical units, while pixel() counts device pixels. Rounding down picks
    // the pixel that covers the point: (9, 4.8) reads pixel (9, 4) at 1x and (18, 9) at 2x.
    const qreal ratio = image.devicePixelRatio();
    const auto x = static_cast<int>(std::floor(logical.x() * ratio));
    const auto y = static_cast<int>(std::floor(logical.y() * ratio));
    return qAlpha(image.pixel(x, y));
}

// Gives the strength of the ink where a shape covers a pixel completely, whatever the shape is. An
// image without pixels yields 0.
int maxAlpha(const QImage& image) {
    int result = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            result = std::max(result, qAlpha(image.pixel(x, y)));
        }
    }
    return result;
}

// The topmost logical y at which any pixel is inked, or the height when none is.
qreal topmostInkedY(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                // Rows are scanned from the top, so the first hit is the answer. The result is the
                // upper edge of that row in logical units: row 13 at 2x gives 6.5.
                return y / image.devicePixelRatio();
            }
        }
    }
    return image.height() / image.devicePixelRatio();
}

// Pixmaps and icons need a GUI application; the off-screen platform needs no display.
void ensureGuiApplication() {
    // QGuiApplication keeps using argc and argv after its constructor returns, so they are static
    // and live as long as the application does.
    static int argc = 1;
    static char name[] = "lumeto_ui_qt_tests";
    static char* argv[] = {name, nullptr};
    // A static initialiser runs once, so later calls keep the first application; Qt allows only
    // one at a time. The platform variable has to be set before the constructor, which is where Qt
    // picks its platform plugin.
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

TEST(EyeIconRendererTest, ImageIsEighteenLogicalPixelsAtEveryRatio) {
    struct Case {
        qreal requested;
        qreal expectedRatio;
        int expectedPixels;
    };
    // The ratio stays exactly as requested even when the pixel count is rounded up, so at 1.25 the
    // 23 pixels span 18.4 logical units rather than 18.
    const Case cases[] = {
        {1.0, 1.0, 18},
        {2.0, 2.0, 36},
        {1.5, 1.5, 27},
        {1.25, 1.25, 23},  // 22.5 device pixels round up so nothing is cut off
        // Nonsense ratios fall back to 1x instead of failing to draw.
        {0.0, 1.0, 18},
        {-2.0, 1.0, 18},
        {std::numeric_limits<qreal>::quiet_NaN(), 1.0, 18},
        {std::numeric_limits<qreal>::infinity(), 1.0, 18},
    };
    for (const EyeIconState state : kAllStates) {
        for (const Case& c : cases) {
            SCOPED_TRACE(stateName(state) + " at " + std::to_string(c.requested));
            const QImage image = ui::renderEyeIcon(state, c.requested, Qt::black);
            // The later checks read a pixel, so a null image has to end the test here.
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(c.expectedPixels, c.expectedPixels));
            EXPECT_DOUBLE_EQ(image.devicePixelRatio(), c.expectedRatio);
            EXPECT_TRUE(image.hasAlphaChannel());
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the background stays transparent";
        }
    }
}

// Off must peak at 0.55 * 255 = 140.25, which with the tolerance admits 139 to 142. The other
// states must reach 255 in at least one pixel, so their shapes need a spot that the ink covers
// fully.
TEST(EyeIconRendererTest, OnlyOffIsDrawnAtPartialAlpha) {
    for (const EyeIconState state : kAllStates) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(stateName(state) + " at " + std::to_string(ratio));
            const int strongest = maxAlpha(ui::renderEyeIcon(state, ratio, Qt::black));
            if (state == EyeIconState::off) {
                EXPECT_NEAR(strongest, 0.55 * 255, 2);
            } else {
                EXPECT_EQ(strongest, 255);
            }
        }
    }
}

TEST(EyeIconRendererTest, EdgesAreSmoothed) {
    // Curves drawn without antialiasing would leave only fully inked or empty pixels.
    for (const EyeIconState state : kAllStates) {
        SCOPED_TRACE(stateName(state));
        const QImage image = ui::renderEyeIcon(state, 1.0, Qt::black);
        // The peak comes from the image itself because off never gets near 255. Measured against
        // 255, all of its inked pixels would count as partial and the test would pass without any
        // smoothing.
        const int fullAlpha = maxAlpha(image);
        int partial = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                partial += (alpha > 0 && alpha < fullAlpha) ? 1 : 0;
            }
        }
        EXPECT_GT(partial, 0);
    }
}

TEST(EyeIconRendererTest, EachStatePaintsWhereItsPictureSays) {
    // Opaque means alpha 255, inked at least 128 and clear exactly 0. Inked suits thin lines and
    // lashes, which may cover only part of the pixel that is read.
    enum class Expect { opaque, inked, clear };
    struct Probe {
        EyeIconState state;
        QPointF point;
        Expect expect;
        const char* what;
    };
    // Points are logical and are read at both ratios, so each one must hold for the larger 1x
    // pixel as well as the 2x one. The side lashes mirror each other about x = 9: 4.45 and 13.55
    // fall in columns 4 and 13 at 1x, and 8 and 27 at 2x. Off has only clear points here; its ink
    // strength is checked separately.
    const Probe probes[] = {
        {EyeIconState::active, {9, 9}, Expect::opaque, "pupil centre"},
        {EyeIconState::active, {5, 9}, Expect::clear, "white of the eye left of the pupil"},
        {EyeIconState::active, {9, 4.8}, Expect::inked, "upper lid"},
        {EyeIconState::active, {9, 13.2}, Expect::inked, "lower lid"},
        {EyeIconState::active, {9, 1}, Expect::clear, "above the eye"},
        {EyeIconState::active, {9, 16.5}, Expect::clear, "below the eye"},
        {EyeIconState::paused, {9, 11}, Expect::opaque, "filled lower half"},
        {EyeIconState::paused, {5, 10.5}, Expect::opaque, "filled lower half, left"},
        {EyeIconState::paused, {9, 6.5}, Expect::clear, "empty upper half"},
        {EyeIconState::paused, {9, 8.85}, Expect::inked, "lid line"},
        {EyeIconState::outsideHours, {9, 6}, Expect::clear, "centre above the closed lid"},
        {EyeIconState::outsideHours, {9, 10.875}, Expect::inked, "lowest point of the arc"},
        {EyeIconState::outsideHours, {9, 12.5}, Expect::inked, "middle lash"},
        {EyeIconState::outsideHours, {4.45, 11.5}, Expect::inked, "left lash"},
        {EyeIconState::outsideHours, {13.55, 11.5}, Expect::inked, "right lash"},
        {EyeIconState::outsideHours, {9, 15}, Expect::clear, "below the lashes"},
        {EyeIconState::off, {9, 9}, Expect::clear, "no pupil"},
        {EyeIconState::off, {9, 11}, Expect::clear, "no fill"},
    };
    for (const qreal ratio : {1.0, 2.0}) {
        for (const Probe& probe : probes) {
            SCOPED_TRACE(stateName(probe.state) + " at " + std::to_string(ratio) + ": " +
                         probe.what);
            const int alpha =
                alphaAt(ui::renderEyeIcon(probe.state, ratio, Qt::black), probe.point);
            switch (probe.expect) {
                case Expect::opaque:
                    EXPECT_EQ(alpha, 255);
                    break;
                case Expect::inked:
                    EXPECT_GE(alpha, 128);
                    break;
                case Expect::clear:
                    EXPECT_EQ(alpha, 0);
                    break;
            }
        }
    }
}

TEST(EyeIconRendererTest, ClosedEyeSagsDownwardWithNothingAboveItsCorners) {
    // The arc's ends sit at y 7.5 and its round caps reach half the line width higher; a drawing
    // turned upside down would put the lashes near the top instead.
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = ui::renderEyeIcon(EyeIconState::outsideHours, ratio, Qt::black);
        // Results move in whole rows, so 6 and 7 pass at 1x, and 6, 6.5 and 7 at 2x. An empty
        // image fails the upper bound, because the helper then returns the full height of 18.
        EXPECT_GE(topmostInkedY(image), 6.0);
        EXPECT_LT(topmostInkedY(image), 7.5);
    }
}

TEST(EyeIconRendererTest, PaintsInTheGivenInk) {
    const QColor inks[] = {QColor(Qt::black), QColor(Qt::white), QColor(30, 144, 255),
                           QColor(200, 40, 40)};
    for (const EyeIconState state : kAllStates) {
        for (const QColor& ink : inks) {
            SCOPED_TRACE(stateName(state) + " in " + ink.name().toStdString());
            // ARGB32 holds colour that is not multiplied by alpha, so the channels of a
            // half-covered edge pixel can be compared directly with the ink.
            const QImage image =
                ui::renderEyeIcon(state, 2.0, ink).convertToFormat(QImage::Format_ARGB32);
            // Counts the pixels that were really compared; without it, a blank image would pass
            // because the loop would skip everything.
            int inkedPixels = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // Faint edge pixels lose colour precision to premultiplication.
                    if (qAlpha(pixel) < 64) {
                        continue;
                    }
                    ++inkedPixels;
                    // At alpha 64 one premultiplied step is worth about 255 / 64, or 4 colour
                    // levels, which the tolerance allows for. ASSERT stops at the first wrong
                    // pixel instead of reporting up to 1296 of them per image.
                    ASSERT_NEAR(qRed(pixel), ink.red(), 4) << x << "," << y;
                    ASSERT_NEAR(qGreen(pixel), ink.green(), 4) << x << "," << y;
                    ASSERT_NEAR(qBlue(pixel), ink.blue(), 4) << x << "," << y;
                }
            }
            EXPECT_GT(inkedPixels, 0);
        }
    }
}

TEST(EyeIconRendererTest, InkAlphaMultipliesAndInvalidInkIsBlack) {
    QColor halfInk(Qt::white);
    halfInk.setAlphaF(0.5);
    // The ink's own alpha scales the alpha of the state. Half ink gives 0.5 * 255 = 127.5 for
    // active, and 0.5 * 0.55 * 255, about 70, for off.
    EXPECT_NEAR(maxAlpha(ui::renderEyeIcon(EyeIconState::active, 2.0, halfInk)), 128, 2);
    EXPECT_NEAR(maxAlpha(ui::renderEyeIcon(EyeIconState::off, 2.0, halfInk)), 0.5 * 0.55 * 255, 2);

    // A default-constructed QColor is invalid, and it must give the same picture as black rather
    // than an empty one.
    EXPECT_EQ(ui::renderEyeIcon(EyeIconState::paused, 1.0, QColor()),
              ui::renderEyeIcon(EyeIconState::paused, 1.0, Qt::black));
}

// Repeatable output is what lets the icon tests compare whole images for equality. The inner loop
// compares each state with the other three, so two states that look alike fail here.
TEST(EyeIconRendererTest, SameStateRendersIdenticallyAndStatesDiffer) {
    for (const EyeIconState state : kAllStates) {
        EXPECT_EQ(ui::renderEyeIcon(state, 2.0, Qt::black),
                  ui::renderEyeIcon(state, 2.0, Qt::black))
            << stateName(state);
        for (const EyeIconState other : kAllStates) {
            if (other != state) {
                EXPECT_NE(ui::renderEyeIcon(state, 2.0, Qt::black),
                          ui::renderEyeIcon(other, 2.0, Qt::black))
                    << stateName(state) << " vs " << stateName(other);
            }
        }
    }
}

TEST(EyeIconRendererTest, AccessibleDescriptionNamesTheState) {
    // The texts are matched in full, prefix included. They are wording for users and not the enum
    // names: outsideHours reads as "outside working hours".
    const std::pair<EyeIconState, QString> cases[] = {
        {EyeIconState::active, "Lumeto: active"},
        {EyeIconState::paused, "Lumeto: paused"},
        {EyeIconState::outsideHours, "Lumeto: outside working hours"},
        {EyeIconState::off, "Lumeto: off"},
    };
    for (const auto& [state, text] : cases) {
        EXPECT_EQ(ui::eyeIconAccessibleDescription(state), text);
    }
}

TEST(EyeIconRendererTest, IconHoldsTheSharpRenderingForEachRatio) {
    // Has to come before eyeIcon, since the pixmaps need the application to exist.
    ensureGuiApplication();
    const QColor ink(30, 144, 255);
    for (const EyeIconState state : kAllStates) {
        SCOPED_TRACE(stateName(state));
        const QIcon icon = ui::eyeIcon(state, ink);
        ASSERT_FALSE(icon.isNull());
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(ratio);
            const QPixmap pixmap = icon.pixmap(QSize(18, 18), ratio);
            EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
            const QImage expected = ui::renderEyeIcon(state, ratio, ink);
            // QImage equality also takes the pixel format into account, so the pixmap's image is
            // converted to the format of the rendering first. An icon that scaled its 1x picture
            // up for 2x would differ in its edge pixels.
            EXPECT_EQ(pixmap.toImage().convertToFormat(expected.format()), expected)
                << "the stored rendering is handed out unscaled";
        }
    }
}

TEST(EyeIconRendererTest, IconHoldsSharpRenderingsAtTraySlotSizes) {
    ensureGuiApplication();
    const QIcon icon = ui::eyeIcon(EyeIconState::paused, Qt::white);
    for (const int pixels : {22, 24, 48}) {
        SCOPED_TRACE(pixels);
        const QImage shown = icon.pixmap(QSize(pixels, pixels), 1.0).toImage();
        // Dividing by 18.0 keeps the fraction; whole-number division would turn 22 / 18 into 1.
        // The ratio 22 / 18 makes the 18-unit drawing 22 pixels wide. It is then reset to 1, since
        // the icon was asked for 22 units at 1x.
        QImage expected = ui::renderEyeIcon(EyeIconState::paused, pixels / 18.0, Qt::white);
        expected.setDevicePixelRatio(1.0);
        EXPECT_EQ(shown.size(), QSize(pixels, pixels));
        EXPECT_EQ(shown.convertToFormat(expected.format()), expected);
    }
}

// Not a check of the drawing but a picture of it: each state at 2x, enlarged eight times without
// smoothing and laid on white, for a person to look at.
TEST(EyeIconRendererTest, WritesEnlargedScreenshots) {
    for (const EyeIconState state : kAllStates) {
        const QImage icon = ui::renderEyeIcon(state, 2.0, Qt::black);
        QImage enlarged =
            icon.scaled(icon.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // The 36-pixel icon is now 288 pixels wide and the sheet has the same size. With a ratio
        // of 2 the painter would treat it as 144 units wide and fill only a quarter of the sheet.
        enlarged.setDevicePixelRatio(1.0);
        QImage sheet(enlarged.size(), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            // The inner block ends the painter before the sheet is saved, so painting is finished
            // when the image is read.
            QPainter painter(&sheet);
            painter.drawImage(0, 0, enlarged);
        }
        const QString name =
            QStringLiteral("eye-%1.png").arg(QString::fromStdString(stateName(state)));
        EXPECT_TRUE(saveScreenshot(sheet, name)) << name.toStdString();
    }
}

}  // namespace
}  // namespace lumeto::testing
