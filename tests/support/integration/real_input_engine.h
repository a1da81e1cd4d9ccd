// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "base/calendar.h"
#include "base/random_source.h"
#include "base/thread_serial_queue.h"
#include "engine/script_runner.h"
#include "power/sleep_preventer.h"
#include "stats/usage_stats.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/memory_defaults_store.h"
#include "support/virtual_run_loop.h"
#include "support/wait_until.h"

namespace lumeto::testing {

// The engine over a real idle source and a real input path, everything else fake. The
// simulation worker is a real thread, so the settle before a nudge's check really passes; the
// main queue is virtual and run by the test while it waits.
class RealInputEngine {
  public:
    RealInputEngine(IdleTimeSource& idle, InputPoster& input) : idle_(idle), input_(input) {
        engine_ = std::make_unique<ScriptRunner>(
            EngineServices{loop_, loop_, *simulation_, sleeper_, random_, logs_.log, defaults_,
                           calendar_, idle_, input_, session_, workspace_, preventer_, stats_});
    }
    ~RealInputEngine() { simulation_.reset(); }
    RealInputEngine(const RealInputEngine&) = delete;
    RealInputEngine& operator=(const RealInputEngine&) = delete;

    // "Test now": one nudge and its check; the outcome, once the check has finished.
    std::optional<NudgeCheck> testNudge() {
        engine_->testNudge();
        waitUntil(
            [&] {
                loop_.runPending();
                return engine_->lastNudgeCheck().has_value();
            },
            std::chrono::seconds(30));
        return engine_->lastNudgeCheck();
    }

    ScriptRunner& engine() { return *engine_; }
    LogCapture& logs() { return logs_; }

  private:
    VirtualRunLoop loop_;
    ThreadSleeper sleeper_;
    SystemRandomSource random_;
    LogCapture logs_;
    MemoryDefaultsStore defaults_;
    Calendar calendar_{"UTC", "en_US"};
    IdleTimeSource& idle_;
    InputPoster& input_;
    FakeSessionEvents session_;
    FakeWorkspace workspace_;
    FakePowerAssertions assertions_;
    FakeKeepAwakeLauncher launcher_;
    SleepPreventer preventer_{assertions_, launcher_, loop_, loop_, logs_.log};
    UsageStats stats_{defaults_, calendar_, loop_, loop_, logs_.log};
    std::unique_ptr<ScriptRunner> engine_;
    // Stopped before the engine goes.
    std::unique_ptr<ThreadSerialQueue> simulation_ =
        std::make_unique<ThreadSerialQueue>("org.lumeto.Lumeto.simulation");
};

}  // namespace lumeto::testing
