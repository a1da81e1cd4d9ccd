// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace lumeto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the engine's monitoring loop on virtual time. Starting applies sleep prevention, checks
// at once and then again every interval; a check reads the idle time, logs what it found, hands a
// randomly delayed nudge to the simulation queue if the user is idle, and refreshes sleep
// prevention that was lost. The status and idle time reach the engine's public state through the
// main queue, so tests run that queue before they look. Log lines are compared in order, which
// makes the order of these steps part of what is tested.
class ScriptRunnerLoop : public EngineTest {};

TEST_F(ScriptRunnerLoop, StartWritesItsLinesInOrderAndChecksBeforeTheFirstTimerFiring) {
    idle.setIdle(5.4);
    start();

    // Starting begins with a stop, so the "stopped" line comes first even on a fresh engine.
    // Nothing was held yet, hence no release line. The 5.4 s reading is logged as 5.
    EXPECT_THAT(
        takeLines(),
        ElementsAre(info("Background monitoring stopped"),
                    "System sleep assertion created successfully (ID: 101)",
                    "Sleep prevention activated successfully (mode: systemOnly)",
                    info("Sleep prevention applied: system only"),
                    info("Background monitoring started"), info("User is active (idle: 5s)")));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(idle.reads, 1);

    // The repeating check comes one period later, and again every period.
    loop.advance(59.9);
    // The period is 60 s: 59.9 falls just short, 0.1 more completes it, and another 120 s brings
    // two further readings, 1, 2 and then 4.
    EXPECT_EQ(idle.reads, 1);
    loop.advance(0.1);
    EXPECT_EQ(idle.reads, 2);
    loop.advance(120);
    EXPECT_EQ(idle.reads, 4);
}

TEST_F(ScriptRunnerLoop, StopReleasesSleepPreventionAndEndsTheChecks) {
    start();
    takeLines();
    engine->stopMonitoring();

    EXPECT_THAT(takeLines(), ElementsAre("System sleep assertion released successfully",
                                         info("Background monitoring stopped")));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_THAT(assertions.held, IsEmpty());
    // Ten periods pass, and the count stays at the one reading made by start().
    loop.advance(600);
    EXPECT_EQ(idle.reads, 1);
}

TEST_F(ScriptRunnerLoop, KeepDisplayOnAppliesBothAssertions) {
    defaults.values["keepDisplayOn"] = true;
    start();
    const auto lines = takeEngineLines();
    // Index 1 follows the "stopped" line; the sleep preventer's own lines carry no level prefix
    // and are filtered out.
    EXPECT_EQ(lines.at(1), info("Sleep prevention applied: system + display"));
    EXPECT_EQ(preventer.currentMode(), PreventionMode::both);
}

struct ThresholdCase {
    double idleSeconds;
    UserActivityStatus status;
    std::string line;
    // Jobs that the first check hands to the simulation queue, not nudges already carried out.
    std::size_t simulations;
};

