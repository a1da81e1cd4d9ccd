// SPDX-License-Identifier: MIT
// Timings on a real X server ($DISPLAY; footprint.sh starts an Xvfb for them): one full engine
// check on the X11 adapters, beside the bare Xlib round trips underneath it. Figures only;
// nothing here passes or fails.

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "base/calendar.h"
#include "base/log.h"
#include "engine/script_runner.h"
#include "platform/linux/idle/xsync_idle_time_source.h"
#include "platform/linux/input/xtest_input_poster.h"
#include "power/sleep_preventer.h"
#include "stats/usage_stats.h"
#include "support/fake_platform.h"
#include "support/manual_serial_queue.h"
#include "support/memory_defaults_store.h"
#include "support/scripted_random.h"
#include "support/virtual_run_loop.h"

namespace lumeto {
namespace {

using linux_platform::XSyncIdleTimeSource;
using linux_platform::XTestInputPoster;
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

void discardLine(std::string_view /*line*/) {}

// The engine as the program builds it on X11 (idle time from the SYNC IDLETIME counter, input
// through XTEST), with fakes for the rest: virtual clock and queues, settings in memory, no
// session bus, a log that throws its lines away.
struct X11EngineRig {
    X11EngineRig() {
        if (!idle.isAvailable() || !input.isAvailable()) {
            return;
        }
        makeUserActive();
        engine = std::make_unique<ScriptRunner>(
            EngineServices{loop, loop, simulation, sleeper, random, log, defaults, calendar, idle,
                           input, session, workspace, preventer, stats});
        loop.runPending();
    }

    bool ready() const { return engine != nullptr; }

    // Right after Xvfb starts its IDLETIME counter is small, so the check finds the user
    // active. On a display left untouched for about the idle threshold it would take the away
    // path and schedule a nudge instead; when the counter is past half the threshold, one
    // pointer motion to where the pointer already is resets it without moving anything.
    void makeUserActive() {
        const IdleReading reading = idle.readIdleTime();
        if (reading.failed() || reading.seconds < ScriptRunner::idleThreshold / 2) {
            return;
        }
        const Point here = input.pointerLocation();
        const std::optional<double> height = input.mainScreenHeight();
        if (height) {
            input.postPointerMoved(Point{here.x, *height - here.y});
        }
    }

    VirtualRunLoop loop{kMonday};
    ManualSerialQueue simulation{loop};
    RecordingSleeper sleeper;
    ScriptedRandom random;
    Log log{discardLine};
    MemoryDefaultsStore defaults;
    Calendar calendar{"UTC", "en_US"};
    XSyncIdleTimeSource idle;
    XTestInputPoster input;
    FakeSessionEvents session;
    FakeWorkspace workspace;
    FakePowerAssertions assertions;
    FakeKeepAwakeLauncher launcher;
    SleepPreventer preventer{assertions, launcher, loop, loop, log};
    UsageStats stats{defaults, calendar, loop, loop, log};
    std::unique_ptr<ScriptRunner> engine;
};

// One timer-driven check with the user at the desk: working-hours and lock tests, the IDLETIME
// round trip to the server, away-streak accounting, the status and idle time posted to the
// main queue and applied, the "User is active" line, and the sleep-prevention health check.
// This is what the program does every check interval while someone is working.
void BM_EngineCheckActiveUserX11(benchmark::State& state) {
    X11EngineRig rig;
    if (!rig.ready()) {
        state.SkipWithError("no X display with the SYNC IDLETIME counter and XTEST");
        return;
    }
    std::int64_t activeChecks = 0;
    for (auto _ : state) {
        rig.engine->performCheck();
        rig.loop.runPending();
        activeChecks += rig.engine->currentStatus() == UserActivityStatus::active ? 1 : 0;
    }
    // 1 when every check took the active path, as it should here; below 1 means some checks
    // found the user away and scheduled nudges, and the figure is not the one described above.
    state.counters["active_path"] =
        static_cast<double>(activeChecks) / static_cast<double>(state.iterations());
    state.counters["idle_s"] = rig.engine->lastIdleTime();
    state.counters["nudges_scheduled"] = static_cast<double>(rig.simulation.pendingCount());
}
BENCHMARK(BM_EngineCheckActiveUserX11)->Unit(benchmark::kMicrosecond);

// A connection of our own, as a minimal client would open it.
struct BareDisplay {
    BareDisplay() : display(XOpenDisplay(nullptr)) {}
    ~BareDisplay() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    BareDisplay(const BareDisplay&) = delete;
    BareDisplay& operator=(const BareDisplay&) = delete;

