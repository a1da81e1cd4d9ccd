// SPDX-License-Identifier: MIT
#include "app/bus_front_door.h"

#include <QDBusConnection>
#include <utility>

namespace lumeto {

// Builds the bus object on references into `services`, which must outlive it and must already have
// an engine, since engine() is dereferenced here.
std::unique_ptr<bus::LumetoBusObject> openBusFrontDoor(LinuxServices& services, Log& log,
                                                       std::function<void()> showPanel) {
    auto object = std::make_unique<bus::LumetoBusObject>(
        bus::BusObjectServices{*services.engine(), services.usageStats(), services.calendar(),
                               services.clock(), services.mainQueue(), services.backendNames(),
                               QStringLiteral(LUMETO_VERSION), std::move(showPanel)});
    QString error;
    if (!object->publish(QDBusConnection::sessionBus(), error)) {
        log.warning("Session bus service unavailable: " + error.toStdString());
    }
    // Returned even when publishing failed, so a non-null result does not mean that the service
    // can be reached.
    return object;
}

}  // namespace lumeto