TEST_F(ScriptRunnerLoop, TheIdleThresholdIs120SecondsWhateverTheInterval) {
    // The limit itself is idle: 120.0 queues a nudge, 119.9 does not and is logged as 119 because
    // the fraction is cut off.
    const ThresholdCase cases[] = {
        {0.0, UserActivityStatus::active, info("User is active (idle: 0s)"), 0},
        {119.9, UserActivityStatus::active, info("User is active (idle: 119s)"), 0},
        {120.0, UserActivityStatus::idle, info("User is idle (120s), simulating activity"), 1},
        {125.9, UserActivityStatus::idle, info("User is idle (125s), simulating activity"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idleSeconds);
        engine.reset();
        idle.setIdle(c.idleSeconds);
        // The queue remembers the delays of earlier rows, so the row counts from here.
        const std::size_t before = simulation.submittedDelays().size();
        start();
        const auto lines = takeEngineLines();
        EXPECT_EQ(lines.back(), c.line);
        EXPECT_EQ(simulation.submittedDelays().size() - before, c.simulations);
        // The verdict and the reading land on the main queue after the check returns.
        EXPECT_EQ(engine->currentStatus(), UserActivityStatus::unknown);
        loop.runPending();
        EXPECT_EQ(engine->currentStatus(), c.status);
        EXPECT_EQ(engine->lastIdleTime(), c.idleSeconds);
        // Runs this row's nudge now, so that it is not still waiting when the next row replaces
        // the engine.
        simulation.runAll();
    }
}

TEST_F(ScriptRunnerLoop, TheRandomDelayNeverExceedsAQuarterIntervalOr15Seconds) {
    // The ceiling is the smaller of a quarter of the interval and 15 s: 30 / 4 = 7.5 and 45 / 4 =
    // 11.25, while 120 / 4 = 30 is cut to 15.
    const std::pair<double, double> cases[] = {{30, 7.5}, {45, 11.25}, {60, 15}, {120, 15}};
    idle.setIdle(300);
    for (const auto& [interval, ceiling] : cases) {
        SCOPED_TRACE(interval);
        engine.reset();
        defaults.values["checkInterval"] = interval;
        random.requests.clear();
        random.closed = {ceiling};  // the largest value the draw may give
        start();
        ASSERT_FALSE(random.requests.empty());
        const auto& draw = random.requests.front();
        EXPECT_EQ(draw.kind, 'c');
        EXPECT_EQ(draw.low, 0.0);
        EXPECT_EQ(draw.high, ceiling);
        // The drawn value goes to the queue unchanged, even at the very top of its range.
        EXPECT_EQ(simulation.submittedDelays().back(), ceiling);
        simulation.runAll();
    }
}

TEST_F(ScriptRunnerLoop, AnIdleUserIsNudgedAfterTheDelay) {
    idle.setIdle(130);
    random.closed = {4.0};
    start();
    loop.runPending();
    takeLines();

    loop.advance(3.9);
    EXPECT_EQ(simulation.runDue(), 0u);
    EXPECT_TRUE(input.moves.empty());
    loop.advance(0.1);
    // The nudge alone is due at 4.0 s. The settle that it queues has a delay of its own and keeps
    // waiting.
    EXPECT_EQ(simulation.runDue(), 1u);
    EXPECT_FALSE(input.moves.empty());
    loop.runPending();
    EXPECT_EQ(engine->lastSimulationDate(), loop.now());
    EXPECT_EQ(stats.lifetime().nudges, 1);
}

TEST_F(ScriptRunnerLoop, AStopDuringTheDelaySuppressesTheSimulation) {
    idle.setIdle(130);
    start();
    // Stopping does not take the job off the queue. It still runs when its time comes, finds
    // monitoring off and posts nothing.
    engine->stopMonitoring();
    simulation.runAll();
    loop.runPending();
    EXPECT_TRUE(input.moves.empty());
    EXPECT_EQ(engine->lastSimulationDate(), std::nullopt);
    EXPECT_EQ(stats.lifetime().nudges, 0);
}

TEST_F(ScriptRunnerLoop, WorkQueuedForAnEngineThatIsGoneDoesNothing) {
    idle.setIdle(130);
    start();
    // The job outlives the engine on the simulation queue, so it has to notice that the engine is
    // gone instead of using it.
    engine.reset();
    takeLines();
    simulation.runAll();
    loop.advance(120);
    EXPECT_TRUE(input.moves.empty());
    EXPECT_THAT(takeLines(), IsEmpty());
}

TEST_F(ScriptRunnerLoop, AnUnreadableIdleTimeCountsAsAnActiveUser) {
    idle.next = IdleReading::failure("Idle time unavailable");
    start();
    EXPECT_THAT(takeEngineLines(), ::testing::Contains(error("Idle time unavailable")));
    loop.runPending();
    // A failed reading is passed on as 0 seconds, which is under the threshold. A broken idle
    // source therefore never leads to a nudge.
    EXPECT_EQ(engine->currentStatus(), UserActivityStatus::active);
    EXPECT_EQ(simulation.pendingCount(), 0u);
}

TEST_F(ScriptRunnerLoop, LostSleepPreventionIsRefreshedAtTheNextCheck) {
    assertions.refuseSystem = true;  // the keep-awake process stands in
    start();
    ASSERT_EQ(launcher.processes.size(), 1u);
    loop.advance(1);  // it outlived its first second
    takeLines();

    launcher.processes[0]->running = false;  // it died on its own
    // This reaches the check at 60 s, which notices the dead process and launches another. Success
    // is not logged yet, because a new process must first survive a second.
    loop.advance(59);
    EXPECT_THAT(takeEngineLines(),
                ElementsAre(info("User is active (idle: 0s)"),
                            warning("Sleep prevention assertion lost, refreshing...")));
    EXPECT_EQ(launcher.processes.size(), 2u);
    loop.advance(1);  // the new one's first second
    EXPECT_THAT(takeEngineLines(), ElementsAre(info("Sleep prevention refreshed successfully")));

    // Nothing to refresh while it runs.
    loop.advance(60);
    EXPECT_THAT(takeEngineLines(), ElementsAre(info("User is active (idle: 0s)")));
}

TEST_F(ScriptRunnerLoop, SleepPreventionThatCannotStartIsRetriedAtEveryCheck) {
    assertions.refuseSystem = true;
    // The launch itself fails, so the error is known at once, without a one-second trial. The
    // first check, still inside start(), already tries a refresh, and the next check tries again
    // with no growing wait.
    launcher.failure = "No such file or directory";
    start();
    EXPECT_THAT(
        takeEngineLines(),
        ElementsAre(info("Background monitoring stopped"),
                    error("Failed to apply sleep prevention"),
                    info("Background monitoring started"), info("User is active (idle: 0s)"),
                    warning("Sleep prevention assertion lost, refreshing..."),
                    error("Failed to refresh sleep prevention")));
    loop.advance(60);
    EXPECT_THAT(takeEngineLines(),
                ElementsAre(info("User is active (idle: 0s)"),
                            warning("Sleep prevention assertion lost, refreshing..."),
                            error("Failed to refresh sleep prevention")));
}

// Without an inhibitor service the keep-awake process ends at once: that is a failure (one
// ERROR line, no success line), and it is not started again at every check but after a wait.
TEST_F(ScriptRunnerLoop, AKeepAwakeProcessThatEndsAtOnceIsAFailureAndIsRetriedAfterAWait) {
    assertions.refuseSystem = true;
    // The launch succeeds but the process is already dead, which shows only when its first second
    // is over.
    launcher.onLaunch = [](FakeProcessState& process) { process.running = false; };
    start();
    loop.advance(1);
    const std::vector<std::string> lines = takeLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), error("Failed to apply sleep prevention")), 1);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("activated successfully"), std::string::npos) << line;
        EXPECT_EQ(line.find("Sleep prevention applied"), std::string::npos) << line;
        // Both sides must agree: a line is an error exactly when it is this one message.
        EXPECT_EQ(line.rfind("[ERROR]", 0) == 0, line == error("Failed to apply sleep prevention"))
            << line;
    }
    EXPECT_EQ(launcher.processes.size(), 1u);

    // The checks one and two minutes on leave it alone (the wait is two minutes from its end);
    // the one at three minutes tries again.
    for (int check = 0; check < 2; ++check) {
        // The clock stands at 1 s, so 59 s leads to the check at 60 s and the next step to 120 s.
        // The wait runs until 121 s, which leaves the retry to the check at 180 s.
        loop.advance(check == 0 ? 59 : 60);
        EXPECT_THAT(takeEngineLines(), ElementsAre(info("User is active (idle: 0s)")));
    }
    EXPECT_EQ(launcher.processes.size(), 1u);
    loop.advance(60);
    EXPECT_THAT(takeEngineLines(),
                ElementsAre(info("User is active (idle: 0s)"),
                            warning("Sleep prevention assertion lost, refreshing...")));
    EXPECT_EQ(launcher.processes.size(), 2u);
    loop.advance(1);
    EXPECT_THAT(takeEngineLines(), ElementsAre(error("Failed to refresh sleep prevention")));
    // Now the wait is four minutes: four checks pass it by, the fifth tries.
    for (int check = 0; check < 4; ++check) {
        // From 181 s the steps reach the checks at 240, 300, 360 and 420 s. The wait ends at 421
        // s, so the one at 480 s launches again.
        loop.advance(check == 0 ? 59 : 60);
        EXPECT_EQ(launcher.processes.size(), 2u);
    }
    loop.advance(60);
    EXPECT_EQ(launcher.processes.size(), 3u);
}

