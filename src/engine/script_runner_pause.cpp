// SPDX-License-Identifier: MIT
#include "engine/date_description.h"
#include "engine/script_runner.h"

namespace lumeto {

// Suspends monitoring and brings it back, either for a set time or while the screen is locked. A
// timed pause stops the check timer and leaves a resume timer that calls startMonitoring, which in
// turn clears the pause. A lock pause keeps the check timer and isRunning_ as they are, and only
// releases sleep prevention and lets checks be skipped until the unlock. A time zone change can
// move the end of a pause until tomorrow.
void ScriptRunner::pause(Date until) {
    stopMonitoring();
    cancelTimedPause();
    scheduleResume(until);
    services_.log.info("Paused until " + describeDate(until));
}

// Leaves pausedUntilTomorrowFrom_ untouched, so a pause moved by one time zone change can be moved
// again by the next.
void ScriptRunner::scheduleResume(Date until) {
    if (resumeTimer_) {
        resumeTimer_->invalidate();
    }
    pausedUntil_ = until;
    std::weak_ptr<ScriptRunner*> weak = self_;
    Log& log = services_.log;
    resumeTimer_ = services_.mainQueue.scheduleAt(until, [weak, &log] {
        if (auto self = weak.lock()) {
            log.info("Timed pause ended, resuming");
            (*self)->startMonitoring();
        }
    });
}

Date ScriptRunner::startOfTheDayAfter(Date moment) const {
    // The day is added first and then cut to its start: Monday 15:00 becomes Tuesday 15:00, then
    // the start of Tuesday. Going through the calendar matters where a clock change makes a day
    // shorter or longer than 24 hours.
    const auto tomorrow = services_.calendar.addingDays(moment, 1);
    const auto start = tomorrow ? services_.calendar.startOfDay(*tomorrow) : std::nullopt;
    // Without a calendar answer, a day later is the closest reading of "tomorrow".
    return start.value_or(moment + 86400.0);
}

void ScriptRunner::pauseUntilTomorrow() {
    const Date now = services_.clock.now();
    pause(startOfTheDayAfter(now));
    // Set after pause(), which clears this marker through cancelTimedPause.
    pausedUntilTomorrowFrom_ = now;
}

void ScriptRunner::timeZoneDidChange(const std::string& previousZoneId) {
    const Calendar& calendar = services_.calendar;
    services_.log.info("Time zone changed to " + calendar.timeZoneId());

    // The working hours keep their times on the clock: 09:00 stays 09:00 where the user now is.
    const Calendar previous(previousZoneId, calendar.localeId());
    // Takes the hour and minute the old zone shows for the instant and builds a new instant with
    // them in the current zone. If the calendar gives none, the old instant stays.
    const auto sameWallTime = [&](Date instant) {
        const DateParts parts = previous.parts(instant);
        return calendar.dateWithTimeOfDay(parts.hour, parts.minute).value_or(instant);
    };
    const Date start = sameWallTime(workingHoursStart_);
    const Date end = sameWallTime(workingHoursEnd_);
    if (start != workingHoursStart_ || end != workingHoursEnd_) {
        workingHoursStart_ = start;
        workingHoursEnd_ = end;
        saveSettings();
    }

    // "Until tomorrow" ends at the start of tomorrow in the new zone.
    if (const std::optional<Date> current = pausedUntil_; pausedUntilTomorrowFrom_ && current) {
        // Counted from the moment of the request, not from now. A pause asked for on Monday at
        // 22:00 ends at the start of Wednesday if the new zone is five hours ahead, because that
        // moment is Tuesday 03:00 there.
        const Date until = startOfTheDayAfter(*pausedUntilTomorrowFrom_);
        if (until != *current) {
            scheduleResume(until);
            services_.log.info("Paused until " + describeDate(until));
        }
    }

    // Every day and time shown is read again in the new zone.
    announcer_.announce();
}

void ScriptRunner::cancelTimedPause() {
    if (resumeTimer_) {
        resumeTimer_->invalidate();
        resumeTimer_.reset();
    }
    pausedUntil_ = std::nullopt;
    pausedUntilTomorrowFrom_.reset();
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
    // Losing the active session counts as a lock. One lock may thus be reported by two events;
    // handleScreenLockChange ignores the repeat.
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
    // Recorded even when the lock pause is off, so that togglePauseWhenLocked can act on it. On
    // unlock it must precede applySleepPrevention, which does nothing while isPausedForLock()
    // holds.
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
