// SPDX-License-Identifier: MIT
#include "ui/qt/windows/window_setup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>

#include "ui/qt/widgets/app_icon.h"
#include "ui/qt/widgets/look_mapping.h"

namespace lumeto::ui {

void applyWindowSetup(QWidget& window, const WindowSetup& setup) {
    useApplicationIconForWindows();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (setup.closable) {
        flags |= Qt::WindowCloseButtonHint;
    }
    if (setup.minimizable) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (setup.resizable) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    window.setWindowFlags(flags);
    window.setWindowTitle(QString::fromStdString(setup.title));
    const QSize size(px(setup.width), px(setup.height));
    if (setup.resizable) {
        window.resize(size);
    } else {
        window.setFixedSize(size);
    }
}

// Centres within the available geometry, which leaves out space kept by panels. The position is
// worked out from the window's current size, so size it first.
void centreOnPointerScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

}  // namespace lumeto::ui
