#include "app/bus/bus_properties.h"

#include "app/bus/iso_date.h"

namespace lumeto::bus {

QString stateName(const ui::StatusInputs& inputs) {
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
                          const QString& version) {
    const auto optionalIso = [](const std::optional<Date>& date) {
        return date ? isoText(*date) : QString();
    };
    return {
        {QStringLiteral("Enabled"), runner.isRunning()},
        {QStringLiteral("State"), stateName(ui::statusInputs(runner))},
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

}  // namespace lumeto::bus
