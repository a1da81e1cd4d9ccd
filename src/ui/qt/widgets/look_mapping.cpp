// SPDX-License-Identifier: MIT
#include "ui/qt/widgets/look_mapping.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <cmath>

namespace lumeto::ui {

namespace {

// The body size the point sizes of the styles are relative to.
constexpr double designBodyPoints = 13.0;

// QFontInfo reports the pixel size of the font really in use, even when the application font was
// set in points. A 26 px body gives a scale of 2.0; without a positive size the styles keep their
// design sizes.
double styleScale() {
    const QFontInfo body(QApplication::font());
    const int pixels = body.pixelSize();
    return pixels > 0 ? pixels / designBodyPoints : 1.0;
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::medium:
            return QFont::Medium;
        case FontWeight::semibold:
            return QFont::DemiBold;
        case FontWeight::regular:
            break;
    }
    return QFont::Normal;
}

// Styles without a case of their own get the body size.
double stylePoints(TextStyle style) {
    switch (style) {
        case TextStyle::headline:
            return 13.0;
        case TextStyle::title3:
            return 15.0;
        case TextStyle::callout:
            return 12.0;
        case TextStyle::caption:
        case TextStyle::caption2:
            return 10.0;
    }
    return designBodyPoints;
}

QColor withAlpha(QColor colour, double alpha) {
    // The factor multiplies the alpha the colour already has, so a translucent colour stays
    // translucent; the clamp keeps the product in the range setAlphaF accepts.
    colour.setAlphaF(static_cast<float>(std::clamp(colour.alphaF() * alpha, 0.0, 1.0)));
    return colour;
}

}  // namespace

// Halves round away from zero (2.5 gives 3), and infinities and NaN give 0, because lround has no
// defined result for them.
int px(double points) {
    if (!std::isfinite(points)) {
        return 0;
    }
    return static_cast<int>(std::lround(points));
}

QMargins margins(const Insets& insets) {
    // Leading always becomes the left margin and trailing the right; nothing is mirrored here for
    // right-to-left layouts.
    return {px(insets.leading), px(insets.top), px(insets.trailing), px(insets.bottom)};
}

QFont sizedFont(double points, FontWeight weight) {
    QFont font = QApplication::font();
    // With a 16 px body font, 10 points give 12.3 and so 12 px. The floor of 1 is needed because
    // Qt rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, px(points * styleScale())));
    font.setWeight(qtWeight(weight));
    return font;
}

QFont styleFont(TextStyle style, FontWeight weight) {
    // Regular is also the default argument, so an explicit request for a regular headline can't be
    // told apart and turns semibold too; medium is kept.
    if (style == TextStyle::headline && weight == FontWeight::regular) {
        weight = FontWeight::semibold;  // the headline style is semibold by itself
    }
    return sizedFont(stylePoints(style), weight);
}

QFont title2Font(FontWeight weight) {
    return sizedFont(17.0, weight);
}

// Digits: the desktop faces (DejaVu Sans, Noto Sans, Cantarell) draw figures of equal width
// already, so monospacedDigits needs nothing more here.
QFont textFont(const TextLook& look) {
    QFont font = styleFont(look.style, look.weight);
    if (look.design == FontDesign::rounded) {
        // Desktops rarely ship a rounded face; ask for one and let fontconfig fall back.
        font.setFamilies({QStringLiteral("Nunito"), QStringLiteral("Comfortaa"), font.family()});
    }
    return font;
}

// Compares the two lightnesses with each other rather than with a fixed threshold; equal values
// count as light.
bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}

QColor roleColor(ColorRole role, const QPalette& palette) {
    const bool dark = isDarkPalette(palette);
    switch (role) {
        case ColorRole::primary:
            return palette.color(QPalette::WindowText);
        case ColorRole::secondary:
            return withAlpha(palette.color(QPalette::WindowText), 0.62);
        case ColorRole::orange:
            return dark ? QColor(255, 159, 10) : QColor(230, 126, 0);
        case ColorRole::yellow:
            return dark ? QColor(255, 214, 10) : QColor(196, 150, 0);
        case ColorRole::green:
            return dark ? QColor(50, 215, 75) : QColor(40, 170, 60);
        case ColorRole::red:
            return dark ? QColor(255, 69, 58) : QColor(215, 40, 40);
        case ColorRole::accent:
            return palette.color(QPalette::Highlight);
        case ColorRole::white:
            return {Qt::white};
    }
    return palette.color(QPalette::WindowText);
}

QColor fillColor(const Fill& fill, const QPalette& palette) {
    // The opacity comes on top of the role's own alpha: a secondary fill at 0.5 over opaque window
    // text ends at 0.31.
    return withAlpha(roleColor(fill.color, palette), fill.opacity);
}

QWidget* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    // With no frame shape the line is nothing but its filled background, so without this it would
    // not show.
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::Mid);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

}  // namespace lumeto::ui
