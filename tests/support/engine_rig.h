// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "base/calendar.h"
#include "engine/script_runner.h"
#include "power/sleep_preventer.h"
#include "stats/usage_stats.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/manual_serial_queue.h"
#include "support/memory_defaults_store.h"
#include "support/scripted_random.h"
#include "support/utc.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {

// What a test or benchmark runs the engine over instead of the rig's fakes (real adapters, a
// real simulation thread); null: the rig's own. The caller keeps them alive longer than the
// engine, and stops a simulation queue of its own before the engine goes.
struct EngineParts {
    SerialQueue* simulationQueue = nullptr;
    Sleeper* sleeper = nullptr;
    RandomSource* random = nullptr;
    Log* log = nullptr;  // e.g. one that keeps nothing, for a benchmark
    IdleTimeSource* idleTime = nullptr;
    InputPoster* input = nullptr;
    SessionEvents* sessionEvents = nullptr;
    Workspace* workspace = nullptr;
    SleepPreventer* sleepPreventer = nullptr;
};

// The engine over fakes, on virtual time, in UTC and US English unless the calendar is changed
// before start(). The clock starts on Monday 2025-03-03 10:00 UTC unless given another instant.
// Members are public: fixtures and helpers reach into the fakes directly.
struct EngineRig {
    static Date defaultStart() { return utc(2025, 3, 3, 10, 0); }

    explicit EngineRig(Date startTime = defaultStart()) : loop(startTime) {}
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // Builds the engine over the fakes, or over the parts a test brings itself; the fake desktop
    // hears the fake input. Input of an engine built before, whose check never ran, is forgotten.
    void start(const EngineParts& own = {}) {
        idle.inputPending = false;
        input.onPost = [this] { idle.noteInput(); };
        engine = std::make_unique<ScriptRunner>(services(own));
    }

    EngineServices services(const EngineParts& own = {}) {
        return EngineServices{
            .clock = loop,
            .mainQueue = loop,
            .simulationQueue = own.simulationQueue ? *own.simulationQueue : simulation,
            .sleeper = own.sleeper ? *own.sleeper : sleeper,
            .random = own.random ? *own.random : random,
            .log = own.log ? *own.log : logs.log,
            .defaults = defaults,
            .calendar = calendar,
            .idleTime = own.idleTime ? *own.idleTime : idle,
            .input = own.input ? *own.input : input,
            .sessionEvents = own.sessionEvents ? *own.sessionEvents : session,
            .workspace = own.workspace ? *own.workspace : workspace,
            .sleepPreventer = own.sleepPreventer ? *own.sleepPreventer : preventer,
            .usageStats = stats};
    }

    VirtualRunLoop loop;
    ManualSerialQueue simulation{loop};
    RecordingSleeper sleeper;
    ScriptedRandom random;
    LogCapture logs;
    MemoryDefaultsStore defaults;
    Calendar calendar{"UTC", "en_US"};
    FakeIdleTimeSource idle;
    FakeInputPoster input;
    FakeSessionEvents session;
    FakeWorkspace workspace;
    FakePowerAssertions assertions;
    FakeKeepAwakeLauncher launcher;
    SleepPreventer preventer{assertions, launcher, loop, loop, logs.log};
    UsageStats stats{defaults, calendar, loop, loop, logs.log};
    std::unique_ptr<ScriptRunner> engine;
};

}  // namespace lumeto::testing
