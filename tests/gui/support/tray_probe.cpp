// SPDX-License-Identifier: MIT
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>
#include <csignal>
#include <cstdio>

// A minimal tray program with the same outward behaviour as the real one: an icon in the
// tray, and a window titled "Lumeto" that the icon's activation shows and hides. The tray
// tests run against it to prove the harness (watcher, tray host, clicks, grabs) on its own.
namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

QIcon probeIcon() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2f, 0x80, 0xed));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(2, 2, 18, 18));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(7, 7, 8, 8));
    return QIcon(pixmap);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumeto"));
    QApplication::setQuitOnLastWindowClosed(false);

    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return 3;
    }
    QSocketNotifier terminate(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &app, &QApplication::quit);
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Lumeto"));
    window.setFixedSize(310, 160);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Tray probe"), &window));

    QSystemTrayIcon tray(probeIcon());
    tray.setToolTip(QStringLiteral("Probe tooltip"));
    QObject::connect(
        &tray, &QSystemTrayIcon::activated, [&window](QSystemTrayIcon::ActivationReason reason) {
            // Two quick clicks arrive as a click and a double click: each
            // one toggles, as the tests click twice in quick succession.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                window.setVisible(!window.isVisible());
            }
        });
    tray.show();
    std::printf("tray available: %s\n", QSystemTrayIcon::isSystemTrayAvailable() ? "yes" : "no");
    std::fflush(stdout);
    return QApplication::exec();
}
