// SPDX-License-Identifier: MIT
#include "engine/date_description.h"
#include "engine/script_runner.h"

namespace lumeto {

void ScriptRunner::pause(Date until) {
    stopMonitoring();
    cancelTimedPause();
    pausedUntil_ = until;
    std::weak_ptr<ScriptRunner*> weak = self_;
    Log& log = services_.log;
    resumeTimer_ = services_.mainQueue.scheduleAt(until, [weak, &log] {
        if (auto self = weak.lock()) {
            log.info("Timed pause ended, resuming");
            (*self)->startMonitoring();
        }
    });
    services_.log.info("Paused until " + describeDate(until));
}

void ScriptRunner::pauseUntilTomorrow() {
    const Date now = services_.clock.now();
    const auto tomorrow = services_.calendar.addingDays(now, 1);
    const auto start = tomorrow ? services_.calendar.startOfDay(*tomorrow) : std::nullopt;
    // Without a calendar answer, a day from now is the closest reading of "tomorrow".
    pause(start.value_or(now + 86400.0));
}

void ScriptRunner::cancelTimedPause() {
    if (resumeTimer_) {
        resumeTimer_->invalidate();
        resumeTimer_.reset();
    }
    pausedUntil_ = std::nullopt;
}

void ScriptRunner::installLockObservers() {
    removeLockObservers();
    std::weak_ptr<ScriptRunner*> weak = self_;
    const auto observe = [&](SessionEvent event, bool locked) {
        lockObservers_.push_back(services_.sessionEvents.addObserver(event, [weak, locked] {
            if (auto self = weak.lock()) {
                (*self)->handleScreenLockChange(locked);
            }
        }));
    };
    observe(SessionEvent::screenLocked, true);
    observe(SessionEvent::screenUnlocked, false);
    observe(SessionEvent::sessionBecameActive, false);
    observe(SessionEvent::sessionResignedActive, true);
}

void ScriptRunner::removeLockObservers() {
    for (ObserverToken token : lockObservers_) {
        services_.sessionEvents.removeObserver(token);
    }
    lockObservers_.clear();
}

void ScriptRunner::handleScreenLockChange(bool locked) {
    if (locked == isScreenLocked_) {
        return;
    }
    setIsScreenLocked(locked);
    services_.log.info(std::string("Screen ") + (locked ? "locked" : "unlocked"));
    if (!pauseWhenLocked_ || !isRunning_) {
        return;
    }
    if (locked) {
        services_.sleepPreventer.stop();
        services_.log.info("Paused while screen is locked");
    } else {
        applySleepPrevention();
        services_.log.info("Resumed after unlock");
        performCheck();
    }
}

void ScriptRunner::togglePauseWhenLocked() {
    setPauseWhenLocked(!pauseWhenLocked_);
    saveSettings();
    if (isPausedForLock()) {
        services_.sleepPreventer.stop();
    } else if (isRunning_) {
        applySleepPrevention();
    }
}

}  // namespace lumeto
