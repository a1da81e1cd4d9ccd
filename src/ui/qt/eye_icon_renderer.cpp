// SPDX-License-Identifier: MIT
#include "ui/qt/eye_icon_renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <cmath>

namespace lumeto::ui {
namespace {

// Turns the toolkit-neutral eye drawing from eyeIconDrawing into Qt pictures. renderEyeIcon
// converts each operation's path, colour and line style to Qt types and paints them in list order,
// so later operations lie over earlier ones. eyeIcon calls it for a set of ratios and pixel sizes
// and gathers the results in one QIcon. No state is kept between calls.
QPointF toQt(const IconPoint& point) {
    return {point.x, point.y};
}

// Each segment goes on from the point where the previous one ended, so their order must be kept.
QPainterPath toPainterPath(const IconPath& path, FillRule rule) {
    QPainterPath result;
    switch (rule) {
        case FillRule::nonZero:
            result.setFillRule(Qt::WindingFill);
            break;
    }
    for (const PathSegment& segment : path) {
        switch (segment.kind) {
            case PathSegmentKind::moveTo:
                result.moveTo(toQt(segment.to));
                break;
            case PathSegmentKind::lineTo:
                result.lineTo(toQt(segment.to));
                break;
            case PathSegmentKind::cubicTo:
                result.cubicTo(toQt(segment.control1), toQt(segment.control2), toQt(segment.to));
                break;
        }
    }
    return result;
}

Qt::PenCapStyle toQt(LineCapStyle cap) {
    switch (cap) {
        case LineCapStyle::round:
            return Qt::RoundCap;
    }
    // Reached only when no case above matched, so the function returns a value on every path.
    return Qt::RoundCap;
}

Qt::PenJoinStyle toQt(LineJoinStyle join) {
    switch (join) {
        case LineJoinStyle::round:
            return Qt::RoundJoin;
    }
    return Qt::RoundJoin;
}

// The ink at the drawing step's alpha, on top of whatever alpha the ink brings itself.
QColor inkAt(QColor ink, double alpha) {
    // The alphas multiply: an ink at 0.5 in a step at 0.4 is painted at 0.2.
    ink.setAlphaF(static_cast<float>(ink.alphaF() * alpha));
    return ink;
}

qreal usableRatio(qreal devicePixelRatio) {
    // NaN and infinity cannot be turned into the int image size, and zero or a negative ratio
    // would leave no pixels to paint.
    return std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
}

}  // namespace

QImage renderEyeIcon(EyeIconState state, qreal devicePixelRatio, QColor ink) {
    const EyeIconDrawing drawing = eyeIconDrawing(state);
    const qreal ratio = usableRatio(devicePixelRatio);
    const QColor baseInk = ink.isValid() ? ink.toRgb() : QColor(Qt::black);

    // Rounding up keeps the partly covered last column and row: 18 units at ratio 1.25 are 22.5
    // pixels, so the image gets 23.
    const auto width = static_cast<int>(std::ceil(drawing.width * ratio));
    const auto height = static_cast<int>(std::ceil(drawing.height * ratio));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::transparent);

    {
        // The painter lives only in this block, so painting has ended before the ratio is set on
        // the image.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The image carries no ratio while painting, so the scale is applied here exactly once.
        painter.scale(ratio, ratio);

        QPen pen;
        // The width is in drawing units; the painter's scale thickens the line along with the
        // picture.
        pen.setWidthF(drawing.stroke.lineWidth);
        pen.setCapStyle(toQt(drawing.stroke.cap));
        pen.setJoinStyle(toQt(drawing.stroke.join));

        for (const IconDrawOperation& operation : drawing.operations) {
            const QPainterPath path = toPainterPath(operation.path, drawing.fillRule);
            const QColor colour = inkAt(baseInk, operation.alpha);
            switch (operation.paint) {
                case PaintKind::stroke:
                    pen.setColor(colour);
                    painter.strokePath(path, pen);
                    break;
                case PaintKind::fill:
                    painter.fillPath(path, colour);
                    break;
            }
        }
    }

    // With the ratio attached, Qt lays a 36-pixel image at ratio 2 out as 18 logical pixels.
    image.setDevicePixelRatio(ratio);
    return image;
}

QIcon eyeIcon(EyeIconState state, QColor ink) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = renderEyeIcon(state, ratio, ink);
        // A size that could not be allocated is left out, and the icon keeps the others.
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    // Tray hosts ask for their own slot sizes (22 and 24 pixels are common, doubled on dense
    // screens); drawing the vectors at those sizes keeps the eye sharp there instead of scaled.
    for (const int pixels : {22, 24, 32, 44, 48}) {
        QImage image = renderEyeIcon(state, pixels / 18.0, ink);
        if (!image.isNull()) {
            // The ratio served only to choose the pixel count. Set back to 1, the pixmap counts in
            // the icon at its full pixel size and not as 18 logical pixels.
            image.setDevicePixelRatio(1.0);
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

QString eyeIconAccessibleDescription(EyeIconState state) {
    return QString::fromStdString(eyeIconDrawing(state).accessibilityDescription);
}

}  // namespace lumeto::ui