TEST_F(ScriptRunnerLoop, IdleStreaksAreRecordedInTheStatistics) {
    idle.setIdle(400);  // away since before the mark: saved at once, 100 s past it covered
    start();
    EXPECT_EQ(stats.lifetime().awaySaves, 1);
    // The streak is taken to have begun 400 s ago, so with the mark at 300 s the first check alone
    // already covers 400 - 300 = 100 s.
    EXPECT_DOUBLE_EQ(stats.lifetime().coveredSeconds, 100.0);
    EXPECT_EQ(stats.days().count("2025-03-03"), 1u);

    // Stopping drops the streak: a restart opens a new one.
    engine->stopMonitoring();
    EXPECT_EQ(engine->awayTracker().streakStart(), std::nullopt);
}

TEST_F(ScriptRunnerLoop, SetCheckIntervalClampsSavesAndRestartsOnlyWhileRunning) {
    start();
    engine->stopMonitoring();
    takeLines();

    engine->setCheckInterval(10);
    EXPECT_EQ(engine->checkInterval(), 30);
    // What is saved is the clamped 30, not the 10 that was asked for.
    EXPECT_EQ(*defaults.value("checkInterval")->as<double>(), 30.0);
    EXPECT_THAT(takeLines(), IsEmpty());
    EXPECT_FALSE(engine->isRunning());

    engine->startMonitoring();
    takeLines();
    engine->setCheckInterval(200);
    EXPECT_EQ(engine->checkInterval(), 120);
    // While running, a new interval means a full restart with a check at once.
    EXPECT_THAT(takeEngineLines(), ElementsAre(info("Background monitoring stopped"),
                                               info("Sleep prevention applied: system only"),
                                               info("Background monitoring started"),
                                               info("User is active (idle: 0s)")));
    const int reads = idle.reads;
    // The new period counts from the restart: nothing at 119 s, a reading at 120 s.
    loop.advance(119);
    EXPECT_EQ(idle.reads, reads);
    loop.advance(1);
    EXPECT_EQ(idle.reads, reads + 1);
}

