// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/script_runner.h"
#include "platform/linux/idle/mutter_idle_time_source.h"
#include "platform/linux/session/linux_session_events.h"
#include "session_bus_helpers.h"
#include "support/engine_rig.h"

namespace lumeto::testing {
namespace {

using linux_platform::LinuxSessionEvents;
using linux_platform::MutterIdleTimeSource;
using Lines = std::vector<std::string>;

// Runs the real engine with lock events arriving over D-Bus and compares what it logs with the
// expected lines. A lock test starts a mock source in a Desktop, builds
// EngineOverLinuxSessionEvents on the same buses, drops the startup lines and then changes the
// mock. D-Bus signals arrive in real time, so linesThrough() processes Qt events until an awaited
// line appears, while advance() moves the engine's virtual time.
std::string info(const std::string& message) {
    return "[INFO] Lumeto: " + message;
}

// The sleep preventer's own lines, written without the engine's prefix.
const std::string kReleased = "System sleep assertion released successfully";
const std::string kActivated = "Sleep prevention activated successfully (mode: systemOnly)";
const std::string kCreatedAgain = "System sleep assertion created successfully (ID: 102)";

// The real engine on virtual time over fakes, except for its lock events, which come from
// the Linux adapter listening to a desktop session on private buses.
class EngineOverLinuxSessionEvents {
  public:
    // The buses and `idle` must outlive this object, since the engine is handed a pointer to
    // `idle`.
    EngineOverLinuxSessionEvents(const SessionBuses& buses, IdleTimeSource& idle,
                                 bool pauseWhenLocked)
        : events_(adapterConnection(buses.system), adapterConnection(buses.session),
                  QStringLiteral("c1")) {
        // Set before start(), so the engine has the option from its first moment.
        rig_.defaults.setBool(settings::pauseWhenLocked.name, pauseWhenLocked);
        // With the search for the session over, a logind change made right after construction is
        // not missed.
        processEventsUntil([&] { return !events_.isFindingLogindSession(); });
        rig_.start({.idleTime = &idle, .sessionEvents = &events_});
    }

