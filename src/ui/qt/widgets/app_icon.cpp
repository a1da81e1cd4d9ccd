// SPDX-License-Identifier: MIT
#include "ui/qt/widgets/app_icon.h"

#include <QGuiApplication>
#include <QPixmap>
#include <array>

#include "ui/qt/app_icon_renderer.h"

namespace lumeto::ui {

// Prefers the icon the desktop theme supplies; failing that, renders one pixmap per listed size,
// so Qt has a close match to pick rather than one image to scale.
QIcon applicationIcon() {
    const QIcon themed = QIcon::fromTheme(QStringLiteral("org.lumeto.Lumeto"));
    if (!themed.isNull()) {
        return themed;
    }
    QIcon icon;
    for (int pixels : std::array{16, 24, 32, 34, 48, 64, 68, 88, 128, 176, 256}) {
        icon.addPixmap(QPixmap::fromImage(renderApplicationIcon(pixels)));
    }
    return icon;
}

void useApplicationIconForWindows() {
    if (QGuiApplication::windowIcon().isNull()) {
        QGuiApplication::setWindowIcon(applicationIcon());
    }
}

}  // namespace lumeto::ui
