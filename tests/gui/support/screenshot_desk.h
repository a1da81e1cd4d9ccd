// SPDX-License-Identifier: MIT
#pragma once

// The engine and its fakes before any Qt header: Qt defines the word "emit" as a macro.
#include "support/widgets/panel_rig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "gui/support/screen_grab.h"
#include "support/screenshots.h"
#include "ui/qt/panel/panel_context.h"

namespace lumeto::testing {

// The engine over fakes on virtual time (Monday 2025-03-03 10:00 UTC, US English) with all a
// panel and the windows need around it; XTest is there unless a test says otherwise.
struct Desk : PanelRig {
    Desk() {
        start();
        context = std::make_unique<ui::PanelContext>(panelContext());
        settle();
    }

    // Runs what the engine's changes posted and lets Qt lay out and paint.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            loop.runPending();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<ui::PanelContext> context;
};

// What a picture of a window came to.
struct Shot {
    QSize size;
    bool blank = true;
    std::string path;
};

// Waits until the window is on screen and painted, then saves what the X server shows of it
// as <screenshots>/<name>.png.
inline Shot grabFromServer(QWidget& window, Desk& desk, const std::string& name) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window)) << name;
    desk.settle();
    window.repaint();
    QGuiApplication::sync();
    QScreen* screen = window.screen();
    if (screen == nullptr) {
        ADD_FAILURE() << name << ": no screen";
        return {};
    }
    const QPixmap pixmap = screen->grabWindow(window.winId());
    const QString fileName = QString::fromStdString(name + ".png");
    Shot shot{pixmap.size(), isBlank(pixmap.toImage()), screenshotPath(fileName).toStdString()};
    EXPECT_TRUE(saveScreenshot(pixmap.toImage(), fileName)) << shot.path;
    return shot;
}

}  // namespace lumeto::testing
