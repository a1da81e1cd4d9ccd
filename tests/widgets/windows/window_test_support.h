// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <string>

namespace lumeto::testing {

// The text of the label with this object name inside `root`, or "<absent>".
inline std::string labelText(const QWidget& root, const QString& name) {
    const auto* label = root.findChild<QLabel*>(name);
    return label != nullptr ? label->text().toStdString() : std::string("<absent>");
}

// Saves a picture of the widget as it is drawn now under the build's screenshot folder.
inline bool saveScreenshot(QWidget& widget, const QString& fileName) {
    const QString folder = QStringLiteral(LUMETO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return widget.grab().save(folder + QLatin1Char('/') + fileName);
}

}  // namespace lumeto::testing
