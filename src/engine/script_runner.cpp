// SPDX-License-Identifier: MIT
#include "engine/script_runner.h"

namespace lumeto {

// Starts and stops the engine and keeps the worker's flags in step with the state they mirror.
// Settings are loaded before the lock observers and monitoring start, so both begin with the
// stored values.
const std::vector<std::string>& ScriptRunner::teamsBundleIDs() {
    static const std::vector<std::string> ids{"com.microsoft.teams2", "com.microsoft.teams"};
    return ids;
}

ScriptRunner::ScriptRunner(EngineServices services)
    : services_(services),
      self_(std::make_shared<ScriptRunner*>(this)),
      workingHoursStart_(announcer_, services.clock.now()),
      workingHoursEnd_(announcer_, services.clock.now()) {
    loadSettings();
    installLockObservers();
    startMonitoring();
}

// Observers, monitoring and the timer are stopped before self_ is released. self_ holds only a
// pointer to the engine, so sharing it does not prolong the engine's life.
ScriptRunner::~ScriptRunner() {
    removeLockObservers();
    stopMonitoring();
    services_.sleepPreventer.stop();
    if (resumeTimer_) {
        resumeTimer_->invalidate();
    }
    // Work already queued finds the engine gone.
    self_.reset();
}

void ScriptRunner::setIsRunning(bool value) {
    isRunning_ = value;
    runningForWorker_ = value;
}

void ScriptRunner::setIsScreenLocked(bool value) {
    isScreenLocked_ = value;
    // Recomputed after the field is stored, so isPausedForLock() works from the new value.
    pausedForLockForWorker_ = isPausedForLock();
}

void ScriptRunner::setPauseWhenLocked(bool value) {
    pauseWhenLocked_ = value;
    pausedForLockForWorker_ = isPausedForLock();
}

}  // namespace lumeto
