// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QImage>
#include <QString>

// The target that includes this defines LUMETO_SCREENSHOT_DIR (<build>/screenshots).

namespace lumeto::testing {

// Where the tests leave pictures for a person to look at: the path of `fileName` in the
// screenshot folder, which is created on first use.
inline QString screenshotPath(const QString& fileName) {
    const QString folder = QStringLiteral(LUMETO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

// Saves the picture as a PNG named `fileName` in the screenshot folder; whether it was written.
[[nodiscard]] inline bool saveScreenshot(const QImage& image, const QString& fileName) {
    return image.save(screenshotPath(fileName), "PNG");
}

// The same for a widget as it is drawn now.
template <typename Widget>
requires requires(Widget& widget) {
    widget.grab();
}
[[nodiscard]] bool saveScreenshot(Widget& widget, const QString& fileName) {
    return saveScreenshot(widget.grab().toImage(), fileName);
}

}  // namespace lumeto::testing
