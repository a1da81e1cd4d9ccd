// SPDX-License-Identifier: MIT
#include <algorithm>
#include <string>

#include "engine/activity_simulation.h"
#include "engine/idle_time.h"
#include "engine/script_runner.h"

namespace lumeto {

namespace {

// Runs the periodic check and acts on its result. While monitoring is on, a repeating timer calls
// performCheck, which passes over locked or off-hours time, then sees to Teams and reads the idle
// time. A user idle for the threshold or longer gets a nudge, handed to the simulation queue with
// a random delay and tried as pointer movement first, then as a key. The worker changes the
// engine's properties only through closures posted to the main queue.
std::string wholeSeconds(double seconds) {
    return std::to_string(static_cast<long long>(seconds));
}

}  // namespace

// Also serves as a restart: the old timer and any timed pause are dropped first, so two check
// timers never run side by side.
void ScriptRunner::startMonitoring() {
    stopMonitoring();
    cancelTimedPause();
    std::weak_ptr<ScriptRunner*> weak = self_;
    timer_ = services_.mainQueue.scheduleRepeating(checkInterval_, [weak] {
        if (auto self = weak.lock()) {
            (*self)->performCheck();
        }
    });
    // Must come before the next steps: applySleepPrevention and ensureTeamsRunning both return at
    // once while isRunning_ is false.
    setIsRunning(true);
    applySleepPrevention();
    services_.log.info("Background monitoring started");
    performCheck();
}

void ScriptRunner::stopMonitoring() {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    setIsRunning(false);
    awayTracker_.reset();
    services_.sleepPreventer.stop();
    services_.log.info("Background monitoring stopped");
}

// The timer keeps ticking through a lock or off-hours, so work picks up at the first check that
// passes both tests. Each skip resets the away tracker, so that what it held before the gap is not
// carried into the next update.
void ScriptRunner::performCheck() {
    if (isPausedForLock()) {
        services_.log.info("Screen locked, skipping check");
        awayTracker_.reset();
        return;
    }
    if (!isWithinWorkingHours()) {
        services_.log.info("Outside working hours, skipping check");
        awayTracker_.reset();
        return;
    }
    ensureTeamsRunning();
    checkActivity();
}

void ScriptRunner::checkActivity() {
    const double idle = readSystemIdleSeconds(services_.idleTime, services_.log);
    std::weak_ptr<ScriptRunner*> weak = self_;
    services_.mainQueue.post([weak, idle] {
        if (auto self = weak.lock()) {
            (*self)->lastIdleTime_ = idle;
        }
    });

    const Date now = services_.clock.now();
    const AwayTracker::Delta delta =
        awayTracker_.update(now, idle, lastSimulationDate_, checkInterval_);
    if (delta.covered > 0 || delta.saved) {
        services_.usageStats.record(delta, services_.clock.now());
    }

    // The threshold itself counts as idle: 119.9 seconds is active, 120.0 is idle and leads to a
    // nudge.
    const UserActivityStatus status =
        idle < idleThreshold ? UserActivityStatus::active : UserActivityStatus::idle;
    services_.mainQueue.post([weak, status] {
        if (auto self = weak.lock()) {
            (*self)->currentStatus_ = status;
        }
    });
    if (status == UserActivityStatus::active) {
        services_.log.info("User is active (idle: " + wholeSeconds(idle) + "s)");
        refreshSleepPrevention();
    } else {
        services_.log.info("User is idle (" + wholeSeconds(idle) + "s), simulating activity");
        scheduleSimulation(idle);
    }
}

void ScriptRunner::scheduleSimulation(double idleBefore) {
    refreshSleepPrevention();
    // At most a quarter of the interval, capped at 15 seconds: an interval of 30 gives a delay of
    // up to 7.5, while 60 and 120 both give up to 15. The nudge is therefore due before the next
    // check.
    const double ceiling = std::min(checkInterval_ * 0.25, maxJitter);
    const double delay = services_.random.uniformClosed(0.0, ceiling);
    std::weak_ptr<ScriptRunner*> weak = self_;
    services_.simulationQueue.submitAfter(delay, [weak, idleBefore] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        ScriptRunner& engine = **self;
        // Asked only now, after the delay, because monitoring may have stopped or the screen
        // locked in the meantime. The answer comes from the atomic copies, as this runs on the
        // worker.
        if (engine.workerMayNudge()) {
            engine.simulateActivity(NudgeInFlight{IdleReading::value(idleBefore), true});
        }
    });
}

