// SPDX-License-Identifier: MIT
#include <memory>

#include "engine/activity_simulation.h"
#include "engine/script_runner.h"

namespace lumeto {

// Finds out whether a nudge registered, by comparing idle readings from before and after it. A
// test takes its first reading here and joins the loop's path at simulateActivity, marked as not
// recorded. Waiting and input run on the simulation worker, readings and results on the main
// thread, so each check hops between the two queues. A pointer nudge that did not count is
// followed by one key press, and finishNudgeCheck stores the outcome.
void ScriptRunner::testNudge() {
    const NudgeInFlight nudge{services_.idleTime.readIdleTime(), false};
    std::weak_ptr<ScriptRunner*> weak = self_;
    services_.simulationQueue.submitAfter(0.0, [weak, nudge] {
        if (auto self = weak.lock()) {
            (*self)->simulateActivity(nudge);
        }
    });
}

// Runs on the simulation worker: the settle waits there, the reading is taken on the main
// thread, where the idle sources live.
void ScriptRunner::scheduleNudgeVerification(NudgeMethod method, const NudgeInFlight& nudge) {
    std::weak_ptr<ScriptRunner*> weak = self_;
    MainQueue& mainQueue = services_.mainQueue;
    services_.simulationQueue.submitAfter(NudgeVerificationConstants::settleSeconds,
                                          [weak, &mainQueue, method, nudge] {
                                              mainQueue.post([weak, method, nudge] {
                                                  if (auto self = weak.lock()) {
                                                      (*self)->verifyNudge(method, nudge);
                                                  }
                                              });
                                          });
}

void ScriptRunner::verifyNudge(NudgeMethod method, const NudgeInFlight& nudge) {
    const IdleReading after = services_.idleTime.readIdleTime();
    const NudgeVerdict verdict = judgeNudge(nudge.before, after);
    // A failed reading has no usable seconds, so the result carries 0.0.
    const double idleAfter = after.failed() ? 0.0 : after.seconds;
    if (verdict != NudgeVerdict::notCounted) {
        finishNudgeCheck(method, verdict, idleAfter, nudge.recorded);
        return;
    }
    services_.log.warning(notCountedLine(method, idleAfter));
    // The key is the last resort: ending here limits the chain to one retry.
    if (method == NudgeMethod::key) {
        finishNudgeCheck(method, verdict, idleAfter, nudge.recorded);
        return;
    }
    std::weak_ptr<ScriptRunner*> weak = self_;
    // Back to the worker, because pressing the key uses the sleeper and would hold up the main
    // thread.
    services_.simulationQueue.submitAfter(0.0, [weak, nudge, idleAfter] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        ScriptRunner& engine = **self;
        // A test goes on whatever the monitoring does; a nudge of the loop stops with it.
        if (!nudge.recorded || engine.workerMayNudge()) {
            engine.retryNudgeWithKey(nudge, idleAfter);
        }
    });
}

// Simulation worker.
void ScriptRunner::retryNudgeWithKey(const NudgeInFlight& nudge, double idleAfterPointer) {
    if (pressF15(services_.input, services_.sleeper)) {
        services_.log.info("Simulated keystroke (F15)");
        // The same nudge is passed on, so the key press is judged against the reading taken before
        // the pointer moved.
        scheduleNudgeVerification(NudgeMethod::key, nudge);
        return;
    }
    std::weak_ptr<ScriptRunner*> weak = self_;
    // With no key press to check, the pointer's own result stands: not counted, with the idle time
    // measured after it.
    services_.mainQueue.post([weak, idleAfterPointer, recorded = nudge.recorded] {
        if (auto self = weak.lock()) {
            (*self)->finishNudgeCheck(NudgeMethod::pointer, NudgeVerdict::notCounted,
                                      idleAfterPointer, recorded);
        }
    });
}

void ScriptRunner::finishNudgeCheck(NudgeMethod method, NudgeVerdict verdict, double idleAfter,
                                    bool recorded) {
    const Date now = services_.clock.now();
    // Only nudges of the loop reach the statistics, where this comes on top of the recordNudge
    // made when the input was sent. The result below is stored for tests as well.
    if (recorded && verdict == NudgeVerdict::notCounted) {
        services_.usageStats.recordUnverifiedNudge(now);
    }
    lastNudgeCheck_ = NudgeCheck{method, verdict, idleAfter, now};
}

}  // namespace lumeto
