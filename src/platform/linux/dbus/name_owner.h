// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QString>

namespace lumeto::linux_platform {

// Whether `name` has an owner on `bus`: false too when the bus is not connected or does not
// answer. The first step of the D-Bus adapters' isAvailable().
bool hasOwner(const QDBusConnection& bus, const QString& name);

}  // namespace lumeto::linux_platform
