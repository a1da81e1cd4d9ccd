// SPDX-License-Identifier: MIT
#include "ui/qt/app_icon_renderer.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/menubar/app_icon_layout.h"
#include "ui/qt/eye_icon_renderer.h"

namespace lumeto::ui {
namespace {

// Draws the application icon as one raster image: a rounded square filled with a top-to-bottom
// gradient, then the white eye centred on it. The proportions are shares taken from
// app_icon_layout, so the picture scales with the requested side, and the eye arrives from
// renderEyeIcon as a finished image.
QColor toQt(const app_icon_layout::Colour& colour) {
    return {colour.red, colour.green, colour.blue};
}

}  // namespace

QImage renderApplicationIcon(int pixels) {
    using namespace app_icon_layout;
    if (pixels <= 0) {
        return {};
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = pixels;
    const double margin = size * kMargin;
    const QRectF square(margin, margin, size - 2 * margin, size - 2 * margin);
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    gradient.setColorAt(0.0, toQt(kGradientTop));
    gradient.setColorAt(1.0, toQt(kGradientBottom));
    QPainterPath shape;
    shape.addRoundedRect(square, square.width() * kCornerRadius, square.width() * kCornerRadius);
    painter.fillPath(shape, gradient);
    const double eyeSide = square.width() * kEyeShare;
    // The eye is drawn on an 18-unit square, so the ratio eyeSide / 18 yields about as many pixels
    // as the eye's area covers: an eyeSide of 90 gives ratio 5.
    const QImage eye = renderEyeIcon(EyeIconState::active, eyeSide / 18.0, Qt::white);
    const QRectF eyeArea(square.center().x() - eyeSide / 2, square.center().y() - eyeSide / 2,
                         eyeSide, eyeSide);
    painter.drawImage(eyeArea, eye);
    painter.end();
    return image;
}

}  // namespace lumeto::ui
