// SPDX-License-Identifier: MIT
#include "stats/away_tracker.h"

#include <algorithm>

namespace lumeto {

AwayTracker::Delta AwayTracker::update(Date now, double idleSeconds,
                                       std::optional<Date> lastSimulationDate,
                                       double checkInterval) {
    // The moment of the last input of any kind, ours or the user's.
    const Date idleStart = now - idleSeconds;
    // An idle period that began within the echo window after our own input was started by it.
    const bool userReturned = !lastSimulationDate || idleStart > *lastSimulationDate + echoWindow;
    const double cap = 2.0 * checkInterval + 30.0;

    Delta delta;

    // Without a simulated input to tell real input from our own, every call looks like a
    // return. Only an idle period that began after the streak's own start ends the streak, so
    // the same streak is never credited or saved twice. The echo window absorbs the jitter of
    // recomputing the same idle start from a fresh clock and a fresh idle reading; a real
    // return always lies at least the streak threshold past the start.
    if (streakStart_ && userReturned && idleStart > *streakStart_ + echoWindow) {
        delta.covered += creditCovered(idleStart, cap);
        reset();
    }

    if (!streakStart_ && idleSeconds >= streakThreshold) {
        streakStart_ = idleStart;
        accountedUntil_ = idleStart;
    }

    if (streakStart_) {
        delta.covered += creditCovered(now, cap);
        if (!savedThisStreak_ && now - *streakStart_ >= awayMark) {
            savedThisStreak_ = true;
            delta.saved = true;
        }
    }
    return delta;
}

void AwayTracker::reset() {
    streakStart_.reset();
    accountedUntil_.reset();
    savedThisStreak_ = false;
}

double AwayTracker::creditCovered(Date end, double cap) {
    if (!streakStart_ || !accountedUntil_) {
        return 0.0;
    }
    const Date mark = *streakStart_ + awayMark;
    const Date from = std::max(mark, *accountedUntil_);
    accountedUntil_ = std::max(end, *accountedUntil_);
    return std::min(cap, std::max(0.0, end - from));
}

}  // namespace lumeto
