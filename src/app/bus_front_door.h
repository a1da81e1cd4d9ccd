// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include "app/bus/lumeto_bus_object.h"
#include "app/linux_services.h"
#include "base/export.h"
#include "base/log.h"

namespace lumeto {

// The running Lumeto's service on the session bus (org.lumeto.Lumeto), over the engine that
// `services` started. Only the holder of the single-instance lock calls this. Without a session
// bus, or when the name is taken, Lumeto runs on without it and logs one warning. `showPanel`
// is empty for the headless engine.
LUMETO_EXPORT std::unique_ptr<bus::LumetoBusObject> openBusFrontDoor(
    LinuxServices& services, Log& log, std::function<void()> showPanel);

}  // namespace lumeto
