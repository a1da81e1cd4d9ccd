#include "ui/qt/widgets/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>

#include "ui/qt/eye_icon_renderer.h"

namespace lumeto::ui {

namespace {

QPixmap drawnIcon(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = pixels;
    const double margin = size * 0.06;
    const QRectF square(margin, margin, size - 2 * margin, size - 2 * margin);
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    gradient.setColorAt(0.0, QColor(74, 144, 226));
    gradient.setColorAt(1.0, QColor(38, 94, 196));
    QPainterPath shape;
    shape.addRoundedRect(square, square.width() * 0.225, square.width() * 0.225);
    painter.fillPath(shape, gradient);
    // The open eye fills the middle 70 % of the square.
    const double eyeRatio = square.width() * 0.7 / 18.0;
    const QImage eye = renderEyeIcon(EyeIconState::active, eyeRatio, Qt::white);
    const QRectF eyeArea(square.center().x() - square.width() * 0.35,
                         square.center().y() - square.width() * 0.35, square.width() * 0.7,
                         square.width() * 0.7);
    painter.drawImage(eyeArea, eye);
    painter.end();
    return QPixmap::fromImage(image);
}

}  // namespace

QIcon applicationIcon() {
    const QIcon themed = QIcon::fromTheme(QStringLiteral("org.lumeto.Lumeto"));
    if (!themed.isNull()) {
        return themed;
    }
    QIcon icon;
    for (int pixels : std::array{16, 24, 32, 34, 48, 64, 68, 88, 128, 176, 256}) {
        icon.addPixmap(drawnIcon(pixels));
    }
    return icon;
}

}  // namespace lumeto::ui
