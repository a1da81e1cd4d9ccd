// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/date_description.h"
#include "engine_fixture.h"

namespace lumeto::testing {
namespace {

using Lines = std::vector<std::string>;

// The sleep preventer's own lines, written without the engine's prefix.
const std::string kReleased = "System sleep assertion released successfully";
const std::string kActivated = "Sleep prevention activated successfully (mode: systemOnly)";
// IDs count up from 101 within a test, so created(102) means the second assertion taken: the first
// was released in between.
std::string created(int id) {
    return "System sleep assertion created successfully (ID: " + std::to_string(id) + ")";
}

// Counts exact matches. It is used where many check lines surround the wanted one, so that its
// position says nothing.
int countOf(const Lines& lines, const std::string& line) {
    int count = 0;
    for (const auto& l : lines) {
        count += l == line ? 1 : 0;
    }
    return count;
}

// Two kinds of pause are tested, and they work differently. A timed pause stops monitoring
// altogether and leaves a single timer that starts it again. A lock pause, made when the option is
// on, keeps isRunning() true and the check timer going, but releases sleep prevention and lets the
// checks skip. The two can overlap, so a resume has to respect the lock.
class PauseTest : public EngineTest {};

// ---- Timed pause --------------------------------------------------------------------------

TEST_F(PauseTest, PauseWhileRunningStopsAndResumesByItselfAtTheDate) {
    start();
    takeLines();
    // 900 s after 10:00:00 is 10:15:00, the time named in the log line below.
    const Date until = loop.now() + 900;

    engine->pause(until);
    EXPECT_EQ(takeLines(), (Lines{kReleased, info("Background monitoring stopped"),
                                  info("Paused until 2025-03-03 10:15:00 +0000")}));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(engine->pausedUntil(), until);
    EXPECT_FALSE(preventer.isActive());
    EXPECT_EQ(loop.activeTimerCount(), 1u);  // the resume timer only; no checks

    const int reads = idle.reads;
    // One second short of the date. A check timer that survived the pause would have fired 14
    // times by now.
    loop.advance(899);
    EXPECT_TRUE(takeLines().empty());
    EXPECT_EQ(idle.reads, reads);
    EXPECT_EQ(engine->pausedUntil(), until);

    loop.advance(1);
    // The resume is an ordinary start, which begins with a stop, so "stopped" is logged a second
    // time. The pause had released assertion 101, so a new one is taken.
    EXPECT_EQ(takeLines(),
              (Lines{info("Timed pause ended, resuming"), info("Background monitoring stopped"),
                     created(102), kActivated, info("Sleep prevention applied: system only"),
                     info("Background monitoring started"), info("User is active (idle: 0s)")}));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(engine->pausedUntil(), std::nullopt);
    EXPECT_EQ(loop.activeTimerCount(), 1u);  // the check timer only

    // The check timer counts from the resume.
    loop.advance(59);
    EXPECT_TRUE(takeLines().empty());
    loop.advance(1);
    EXPECT_EQ(takeLines(), Lines{info("User is active (idle: 0s)")});
}

TEST_F(PauseTest, ASecondPauseReplacesTheFirst) {
    struct Case {
        const char* name;
        double firstFor;
        double secondFor;  // given 600 s into the first pause
    };
    // In the first row the second pause ends at 600 + 300 = 900 s, long before the first date at
    // 3600 s. In the second row the first date, 900 s, passes while the second pause still runs
    // until 4200 s. Either way a leftover first timer would show.
    const Case cases[] = {
        {"shorter second pause", 3600, 300},
        {"longer second pause", 900, 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        start();
        engine->pause(loop.now() + c.firstFor);
        loop.advance(600);
        takeLines();

        const Date second = loop.now() + c.secondFor;
        engine->pause(second);
        const Lines lines = takeLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], info("Background monitoring stopped"));  // nothing left to release
        EXPECT_EQ(lines[1], info("Paused until " + describeDate(second)));
        EXPECT_EQ(engine->pausedUntil(), second);
        EXPECT_EQ(loop.activeTimerCount(), 1u);

        loop.advance(c.secondFor - 1);
        // In the longer case the first date is well past here, so a timer left from the first
        // pause would already have resumed monitoring.
        EXPECT_FALSE(engine->isRunning());
        loop.advance(1);
        EXPECT_TRUE(engine->isRunning());
        // Long past both dates, the first pause's timer never resumes anything.
        loop.advance(2 * c.firstFor);
        // The one line belongs to the second pause's own end.
        EXPECT_EQ(countOf(takeLines(), info("Timed pause ended, resuming")), 1);
    }
}

TEST_F(PauseTest, ADateInThePastEndsThePauseAtOnce) {
    start();
    takeLines();
    // The pause is still carried out and logged with the past date; it is not refused.
    engine->pause(loop.now() - 1);
    EXPECT_EQ(takeLines().back(), info("Paused until 2025-03-03 09:59:59 +0000"));

    // The resume comes through the main queue, not from inside pause(), and needs no movement of
    // the clock.
    loop.runPending();
    EXPECT_EQ(takeLines().front(), info("Timed pause ended, resuming"));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(engine->pausedUntil(), std::nullopt);
}

TEST_F(PauseTest, StartEndsThePauseEarlyAndSwitchingOffLeavesItStopped) {
    struct Case {
        const char* name;
        bool switchOff;  // else the resume button: startMonitoring()
    };
    for (const Case& c : {Case{"resume early", false}, Case{"switch off", true}}) {
        SCOPED_TRACE(c.name);
        engine.reset();
        start();
        engine->pause(loop.now() + 900);
        loop.advance(300);
        if (c.switchOff) {
            engine->stopMonitoring();
            // Switching off takes both calls: one ends monitoring, the other drops the pause
            // together with its resume date.
            engine->cancelTimedPause();
        } else {
            // A plain start is enough to end the pause early; no cancel is needed with it.
            engine->startMonitoring();
        }
        EXPECT_EQ(engine->pausedUntil(), std::nullopt);
        EXPECT_EQ(engine->isRunning(), !c.switchOff);
        // The resume timer is gone in both cases. The one timer left after resuming is that of the
        // checks.
        EXPECT_EQ(loop.activeTimerCount(), c.switchOff ? 0u : 1u);
        takeLines();

        // 300 + 1200 = 1500 s after the pause began, well past its date at 900 s.
        loop.advance(1200);
        const Lines lines = takeLines();
        EXPECT_EQ(countOf(lines, info("Timed pause ended, resuming")), 0);
        EXPECT_EQ(engine->isRunning(), !c.switchOff);
    }
}

TEST_F(PauseTest, PauseUntilTomorrowEndsAtTheNextLocalMidnight) {
    struct Case {
        const char* name;
        const char* zone;
        // Both dates are instants in UTC; the zone decides which instant counts as the next
        // midnight.
        Date now;
        Date until;
        const char* text;
    };
    const Case cases[] = {
        {"a minute before midnight", "UTC", utc(2025, 3, 3, 23, 59), utc(2025, 3, 4),
         "2025-03-04 00:00:00 +0000"},
        {"just after midnight", "UTC", utc(2025, 3, 4, 0, 0, 30), utc(2025, 3, 5),
         "2025-03-05 00:00:00 +0000"},
        // Saturday 23:30 CET; Sunday starts at 00:00 CET, before the clocks go forward.
        {"evening before summer time", "Europe/Berlin", utc(2025, 3, 29, 22, 30),
         utc(2025, 3, 29, 23, 0), "2025-03-29 23:00:00 +0000"},
        // Saturday 02:30 CET: tomorrow's 02:30 does not exist; midnight does.
        {"at an hour that tomorrow skips", "Europe/Berlin", utc(2025, 3, 29, 1, 30),
         utc(2025, 3, 29, 23, 0), "2025-03-29 23:00:00 +0000"},
        // Sunday 00:30 CET, a 23-hour day: Monday starts at 00:00 CEST.
        {"on the day summer time starts", "Europe/Berlin", utc(2025, 3, 29, 23, 30),
         utc(2025, 3, 30, 22, 0), "2025-03-30 22:00:00 +0000"},
        // Sunday 00:30 CEST, a 25-hour day: Monday starts at 00:00 CET.
        {"on the day summer time ends", "Europe/Berlin", utc(2025, 10, 25, 22, 30),
         utc(2025, 10, 26, 23, 0), "2025-10-26 23:00:00 +0000"},
        // Saturday 23:30 -03; on Sunday the clocks jumped from 00:00 to 01:00 -02.
        {"a day without midnight", "America/Sao_Paulo", utc(2018, 11, 4, 2, 30),
         utc(2018, 11, 4, 3, 0), "2018-11-04 03:00:00 +0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        calendar.setTimeZone(c.zone);
        // The clock jumps between rows, even backwards from 2025 to 2018. The previous engine is
        // gone by now, so none of its timers can fire on the jump.
        loop.setNow(c.now);
        start();
        takeLines();

        engine->pauseUntilTomorrow();
        EXPECT_EQ(engine->pausedUntil(), c.until);
        // The log gives the date in UTC whatever the calendar's zone, so midnight in Berlin reads
        // as 23:00 or 22:00 of the day before.
        EXPECT_EQ(takeLines().back(), info(std::string("Paused until ") + c.text));

        // The wait is elapsed time, not a count of clock hours. From 00:30 to midnight it is 22.5
        // hours on the 23-hour day and 24.5 hours on the 25-hour day.
        loop.advance(c.until - c.now - 1);
        EXPECT_FALSE(engine->isRunning());
        loop.advance(1);
        EXPECT_TRUE(engine->isRunning());
        EXPECT_EQ(engine->pausedUntil(), std::nullopt);
    }
}

// ---- Screen-lock pause --------------------------------------------------------------------

struct LockCase {
    // Also ends the generated test's name, so it must be unique and keep to letters, digits and
    // underscores.
    const char* name;
    bool pauseWhenLocked;
    SessionEvent lockEvent;
    SessionEvent unlockEvent;
    // The complete log of each of the three steps, with the sleep preventer's lines in between the
    // engine's own.
    Lines onLock;
    Lines onCheck;
    Lines onUnlock;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class LockSequenceTest : public EngineTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockSequenceTest, LockCheckAndUnlockWhileRunning) {
    const LockCase& c = GetParam();
    defaults.setBool(settings::pauseWhenLocked.name, c.pauseWhenLocked);
    start();
    takeLines();
    // Set after start(), whose first check saw an active user, so the nudge found pending below
    // comes from a later check.
    idle.setIdle(150);

    session.deliver(c.lockEvent);
    EXPECT_EQ(takeLines(), c.onLock);
    EXPECT_TRUE(engine->isScreenLocked());
    EXPECT_EQ(engine->isPausedForLock(), c.pauseWhenLocked);
    EXPECT_EQ(preventer.isActive(), !c.pauseWhenLocked);
    // A lock pause does not count as stopped: monitoring stays on whether or not the option is
    // set.
    EXPECT_TRUE(engine->isRunning());

    const int reads = idle.reads;
    loop.advance(60);
    EXPECT_EQ(takeLines(), c.onCheck);
    // A skipped check does not even read the idle time. With the option off the check goes on as
    // usual, finds 150 s and queues a nudge.
    EXPECT_EQ(idle.reads, reads + (c.pauseWhenLocked ? 0 : 1));
    EXPECT_EQ(simulation.pendingCount(), c.pauseWhenLocked ? 0u : 1u);

    session.deliver(c.unlockEvent);
    // With the option on, the unlock makes a check at once instead of leaving it to the next
    // period.
    EXPECT_EQ(takeLines(), c.onUnlock);
    EXPECT_FALSE(engine->isScreenLocked());
    EXPECT_FALSE(engine->isPausedForLock());
    EXPECT_TRUE(preventer.isActive());
}

const Lines kOptionOffLock{info("Screen locked")};
const Lines kOptionOffCheck{info("User is idle (150s), simulating activity")};
const Lines kOptionOffUnlock{info("Screen unlocked")};
// Sleep prevention is released before the pause is announced.
const Lines kOptionOnLock{info("Screen locked"), kReleased, info("Paused while screen is locked")};
const Lines kOptionOnCheck{info("Screen locked, skipping check")};
// The lock released assertion 101, so the unlock takes a second one. The closing check still sees
// the 150 s set before the lock.
const Lines kOptionOnUnlock{info("Screen unlocked"),
                            created(102),
                            kActivated,
                            info("Sleep prevention applied: system only"),
                            info("Resumed after unlock"),
                            info("User is idle (150s), simulating activity")};

// Screen and session events feed one locked state. The last two rows lock through one source and
// unlock through the other, and expect the same log as the matching pairs.
INSTANTIATE_TEST_SUITE_P(
    Sources, LockSequenceTest,
    ::testing::Values(
        LockCase{"OptionOffScreenEvents", false, SessionEvent::screenLocked,
                 SessionEvent::screenUnlocked, kOptionOffLock, kOptionOffCheck, kOptionOffUnlock},
        LockCase{"OptionOffSessionEvents", false, SessionEvent::sessionResignedActive,
                 SessionEvent::sessionBecameActive, kOptionOffLock, kOptionOffCheck,
                 kOptionOffUnlock},
        LockCase{"OptionOnScreenEvents", true, SessionEvent::screenLocked,
                 SessionEvent::screenUnlocked, kOptionOnLock, kOptionOnCheck, kOptionOnUnlock},
        LockCase{"OptionOnSessionEvents", true, SessionEvent::sessionResignedActive,
                 SessionEvent::sessionBecameActive, kOptionOnLock, kOptionOnCheck, kOptionOnUnlock},
        LockCase{"OptionOnScreenLockSessionUnlock", true, SessionEvent::screenLocked,
                 SessionEvent::sessionBecameActive, kOptionOnLock, kOptionOnCheck, kOptionOnUnlock},
        LockCase{"OptionOnSessionLockScreenUnlock", true, SessionEvent::sessionResignedActive,
                 SessionEvent::screenUnlocked, kOptionOnLock, kOptionOnCheck, kOptionOnUnlock}),
    [](const ::testing::TestParamInfo<LockCase>& row) { return std::string(row.param.name); });

TEST_F(PauseTest, LockedChecksDropTheOpenIdleStreak) {
    defaults.setBool(settings::pauseWhenLocked.name, true);
    // 200 s is past the idle threshold, so the first check opens a streak for the lock to drop.
    idle.setIdle(200);
    start();
    ASSERT_TRUE(engine->awayTracker().streakStart().has_value());

    session.deliver(SessionEvent::screenLocked);
    loop.advance(60);
    EXPECT_EQ(engine->awayTracker().streakStart(), std::nullopt);
    // The skipped check leaves the idle time and status alone. Both values come from the check at
    // start, whose results were waiting on the main queue until advance() ran it.
    EXPECT_EQ(engine->lastIdleTime(), 200.0);
    EXPECT_EQ(engine->currentStatus(), UserActivityStatus::idle);
}

TEST_F(PauseTest, ASecondReportOfTheSameStateIsIgnored) {
    defaults.setBool(settings::pauseWhenLocked.name, true);
    start();
    takeLines();

    // At launch the screen counts as unlocked: an unlock report changes nothing.
    session.deliver(SessionEvent::sessionBecameActive);
    EXPECT_TRUE(takeLines().empty());

    session.deliver(SessionEvent::screenLocked);
    EXPECT_EQ(takeLines(), kOptionOnLock);
    // The other source may report the same lock again. A repeat must not release or log anything a
    // second time.
    for (SessionEvent again : {SessionEvent::sessionResignedActive, SessionEvent::screenLocked}) {
        session.deliver(again);
        EXPECT_TRUE(takeLines().empty());
    }
    EXPECT_TRUE(engine->isScreenLocked());

    session.deliver(SessionEvent::sessionBecameActive);
    EXPECT_EQ(takeLines().front(), info("Screen unlocked"));
    for (SessionEvent again : {SessionEvent::screenUnlocked, SessionEvent::sessionBecameActive}) {
        session.deliver(again);
        EXPECT_TRUE(takeLines().empty());
    }
    EXPECT_FALSE(engine->isScreenLocked());
    EXPECT_EQ(assertions.created.size(), 2u);  // at start and once on unlock
}

TEST_F(PauseTest, LockDuringATimedPauseOnlyRecordsTheState) {
    defaults.setBool(settings::pauseWhenLocked.name, true);
    start();
    engine->pause(loop.now() + 900);
    takeLines();

    session.deliver(SessionEvent::screenLocked);
    // The timed pause had already released sleep prevention, so even with the option on there is
    // no release and no "Paused while screen is locked" line.
    EXPECT_EQ(takeLines(), Lines{info("Screen locked")});

    // Monitoring resumes while locked: no sleep prevention, and the check skips.
    loop.advance(900);
    EXPECT_EQ(
        takeLines(),
        (Lines{info("Timed pause ended, resuming"), info("Background monitoring stopped"),
               info("Background monitoring started"), info("Screen locked, skipping check")}));
    EXPECT_FALSE(preventer.isActive());

    session.deliver(SessionEvent::screenUnlocked);
    // The resume under lock took no assertion, so the ID after 101 is still 102. The work held
    // back then, applying sleep prevention and checking, is done here.
    EXPECT_EQ(takeLines(),
              (Lines{info("Screen unlocked"), created(102), kActivated,
                     info("Sleep prevention applied: system only"), info("Resumed after unlock"),
                     info("User is active (idle: 0s)")}));
}

// ---- togglePauseWhenLocked ----------------------------------------------------------------

struct ToggleCase {
    const char* name;
    // The toggle flips this, so the value afterwards is expected to be the opposite.
    bool optionBefore;
    bool running;
    bool locked;
    bool heldElsewhere;  // sleep prevention held while monitoring is stopped
    // What the toggle alone writes; the lines from the set-up are dropped first.
    Lines lines;
    bool activeAfter;
};

void PrintTo(const ToggleCase& c, std::ostream* os) {
    *os << c.name;
}

class TogglePauseWhenLockedTest : public EngineTest,
                                  public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(TogglePauseWhenLockedTest, SavesAndActsOnSleepPrevention) {
    const ToggleCase& c = GetParam();
    defaults.setBool(settings::pauseWhenLocked.name, c.optionBefore);
    start();
    // The lock must come before the stop below: the engine keeps the locked state after monitoring
    // ends, which gives the rows that are locked and stopped.
    if (c.locked) {
        session.deliver(SessionEvent::screenLocked);
    }
    if (!c.running) {
        engine->stopMonitoring();
        engine->cancelTimedPause();
    }
    if (c.heldElsewhere) {
        // Taken straight from the preventer, since a stopped engine holds none itself. It gives
        // the toggle something to release.
        preventer.start(PreventionMode::systemOnly);
        ASSERT_TRUE(preventer.isActive());
    }
    takeLines();
    // Cleared so that the write found below must come from the toggle and not from the set-up.
    defaults.writes.clear();

    engine->togglePauseWhenLocked();
    EXPECT_EQ(takeLines(), c.lines);
    EXPECT_EQ(engine->pauseWhenLocked(), !c.optionBefore);
    EXPECT_EQ(defaults.boolValue(settings::pauseWhenLocked.name), !c.optionBefore);
    EXPECT_FALSE(defaults.writes.empty());
    EXPECT_EQ(preventer.isActive(), c.activeAfter);
    // The toggle acts on sleep prevention but neither starts nor stops monitoring.
    EXPECT_EQ(engine->isRunning(), c.running);
}

const Lines kApplied{created(102), kActivated, info("Sleep prevention applied: system only")};
// Used when an assertion is held at the toggle: it is released and taken anew, although the mode
// stays the same. kApplied is for the case where the lock had already released it.
const Lines kReapplied{kReleased, created(102), kActivated,
                       info("Sleep prevention applied: system only")};

// The outcome follows from the state after the toggle. If the screen is locked and the option is
// now on, sleep prevention is released, running or not. Otherwise it is applied again while
// monitoring runs, and when it does not run the setting is saved and nothing else happens.
INSTANTIATE_TEST_SUITE_P(
    Cases, TogglePauseWhenLockedTest,
    ::testing::Values(
        // Turning the option on while locked releases sleep prevention...
        ToggleCase{"OnWhileLockedAndRunning", false, true, true, false, {kReleased}, false},
        // ...whether or not monitoring runs.
        ToggleCase{"OnWhileLockedAndStopped", false, false, true, true, {kReleased}, false},
        ToggleCase{"OnWhileUnlockedAndRunning", false, true, false, false, kReapplied, true},
        ToggleCase{"OnWhileUnlockedAndStopped", false, false, false, false, {}, false},
        // Turning it off while running re-applies; the lock had released everything.
        ToggleCase{"OffWhileLockedAndRunning", true, true, true, false, kApplied, true},
        ToggleCase{"OffWhileUnlockedAndRunning", true, true, false, false, kReapplied, true},
        ToggleCase{"OffWhileStopped", true, false, true, false, {}, false}),
    [](const ::testing::TestParamInfo<ToggleCase>& row) { return std::string(row.param.name); });

// ---- A simulation waiting out its random delay ----------------------------------------------

enum class DuringDelay { nothing, stop, timedPause, lock, optionOnWhileLocked };

// Something happens while a nudge waits out its delay, and the row says whether the nudge still
// goes ahead.
struct DelayCase {
    const char* name;
    bool pauseWhenLocked;
    DuringDelay action;
    bool simulates;
};

void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulationDelayTest : public EngineTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(SimulationDelayTest, RunsOnlyIfStillRunningAndNotPausedForLock) {
    const DelayCase& c = GetParam();
    defaults.setBool(settings::pauseWhenLocked.name, c.pauseWhenLocked);
    idle.setIdle(200);
    // Scripts the random draw, so that the nudge falls due exactly 10 s after the start.
    random.closed = {10.0};
    start();
    ASSERT_EQ(simulation.submittedDelays(), std::vector<double>{10.0});

    switch (c.action) {
        case DuringDelay::nothing:
            break;
        case DuringDelay::stop:
            engine->stopMonitoring();
            break;
        case DuringDelay::timedPause:
            engine->pause(loop.now() + 900);
            break;
        case DuringDelay::lock:
            session.deliver(SessionEvent::screenLocked);
            break;
        case DuringDelay::optionOnWhileLocked:
            // The lock alone would not hold the nudge back, because the option is still off here.
            // Turning it on afterwards has to start the lock pause by itself.
            session.deliver(SessionEvent::screenLocked);
            engine->togglePauseWhenLocked();
            break;
    }
    takeLines();

    loop.advance(10);
    // The job runs in all the rows, even after a stop: nothing withdraws it. Whether to nudge is
    // decided when the delay ends, from the state at that moment.
    EXPECT_EQ(simulation.runDue(), 1u);
    loop.runPending();

    const Lines lines = takeLines();
    EXPECT_EQ(countOf(lines, info("Simulated mouse movement")), c.simulates ? 1 : 0);
    EXPECT_EQ(input.moves.empty(), !c.simulates);
    // The pointer goes first, and the check that could call for the key waits for a settle that is
    // not due yet.
    EXPECT_TRUE(input.keys.empty());
    EXPECT_EQ(stats.lifetime().nudges, c.simulates ? 1 : 0);
    EXPECT_EQ(engine->lastSimulationDate().has_value(), c.simulates);
}

// A lock with the option off changes nothing for a waiting nudge; the other four disturbances
// suppress it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimulationDelayTest,
    ::testing::Values(DelayCase{"Undisturbed", false, DuringDelay::nothing, true},
                      DelayCase{"Stopped", false, DuringDelay::stop, false},
                      DelayCase{"TimedPause", false, DuringDelay::timedPause, false},
                      DelayCase{"LockedWithOptionOn", true, DuringDelay::lock, false},
                      DelayCase{"LockedWithOptionOff", false, DuringDelay::lock, true},
                      DelayCase{"OptionTurnedOnWhileLocked", false,
                                DuringDelay::optionOnWhileLocked, false}),
    [](const ::testing::TestParamInfo<DelayCase>& row) { return std::string(row.param.name); });

// ---- Teardown -----------------------------------------------------------------------------

TEST_F(PauseTest, TeardownRemovesTheFourObserversAndLeavesNothingToFire) {
    idle.setIdle(200);  // a simulation is waiting when the engine goes
    start();
    // The order of registration is compared too, not just the set of events.
    EXPECT_EQ(session.registrations,
              (std::vector<SessionEvent>{SessionEvent::screenLocked, SessionEvent::screenUnlocked,
                                         SessionEvent::sessionBecameActive,
                                         SessionEvent::sessionResignedActive}));
    EXPECT_EQ(session.observers.size(), 4u);
    // Without a waiting job the end of this test would prove nothing about work that outlives the
    // engine.
    ASSERT_EQ(simulation.pendingCount(), 1u);

    engine.reset();
    EXPECT_TRUE(session.observers.empty());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    EXPECT_FALSE(preventer.isActive());
    // Teardown releases sleep prevention, which writes lines of its own; the silence asked for
    // below starts after them.
    takeLines();

    // The observers are gone, so none of the four events may reach the destroyed engine.
    for (SessionEvent event :
         {SessionEvent::screenLocked, SessionEvent::screenUnlocked,
          SessionEvent::sessionBecameActive, SessionEvent::sessionResignedActive}) {
        session.deliver(event);
    }
    simulation.runAll();
    // Long enough for ten checks, had the check timer survived.
    loop.advance(600);
    EXPECT_TRUE(takeLines().empty());
    EXPECT_TRUE(input.moves.empty());
}

TEST_F(PauseTest, TeardownDuringATimedPauseCancelsTheResume) {
    start();
    engine->pause(loop.now() + 900);
    // Destroyed while paused, when the resume timer is the one that could still call back into it.
    engine.reset();
    takeLines();

    // Twice the length of the pause, so its date goes by with no engine to resume.
    loop.advance(1800);
    EXPECT_TRUE(takeLines().empty());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

}  // namespace
}  // namespace lumeto::testing