    Display* display;
};

// One XScreenSaverQueryInfo request and its reply: the least an idle-time reading can cost.
void BM_XScreenSaverQueryInfo(benchmark::State& state) {
    BareDisplay x;
    int eventBase = 0;
    int errorBase = 0;
    if (x.display == nullptr ||
        XScreenSaverQueryExtension(x.display, &eventBase, &errorBase) == False) {
        state.SkipWithError("no X display with the MIT-SCREEN-SAVER extension");
        return;
    }
    const std::unique_ptr<XScreenSaverInfo, int (*)(void*)> info(XScreenSaverAllocInfo(), XFree);
    const Window root = XDefaultRootWindow(x.display);
    unsigned long idleMs = 0;
    for (auto _ : state) {
        if (XScreenSaverQueryInfo(x.display, root, info.get()) == False) {
            state.SkipWithError("XScreenSaverQueryInfo failed");
            break;
        }
        idleMs = info->idle;
        benchmark::DoNotOptimize(idleMs);
    }
    state.counters["idle_s"] = static_cast<double>(idleMs) / 1000.0;
}
BENCHMARK(BM_XScreenSaverQueryInfo)->Unit(benchmark::kMicrosecond);

XSyncCounter findIdleCounter(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XSyncQueryExtension(display, &eventBase, &errorBase) == False ||
        XSyncInitialize(display, &major, &minor) == False) {
        return None;
    }
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    if (counters == nullptr) {
        return None;
    }
    XSyncCounter found = None;
    for (int i = 0; i < count; ++i) {
        if (counters[i].name != nullptr && std::strcmp(counters[i].name, "IDLETIME") == 0) {
            found = counters[i].counter;
            break;
        }
    }
    XSyncFreeSystemCounterList(counters);
    return found;
}

// One XSyncQueryCounter request on the IDLETIME counter and its reply: the round trip inside
// the engine's idle reading on X11.
void BM_XSyncQueryIdleCounter(benchmark::State& state) {
    BareDisplay x;
    const XSyncCounter counter = x.display != nullptr ? findIdleCounter(x.display) : None;
    if (counter == None) {
        state.SkipWithError("no X display with the SYNC IDLETIME counter");
        return;
    }
    XSyncValue value{};
    for (auto _ : state) {
        if (XSyncQueryCounter(x.display, counter, &value) == False) {
            state.SkipWithError("XSyncQueryCounter failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.counters["idle_s"] = static_cast<double>(XSyncValueLow32(value)) / 1000.0;
}
BENCHMARK(BM_XSyncQueryIdleCounter)->Unit(benchmark::kMicrosecond);

// The program's idle-time adapter alone: the same round trip plus its connection checks and
// the drain of queued events.
void BM_XSyncIdleTimeSourceRead(benchmark::State& state) {
    XSyncIdleTimeSource source;
    if (!source.isAvailable()) {
        state.SkipWithError("no X display with the SYNC IDLETIME counter");
        return;
    }
    IdleReading reading;
    for (auto _ : state) {
        reading = source.readIdleTime();
        // The whole reading: GCC 12 can garble a lone double kept "in a register or memory".
        benchmark::DoNotOptimize(reading);
    }
    state.counters["idle_s"] = reading.seconds;
}
BENCHMARK(BM_XSyncIdleTimeSourceRead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumeto

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        std::fputs(
            "lumeto_bench_x11_check: needs an X display in $DISPLAY "
            "(bench/footprint.sh starts one)\n",
            stderr);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
