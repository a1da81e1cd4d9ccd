// SPDX-License-Identifier: MIT
#include "ui/menubar/engine_snapshot.h"

namespace lumeto::ui {

// Copies the runner's current values into a plain struct that does not follow later changes, so
// callers take a new one for each redraw.
EngineSnapshot engineSnapshot(const ScriptRunner& runner) {
    // Designated initialisers must keep the declaration order of EngineSnapshot, so a new field
    // goes in the same place in both.
    return EngineSnapshot{
        .pausedUntil = runner.pausedUntil(),
        .isRunning = runner.isRunning(),
        .isPausedForLock = runner.isPausedForLock(),
        .pauseWhenLocked = runner.pauseWhenLocked(),
        .isScreenLocked = runner.isScreenLocked(),
        .keepDisplayOn = runner.keepDisplayOn(),
        .useWorkingHours = runner.useWorkingHours(),
        .workingHoursStart = runner.workingHoursStart(),
        .workingHoursEnd = runner.workingHoursEnd(),
        .workingDays = runner.workingDays(),
        .isWithinWorkingHours = runner.isWithinWorkingHours(),
        .lastSimulationDate = runner.lastSimulationDate(),
    };
}

}  // namespace lumeto::ui
