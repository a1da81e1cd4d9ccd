// SPDX-License-Identifier: MIT
// Timings of the core's hot paths: one engine check, and one statistics save of a full history
// into memory and into the real defaults file. Figures only; nothing here passes or fails.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/calendar.h"
#include "base/log.h"
#include "base/plist_file_store.h"
#include "engine/script_runner.h"
#include "power/sleep_preventer.h"
#include "stats/usage_stats.h"
#include "support/fake_platform.h"
#include "support/manual_serial_queue.h"
#include "support/memory_defaults_store.h"
#include "support/scripted_random.h"
#include "support/virtual_run_loop.h"

namespace lumeto {
namespace {

using testing::FakeIdleTimeSource;
using testing::FakeInputPoster;
using testing::FakeKeepAwakeLauncher;
using testing::FakePowerAssertions;
using testing::FakeSessionEvents;
using testing::FakeWorkspace;
using testing::ManualSerialQueue;
using testing::MemoryDefaultsStore;
using testing::RecordingSleeper;
using testing::ScriptedRandom;
using testing::VirtualRunLoop;

// Monday 2025-03-03 10:00 UTC: a working day and hour, whatever the schedule.
constexpr Date kMonday{1'740'996'000.0};

// Days of history kept by the statistics store, plus today.
constexpr int kHistoryDays = UsageStats::keepDays + 1;

void discardLine(std::string_view /*line*/) {}

// The engine over fakes on virtual time, wired as the engine's unit tests wire it, with a log
// that throws its lines away.
struct EngineRig {
    EngineRig() {
        idle.setIdle(300);  // the user is away, so every check schedules a nudge
        engine = std::make_unique<ScriptRunner>(
            EngineServices{loop, loop, simulation, sleeper, random, log, defaults, calendar, idle,
                           input, session, workspace, preventer, stats});
        pump();
    }

    // Runs the scheduled nudge and the work it posted to the main queue.
    void pump() {
        simulation.runDue();
        loop.runPending();
    }

    // The fakes record every call; keep those records from growing across iterations.
    void forgetRecords() {
        input.moves.clear();
        random.requests.clear();
        sleeper.sleeps.clear();
        defaults.writes.clear();
    }

    VirtualRunLoop loop{kMonday};
    ManualSerialQueue simulation{loop};
    RecordingSleeper sleeper;
    ScriptedRandom random;
    Log log{discardLine};
    MemoryDefaultsStore defaults;
    Calendar calendar{"UTC", "en_US"};
    FakeIdleTimeSource idle;
    FakeInputPoster input;
    FakeSessionEvents session;
    FakeWorkspace workspace;
    FakePowerAssertions assertions;
    FakeKeepAwakeLauncher launcher;
    SleepPreventer preventer{assertions, launcher, loop, loop, log};
    UsageStats stats{defaults, calendar, loop, loop, log};
    std::unique_ptr<ScriptRunner> engine;
};

// One check of an away user at a fixed moment: idle reading, streak accounting, status and its
// announcement, the log lines, the sleep-prevention check, and the nudge it schedules (pointer
// path, statistics update and save) with the main-queue work that follows.
void BM_EngineCheckIdleUser(benchmark::State& state) {
    EngineRig rig;
    const auto nudgesBefore = rig.stats.lifetime().nudges;
    for (auto _ : state) {
        rig.engine->performCheck();
        rig.pump();
        rig.forgetRecords();
        benchmark::DoNotOptimize(rig.engine->currentStatus());
        benchmark::DoNotOptimize(rig.stats.lifetime().nudges);
    }
    // 1 when every check scheduled a nudge and the nudge ran.
    state.counters["nudges_per_check"] =
        static_cast<double>(rig.stats.lifetime().nudges - nudgesBefore) /
        static_cast<double>(state.iterations());
    state.counters["pending_simulations"] = static_cast<double>(rig.simulation.pendingCount());
}
BENCHMARK(BM_EngineCheckIdleUser);

// A history of kHistoryDays days ending today, written the way the product writes it, and
// copied into `store`.
void fillHistory(DefaultsStore& store, Date today) {
    Log log{discardLine};
    VirtualRunLoop loop{today};
    MemoryDefaultsStore scratch;
    const Calendar calendar{"UTC", "en_US"};
    UsageStats stats{scratch, calendar, loop, loop, log};
    for (int back = kHistoryDays - 1; back >= 0; --back) {
        const std::optional<Date> day = calendar.addingDays(today, -back);
        if (!day) {
            continue;
        }
        stats.record(*day, [back](UsageTotals& totals) {
            totals.coveredSeconds += 1234.5 + back;
            totals.awaySaves += 3;
            totals.nudges += 40 + back;
            totals.teamsRelaunches += back % 2;
        });
    }
    for (const char* key : {settings::usageStatsDays.name, settings::usageStatsLifetime.name}) {
        if (auto value = scratch.value(key)) {
            store.setValue(key, std::move(*value));
        }
    }
}

std::size_t storedDaysBytes(const DefaultsStore& store) {
    const std::optional<ByteData> data = store.dataValue(settings::usageStatsDays.name);
    return data ? data->size() : 0;
}

// One recorded nudge on a full history: update today and the lifetime totals, prune, encode
// and write both values to the store.
template <typename Store>
void recordNudges(benchmark::State& state, Store& store, void (*afterEach)(Store&)) {
    fillHistory(store, kMonday);
    Log log{discardLine};
    VirtualRunLoop loop{kMonday};
    const Calendar calendar{"UTC", "en_US"};
    UsageStats stats{store, calendar, loop, loop, log};
    for (auto _ : state) {
        stats.recordNudge(loop.now());
        afterEach(store);
        benchmark::DoNotOptimize(stats.days());
    }
    state.counters["days_kept"] = static_cast<double>(stats.days().size());
    state.counters["days_json_bytes"] = static_cast<double>(storedDaysBytes(store));
}

void BM_StatsSaveToMemory(benchmark::State& state) {
    MemoryDefaultsStore store;
    recordNudges<MemoryDefaultsStore>(state, store,
                                      [](MemoryDefaultsStore& s) { s.writes.clear(); });
}
BENCHMARK(BM_StatsSaveToMemory);

// A private folder under the system's temporary directory, removed afterwards.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumeto-bench-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TemporaryFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The same save onto the real defaults file: two atomic rewrites (temporary file, fsync,
// rename) per nudge.
void BM_StatsSaveToPlistFile(benchmark::State& state) {
    TemporaryFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("could not create a temporary folder");
        return;
    }
    Log log{discardLine};
    PlistFileStore store(folder.path() / "org.lumeto.Lumeto.plist", log);
    recordNudges<PlistFileStore>(state, store, [](PlistFileStore&) {});
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(store.path(), error);
    state.counters["file_bytes"] = error ? 0.0 : static_cast<double>(fileSize);
}
BENCHMARK(BM_StatsSaveToPlistFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumeto

BENCHMARK_MAIN();