void ScriptRunner::simulateActivity(const NudgeInFlight& nudge) {
    Log& log = services_.log;
    NudgeMethod method = NudgeMethod::pointer;
    if (jiggleMouse(services_.input, services_.random, services_.sleeper, log)) {
        log.info("Simulated mouse movement");
    } else if (pressF15(services_.input, services_.sleeper)) {
        log.info("Simulated keystroke (F15)");
        method = NudgeMethod::key;
    } else {
        log.error("All simulation methods failed");
        // A test still has to end in a result, so it is reported as not counted, with the idle
        // time read before it. A failed nudge of the loop leaves lastNudgeCheck_ as it was.
        if (!nudge.recorded) {
            std::weak_ptr<ScriptRunner*> weak = self_;
            const double idle = nudge.before.seconds;
            services_.mainQueue.post([weak, idle] {
                if (auto self = weak.lock()) {
                    (*self)->finishNudgeCheck(NudgeMethod::pointer, NudgeVerdict::notCounted, idle,
                                              false);
                }
            });
        }
        return;
    }
    // A test goes straight to its check and leaves lastSimulationDate_ alone, since the away
    // tracker is given that date at each update.
    if (!nudge.recorded) {
        scheduleNudgeVerification(method, nudge);
        return;
    }
    services_.usageStats.recordNudge(services_.clock.now());
    std::weak_ptr<ScriptRunner*> weak = self_;
    const Clock& clock = services_.clock;
    services_.mainQueue.post([weak, &clock] {
        if (auto self = weak.lock()) {
            (*self)->lastSimulationDate_ = clock.now();
        }
    });
    scheduleNudgeVerification(method, nudge);
}

PreventionMode ScriptRunner::preventionMode() const {
    return keepDisplayOn_ ? PreventionMode::both : PreventionMode::systemOnly;
}

// Calls start even if prevention is already active, so that a changed display setting is passed
// on; refreshSleepPrevention starts it only when it has lapsed.
void ScriptRunner::applySleepPrevention() {
    if (!isRunning_ || isPausedForLock()) {
        return;
    }
    // The outcome may come later than this call (the power service answers in its own time);
    // a later start or stop drops it.
    std::weak_ptr<ScriptRunner*> weak = self_;
    // Copied now so that the log names the mode that was asked for, even if the setting is toggled
    // before the answer arrives.
    const bool displayToo = keepDisplayOn_;
    services_.sleepPreventer.start(preventionMode(), [weak, displayToo](bool prevented) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        Log& log = (*self)->services_.log;
        if (prevented) {
            log.info(std::string("Sleep prevention applied: ") +
                     (displayToo ? "system + display" : "system only"));
        } else {
            log.error("Failed to apply sleep prevention");
        }
    });
}

void ScriptRunner::refreshSleepPrevention() {
    if (!isRunning_ || isPausedForLock()) {
        return;
    }
    const SleepPreventer& preventer = services_.sleepPreventer;
    // An outcome still to come, or a keep-awake process that ended at once lately, is no
    // reason to start again.
    if (preventer.isActive() || preventer.isStarting() || preventer.isBackingOff()) {
        return;
    }
    services_.log.warning("Sleep prevention assertion lost, refreshing...");
    std::weak_ptr<ScriptRunner*> weak = self_;
    services_.sleepPreventer.start(preventionMode(), [weak](bool prevented) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        Log& log = (*self)->services_.log;
        if (prevented) {
            log.info("Sleep prevention refreshed successfully");
        } else {
            log.error("Failed to refresh sleep prevention");
        }
    });
}

}  // namespace lumeto
