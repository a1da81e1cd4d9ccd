// SPDX-License-Identifier: MIT
#include "engine/nudge_check.h"

#include "engine/activity_simulation.h"

namespace lumeto {

namespace {

// Makes one nudge and judges whether it registered, blocking the calling thread throughout. The
// pointer is tried first, and F15 takes over when the pointer cannot be moved or its move did not
// count. Each attempt is followed by a settle of 250,000 microseconds and a new idle reading,
// which is judged against the one taken at the start.
constexpr auto settleMicroseconds =
    static_cast<long long>(NudgeVerificationConstants::settleSeconds * 1'000'000);

}  // namespace

NudgeCheck nudgeAndCheck(IdleTimeSource& idle, InputPoster& input, RandomSource& random,
                         Sleeper& sleeper, Log& log, const Clock& clock) {
    // Read before any input is posted, since the nudge itself would reset the idle time.
    const IdleReading before = idle.readIdleTime();
    NudgeMethod method = NudgeMethod::pointer;
    if (jiggleMouse(input, random, sleeper, log)) {
        log.info("Simulated mouse movement");
    } else if (pressF15(input, sleeper)) {
        log.info("Simulated keystroke (F15)");
        method = NudgeMethod::key;
    } else {
        log.error("All simulation methods failed");
        return NudgeCheck{method, NudgeVerdict::notCounted, before.seconds, clock.now()};
    }
    // Runs at most twice: once the method is the key, the condition below returns.
    for (;;) {
        sleeper.sleepMicroseconds(settleMicroseconds);
        const IdleReading after = idle.readIdleTime();
        const NudgeVerdict verdict = judgeNudge(before, after);
        const double idleAfter = after.failed() ? 0.0 : after.seconds;
        if (verdict == NudgeVerdict::notCounted) {
            log.warning(notCountedLine(method, idleAfter));
        }
        // pressF15 stands last so that short-circuiting posts the key only after an uncounted
        // pointer move. If it cannot be posted, the pointer's result is returned.
        if (verdict != NudgeVerdict::notCounted || method == NudgeMethod::key ||
            !pressF15(input, sleeper)) {
            return NudgeCheck{method, verdict, idleAfter, clock.now()};
        }
        log.info("Simulated keystroke (F15)");
        method = NudgeMethod::key;
    }
}

}  // namespace lumeto
