#pragma once

#include <QString>
#include <QVariantMap>
#include <string>

#include "engine/script_runner.h"
#include "ui/menubar/panel_header_model.h"

namespace lumeto::bus {

// The paths chosen at start, as the start-up log lines name them.
struct BackendNames {
    std::string inputBackend;
    std::string idleSource;
    std::string sleepInhibitor;
};

// "paused" (a timed pause), "off", "paused-while-locked", "outside-working-hours" or "active":
// the first that holds, in the order the panel's status line uses.
QString stateName(const ui::StatusInputs& inputs);

// Every property of the interface, keyed by its D-Bus name, as the engine has it now.
QVariantMap busProperties(const ScriptRunner& runner, const BackendNames& backends,
                          const QString& version);

}  // namespace lumeto::bus