    // Processes Qt events until `line` has been logged; the lines so far, then forgotten.
    Lines linesThrough(const std::string& line) {
        processEventsUntil([&] {
            const auto lines = rig_.logs.lines();
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
        // Takes the whole log, so a line logged just after the awaited one is returned too. After
        // a timeout the awaited line is simply absent and the caller's comparison fails.
        return rig_.logs.take();
    }
    Lines takeLines() { return rig_.logs.take(); }
    void advance(double seconds) { rig_.loop.advance(seconds); }
    ScriptRunner& engine() { return *rig_.engine; }

  private:
    LinuxSessionEvents events_;
    EngineRig rig_;  // Monday 2025-03-03 10:00 UTC; declared last, so its engine goes first
};

// A desktop session with the one source a case speaks through.
struct Desktop {
    // Declared first so that the buses outlive the mocks, which keep references to them.
    SessionBuses buses;
    // Null until a start function fills it; the report functions dereference it unchecked, so a
    // row must pair both for the same source.
    std::unique_ptr<LogindMock> logind;
    std::unique_ptr<ScreenSaverMock> screenSaver;
};

struct LockCase {
    const char* name;
    std::function<void(Desktop&)> start;
    std::function<void(Desktop&, bool locked)> report;
};

// Lets GoogleTest print a row by its name instead of as raw bytes.
void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

// The same id that EngineOverLinuxSessionEvents gives the adapter; with another one the adapter
// would not find this session by its id.
const QString c1 = QStringLiteral("c1");

void startLogind(Desktop& d) {
    d.logind = std::make_unique<LogindMock>(d.buses.system);
    d.logind->addSession(c1);
}

void startScreenSaver(Desktop& d, ScreenSaverMock::Kind kind) {
    d.screenSaver = std::make_unique<ScreenSaverMock>(d.buses.session, kind);
}

class EngineLockPauseTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(EngineLockPauseTest, LogsTheLockPauseSequences) {
    const LockCase& c = GetParam();
    Desktop desktop;
    // The source has to be running before the runner is built, because the adapter looks for its
    // session on construction.
    c.start(desktop);
    FakeIdleTimeSource idle;
    EngineOverLinuxSessionEvents runner(desktop.buses, idle, /*pauseWhenLocked=*/true);
    runner.takeLines();

    c.report(desktop, true);
    EXPECT_EQ(runner.linesThrough(info("Paused while screen is locked")),
              (Lines{info("Screen locked"), kReleased, info("Paused while screen is locked")}));
    EXPECT_TRUE(runner.engine().isPausedForLock());

    // One check falls due in these 60 virtual seconds, and during the pause it does nothing but
    // log that it was skipped.
    runner.advance(60);
    EXPECT_EQ(runner.takeLines(), Lines{info("Screen locked, skipping check")});

    c.report(desktop, false);
    // Waits for the check that follows the resume, not just for the resume line, so the whole
    // sequence is compared in order.
    EXPECT_EQ(runner.linesThrough(info("User is active (idle: 0s)")),
              (Lines{info("Screen unlocked"), kCreatedAgain, kActivated,
                     info("Sleep prevention applied: system only"), info("Resumed after unlock"),
                     info("User is active (idle: 0s)")}));
    EXPECT_FALSE(runner.engine().isScreenLocked());
}

// Every source must lead to the same log, whichever signal carries the lock. The last argument
// names the tests after their rows, so row names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Sources, EngineLockPauseTest,
    ::testing::Values(
        LockCase{"LogindLockedHint", startLogind,
                 [](Desktop& d, bool locked) { d.logind->setLockedHint(c1, locked); }},
        // The session loses the seat (locked) and gets it back (unlocked).
        LockCase{"LogindActive", startLogind,
                 [](Desktop& d, bool locked) { d.logind->setActive(c1, !locked); }},
        LockCase{"FreedesktopActiveChanged",
                 [](Desktop& d) { startScreenSaver(d, ScreenSaverMock::Kind::freedesktop); },
                 [](Desktop& d, bool locked) { d.screenSaver->setActive(locked); }},
        LockCase{"GnomeActiveChanged",
                 [](Desktop& d) { startScreenSaver(d, ScreenSaverMock::Kind::gnome); },
                 [](Desktop& d, bool locked) { d.screenSaver->setActive(locked); }}),
    [](const ::testing::TestParamInfo<LockCase>& row) { return std::string(row.param.name); });

TEST(EngineLockPauseOffTest, WithTheOptionOffALockIsOnlyRecorded) {
    Desktop desktop;
    startLogind(desktop);
    FakeIdleTimeSource idle;
    EngineOverLinuxSessionEvents runner(desktop.buses, idle, /*pauseWhenLocked=*/false);
    runner.takeLines();

    desktop.logind->setLockedHint(c1, true);
    EXPECT_EQ(runner.linesThrough(info("Screen locked")), Lines{info("Screen locked")});
    // A round trip to the bus delivers signals already routed to us, so the empty log below means
    // nothing followed, not that it is still on its way.
    settle(adapterConnection(desktop.buses.system));
    EXPECT_TRUE(runner.takeLines().empty());
    EXPECT_TRUE(runner.engine().isScreenLocked());
    EXPECT_FALSE(runner.engine().isPausedForLock());
}

TEST(EngineIdleTimeTest, ChecksReadGnomeIdleTimeInSeconds) {
    Desktop desktop;
    DbusMock mutter(desktop.buses.session, mutterMock(R"({"IdleTime": 125000})"));
    MutterIdleTimeSource idle(adapterConnection(desktop.buses.session));
    // Neither logind nor a screen saver runs here; the search for a session still ends, without a
    // path, and the engine starts.
    EngineOverLinuxSessionEvents runner(desktop.buses, idle, /*pauseWhenLocked=*/true);

    // The first check has already run by the time the constructor returns, so there is nothing to
    // wait for. Its line is searched for among the other startup lines.
    const Lines lines = runner.takeLines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), info("User is idle (125s), simulating activity")),
        lines.end());
    runner.advance(0);  // the engine publishes the reading through its main queue
    EXPECT_DOUBLE_EQ(runner.engine().lastIdleTime(), 125.0);
}

}  // namespace
}  // namespace lumeto::testing
