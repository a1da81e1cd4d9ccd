// SPDX-License-Identifier: MIT
#include "app/bus/bus_properties.h"

#include <cmath>

#include "app/bus/iso_date.h"

namespace lumeto::bus {

// Turns the engine's present condition into the values shown on the bus. stateName reduces a
// snapshot to one word, busProperties puts that word in a map with the other values, and
// nextClockRefresh tells when the clock alone could make the map stale. None of them keeps state,
// so a caller finds changes by comparing two maps. The timed pause is tested before the switch, so
// an engine that is paused and not running reads "paused", not "off".
QString stateName(const ui::EngineSnapshot& inputs) {
    if (inputs.pausedUntil) {
        return QStringLiteral("paused");
    }
    if (!inputs.isRunning) {
        return QStringLiteral("off");
    }
    if (inputs.isPausedForLock) {
        return QStringLiteral("paused-while-locked");
    }
    if (inputs.useWorkingHours && !inputs.isWithinWorkingHours) {
        return QStringLiteral("outside-working-hours");
    }
    return QStringLiteral("active");
}

QVariantMap busProperties(const ScriptRunner& runner, const BackendNames& backends,
                          const QString& version, const DisplayFormatters& formatters) {
    const auto optionalIso = [](const std::optional<Date>& date) {
        return date ? isoText(*date) : QString();
    };
    const ui::EngineSnapshot snapshot = ui::engineSnapshot(runner);
    return {
        {QStringLiteral("Enabled"), runner.isRunning()},
        {QStringLiteral("State"), stateName(snapshot)},
        {QStringLiteral("StatusText"),
         QString::fromStdString(ui::statusLine(snapshot, formatters).text)},
        {QStringLiteral("PausedUntil"), optionalIso(runner.pausedUntil())},
        {QStringLiteral("IdleSeconds"), runner.lastIdleTime()},
        {QStringLiteral("LastNudge"), optionalIso(runner.lastSimulationDate())},
        {QStringLiteral("InputBackend"), QString::fromStdString(backends.inputBackend)},
        {QStringLiteral("IdleSource"), QString::fromStdString(backends.idleSource)},
        {QStringLiteral("SleepInhibitor"), QString::fromStdString(backends.sleepInhibitor)},
        {QStringLiteral("CheckInterval"), runner.checkInterval()},
        {QStringLiteral("KeepDisplayOn"), runner.keepDisplayOn()},
        {QStringLiteral("Version"), version},
    };
}

std::optional<Date> nextClockRefresh(bool useWorkingHours, Date now) {
    if (!useWorkingHours) {
        return std::nullopt;
    }
    // Half a second into the minute, so that the comparison sees the new minute even when the
    // timer comes a little early. Time zones are whole minutes away from UTC.
    constexpr double minute = 60.0;
    constexpr double margin = 0.5;
    // Adding 1 after the floor gives a later minute even on an exact boundary: 119.9 gives 120.5,
    // and 120.0 gives 180.5.
    const double next = (std::floor(now.secondsSince1970 / minute) + 1.0) * minute + margin;
    return Date{next};
}

}  // namespace lumeto::bus