TEST_F(ScriptRunnerLoop, ToggleKeepDisplayOnAppliesAtOnceOnlyWhileRunning) {
    start();
    engine->stopMonitoring();
    takeLines();
    engine->toggleKeepDisplayOn();
    EXPECT_TRUE(engine->keepDisplayOn());
    EXPECT_EQ(*defaults.value("keepDisplayOn")->as<bool>(), true);
    EXPECT_THAT(takeLines(), IsEmpty());
    EXPECT_FALSE(preventer.isActive());

    engine->startMonitoring();
    takeLines();
    engine->toggleKeepDisplayOn();
    // Sleep prevention is applied again without a restart: there is no "stopped" or "started" line
    // and no extra check.
    EXPECT_THAT(takeEngineLines(), ElementsAre(info("Sleep prevention applied: system only")));
    EXPECT_EQ(*defaults.value("keepDisplayOn")->as<bool>(), false);
}

TEST_F(ScriptRunnerLoop, EveryObservableWriteIsAnnouncedBeforeItIsStored) {
    start();
    std::vector<bool> seenRunning;
    auto subscription =
        engine->objectWillChange().subscribe([&] { seenRunning.push_back(engine->isRunning()); });
    // Later announcements in the same stop may already see false, so the test looks at the first
    // one.
    engine->stopMonitoring();
    ASSERT_FALSE(seenRunning.empty());
    EXPECT_TRUE(seenRunning.front());  // told while the old value still stands
    EXPECT_FALSE(engine->isRunning());
}

}  // namespace
}  // namespace lumeto::testing
