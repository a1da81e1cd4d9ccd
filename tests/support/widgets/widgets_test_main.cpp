// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>

// Widget tests run without a screen on Qt's offscreen platform unless a display is chosen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
