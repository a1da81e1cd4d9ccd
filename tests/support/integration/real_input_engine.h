// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "base/random_source.h"
#include "base/thread_serial_queue.h"
#include "engine/script_runner.h"
#include "support/engine_rig.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace lumeto::testing {

// The engine over a real idle source and a real input path, everything else fake. The
// simulation worker is a real thread, so the settle before a nudge's check really passes; the
// main queue is virtual and run by the test while it waits.
class RealInputEngine {
  public:
    RealInputEngine(IdleTimeSource& idle, InputPoster& input) {
        rig_.start({.simulationQueue = simulation_.get(),
                    .sleeper = &sleeper_,
                    .random = &random_,
                    .idleTime = &idle,
                    .input = &input});
    }
    ~RealInputEngine() { simulation_.reset(); }
    RealInputEngine(const RealInputEngine&) = delete;
    RealInputEngine& operator=(const RealInputEngine&) = delete;

    // "Test now": one nudge and its check; the outcome, once the check has finished.
    std::optional<NudgeCheck> testNudge() {
        engine().testNudge();
        waitUntil(
            [&] {
                rig_.loop.runPending();
                return engine().lastNudgeCheck().has_value();
            },
            std::chrono::seconds(30));
        return engine().lastNudgeCheck();
    }

    ScriptRunner& engine() { return *rig_.engine; }
    LogCapture& logs() { return rig_.logs; }

  private:
    // These outlive the engine inside the rig.
    ThreadSleeper sleeper_;
    SystemRandomSource random_;
    EngineRig rig_;
    // Stopped before the engine goes.
    std::unique_ptr<ThreadSerialQueue> simulation_ =
        std::make_unique<ThreadSerialQueue>("org.lumeto.Lumeto.simulation");
};

}  // namespace lumeto::testing
