// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <string>

#include "base/date.h"
#include "engine/script_runner.h"
#include "format/display_formatters.h"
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
QString stateName(const ui::EngineSnapshot& inputs);

// Every property of the interface, keyed by its D-Bus name, as the engine has it now; the status
// text as `formatters` write it.
QVariantMap busProperties(const ScriptRunner& runner, const BackendNames& backends,
                          const QString& version, const DisplayFormatters& formatters);

// When the properties are next to be compared without an engine change: the state depends on
// the clock only through working hours, which turn with the minute of the day; so just after the
// next minute starts while they are in use, and never otherwise. (The status text's age, "2m
// ago", also moves with the clock; that alone is not announced.)
std::optional<Date> nextClockRefresh(bool useWorkingHours, Date now);

}  // namespace lumeto::bus
