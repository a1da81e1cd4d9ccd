// SPDX-License-Identifier: MIT
// The Qt floor for the tray: an icon in the system tray with a tooltip and one timer a minute,
// and nothing else. footprint.sh sets `lumeto`'s memory, start-up and wake-ups beside it.
// SIGTERM ends it (the default action).
//
//   qt_tray_floor

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(Qt::white));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(3, 7, 16, 8);
    }
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setToolTip(QStringLiteral("Floor"));
    icon.show();

    int minutes = 0;
    QTimer minute;
    QObject::connect(&minute, &QTimer::timeout, &icon, [&icon, &minutes] {
        icon.setToolTip(QStringLiteral("Floor, %1 min").arg(++minutes));
    });
    minute.start(60'000);
    return QApplication::exec();
}
