// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <string>

#include "support/screenshots.h"

namespace lumeto::testing {

// The text of the label with this object name inside `root`, or "<absent>".
inline std::string labelText(const QWidget& root, const QString& name) {
    const auto* label = root.findChild<QLabel*>(name);
    return label != nullptr ? label->text().toStdString() : std::string("<absent>");
}

}  // namespace lumeto::testing
