// SPDX-License-Identifier: MIT
// Timings of the core's hot paths: one engine check, and one statistics save of a full history
// into memory and into the real defaults file. Figures only; nothing here passes or fails.

#include <benchmark/benchmark.h>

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
#include "stats/usage_stats.h"
#include "support/engine_rig.h"
#include "support/memory_defaults_store.h"
#include "support/temp_tree.h"
#include "support/virtual_run_loop.h"

namespace lumeto {
namespace {

using testing::MemoryDefaultsStore;
using testing::VirtualRunLoop;

// Monday 2025-03-03 10:00 UTC: a working day and hour, whatever the schedule.
constexpr Date kMonday{1'740'996'000.0};

// Days of history kept by the statistics store, plus today.
constexpr int kHistoryDays = UsageStats::keepDays + 1;

void discardLine(std::string_view /*line*/) {}

// The engine over fakes on virtual time, as the engine's unit tests build it, with a log that
// throws its lines away.
struct AwayUserEngine {
    AwayUserEngine() {
        rig.idle.setIdle(300);  // the user is away, so every check schedules a nudge
        rig.start({.log = &log});
        rig.input.onPost = nullptr;  // the fake idle clock does not hear the nudges
        pump();
    }

    // Runs the scheduled nudge and the work it posted to the main queue.
    void pump() {
        rig.simulation.runDue();
        rig.loop.runPending();
    }

    // The fakes record every call; keep those records from growing across iterations.
    void forgetRecords() {
        rig.input.moves.clear();
        rig.random.requests.clear();
        rig.sleeper.sleeps.clear();
        rig.defaults.writes.clear();
        rig.logs.clear();  // what the sleep preventer and the statistics said
    }

    Log log{discardLine};
    testing::EngineRig rig{kMonday};
};

// One check of an away user at a fixed moment: idle reading, streak accounting, status and its
// announcement, the log lines, the sleep-prevention check, and the nudge it schedules (pointer
// path, statistics update and save) with the main-queue work that follows.
void BM_EngineCheckIdleUser(benchmark::State& state) {
    AwayUserEngine away;
    testing::EngineRig& rig = away.rig;
    const auto nudgesBefore = rig.stats.lifetime().nudges;
    for (auto _ : state) {
        rig.engine->performCheck();
        away.pump();
        away.forgetRecords();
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

// The same save onto the real defaults file: two atomic rewrites (temporary file, fsync,
// rename) per nudge.
void BM_StatsSaveToPlistFile(benchmark::State& state) {
    const testing::TempTree folder("lumeto-bench");
    Log log{discardLine};
    PlistFileStore store(folder.folder() / "org.lumeto.Lumeto.plist", log);
    recordNudges<PlistFileStore>(state, store, [](PlistFileStore&) {});
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(store.path(), error);
    state.counters["file_bytes"] = error ? 0.0 : static_cast<double>(fileSize);
}
BENCHMARK(BM_StatsSaveToPlistFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumeto

BENCHMARK_MAIN();
