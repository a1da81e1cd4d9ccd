// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/clock.h"
#include "platform/idle_time_source.h"

namespace lumeto {

// How a nudge was made.
enum class NudgeMethod { pointer, key };

// Whether the desktop counted a nudge as input, judged from the idle time read again a moment
// after it.
enum class NudgeVerdict {
    counted,
    notCounted,
    // The idle source cannot show it: the reading failed, or it had not grown before the nudge
    // (a source that always reads 0).
    cannotVerify,
};

// The outcome of the last nudge the engine checked.
struct NudgeCheck {
    NudgeMethod method = NudgeMethod::pointer;
    NudgeVerdict verdict = NudgeVerdict::cannotVerify;
    // The idle time read after the settle; 0 when that reading failed.
    double idleAfter = 0.0;
    Date date;

    bool operator==(const NudgeCheck&) const = default;
};

struct NudgeVerificationConstants {
    // How long the desktop gets to register the input before the idle time is read again.
    static constexpr double settleSeconds = 0.25;
    // A counted nudge brings the idle time below this.
    static constexpr double countedBelowSeconds = 1.0;
};

// The verdict from the readings before and after a nudge.
NudgeVerdict judgeNudge(const IdleReading& before, const IdleReading& after);

// "The desktop did not count the simulated mouse movement (idle still 121s)".
std::string notCountedLine(NudgeMethod method, double idleAfter);

}  // namespace lumeto
