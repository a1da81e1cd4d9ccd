#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "engine/script_runner.h"
#include "power/sleep_preventer.h"
#include "stats/usage_stats.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/manual_serial_queue.h"
#include "support/memory_defaults_store.h"
#include "support/scripted_random.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {

// A UTC instant from its parts.
inline Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return Date{static_cast<double>(timegm(&parts))};
}

inline std::string info(const std::string& message) {
    return "[INFO] Lumeto: " + message;
}
inline std::string warning(const std::string& message) {
    return "[WARNING] Lumeto: " + message;
}
inline std::string error(const std::string& message) {
    return "[ERROR] Lumeto: " + message;
}

// The engine over fakes, on virtual time, in UTC and US English unless a test changes the
// calendar before start(). Monday 2025-03-03 10:00 UTC unless a test moves the clock first.
class EngineTest : public ::testing::Test {
  protected:
    void start() { engine = std::make_unique<ScriptRunner>(services()); }

    EngineServices services() {
        return EngineServices{loop,     loop, simulation, sleeper, random,    logs.log,  defaults,
                              calendar, idle, input,      session, workspace, preventer, stats};
    }

    // Lines so far, then forgotten; only the engine's own ("[LEVEL] Lumeto: ...") when asked.
    std::vector<std::string> takeLines() { return logs.take(); }
    std::vector<std::string> takeEngineLines() {
        std::vector<std::string> kept;
        for (auto& line : logs.take()) {
            if (line.rfind("[", 0) == 0) {
                kept.push_back(std::move(line));
            }
        }
        return kept;
    }

    VirtualRunLoop loop{utc(2025, 3, 3, 10, 0)};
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
    SleepPreventer preventer{assertions, launcher, logs.log};
    UsageStats stats{defaults, calendar, loop, loop, logs.log};
    std::unique_ptr<ScriptRunner> engine;
};

}  // namespace lumeto::testing
