// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <set>

#include "base/date.h"
#include "engine/script_runner.h"

namespace lumeto::ui {

// The engine values the tray icon, its tooltip and the panel's status line are drawn from, read
// at one moment. Plain values, so the rules over them are tested without an engine.
struct EngineSnapshot {
    std::optional<Date> pausedUntil{};
    bool isRunning = false;
    bool isPausedForLock = false;
    bool pauseWhenLocked = false;
    bool isScreenLocked = false;
    bool keepDisplayOn = false;
    bool useWorkingHours = false;
    Date workingHoursStart{};
    Date workingHoursEnd{};
    std::set<int> workingDays{};  // 1 = Sunday ... 7 = Saturday
    // Whether the schedule allows activity now (always true while working hours are off).
    bool isWithinWorkingHours = true;
    std::optional<Date> lastSimulationDate{};
};

EngineSnapshot engineSnapshot(const ScriptRunner& runner);

}  // namespace lumeto::ui
