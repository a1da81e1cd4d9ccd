// SPDX-License-Identifier: MIT
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

// Saves a part of an X screen as a PNG:
//   grab_screen <out.png> [<window id> | <x> <y> <width> <height>]
// The display comes from DISPLAY; without a window or a rectangle the whole screen is saved.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt wants a runtime folder of its own; the tests do not always hand one down.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.size() != 1 && args.size() != 2 && args.size() != 5) {
        std::fputs("usage: grab_screen <out.png> [<window id> | <x> <y> <width> <height>]\n",
                   stderr);
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fputs("grab_screen: no screen\n", stderr);
        return 1;
    }
    bool ok = true;
    QPixmap pixmap;
    if (args.size() == 2) {
        const WId window = args.at(1).toULongLong(&ok, 0);
        pixmap = screen->grabWindow(window);
    } else {
        int values[4] = {0, 0, -1, -1};
        for (int i = 0; ok && args.size() == 5 && i < 4; ++i) {
            values[i] = args.at(i + 1).toInt(&ok);
        }
        pixmap = screen->grabWindow(0, values[0], values[1], values[2], values[3]);
    }
    if (!ok) {
        std::fputs("grab_screen: not a number\n", stderr);
        return 2;
    }
    if (pixmap.isNull() || !pixmap.save(args.at(0), "PNG")) {
        std::fputs("grab_screen: nothing saved\n", stderr);
        return 1;
    }
    return 0;
}
