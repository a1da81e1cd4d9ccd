// SPDX-License-Identifier: MIT
#include "engine/nudge_verification.h"

namespace lumeto {

// Judges a nudge by the idle time around it and words the warning for one that did not count. Idle
// going from 120 s to 0.3 s is counted, and 120 s to 120.3 s is not.
NudgeVerdict judgeNudge(const IdleReading& before, const IdleReading& after) {
    // An idle time already under one second would stay low without the nudge, so it proves
    // nothing.
    if (before.failed() || after.failed() ||
        before.seconds < NudgeVerificationConstants::countedBelowSeconds) {
        return NudgeVerdict::cannotVerify;
    }
    return after.seconds < NudgeVerificationConstants::countedBelowSeconds
               ? NudgeVerdict::counted
               : NudgeVerdict::notCounted;
}

std::string notCountedLine(NudgeMethod method, double idleAfter) {
    const char* what =
        method == NudgeMethod::pointer ? "simulated mouse movement" : "simulated F15 keystroke";
    return std::string("The desktop did not count the ") + what + " (idle still " +
           std::to_string(static_cast<long long>(idleAfter)) + "s)";
}

}  // namespace lumeto
