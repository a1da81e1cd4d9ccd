// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/nudge_check.h"
#include "engine/nudge_verification.h"
#include "engine_fixture.h"

namespace lumeto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks how a simulated nudge is verified: the idle reading from before it is compared with one
// taken after a settle, and the verdict is counted, notCounted or cannotVerify. The first tests
// call the judging and wording functions directly. The engine tests then drive the whole path, in
// which the simulation worker posts the input and waits out the settle, the main queue takes the
// reading, and an ignored pointer sends a key press back to the worker. The last test gets the
// same result from one blocking call.
TEST(NudgeVerdictTest, ADropBelowOneSecondCountsAndASourceThatCannotShowItCannotVerify) {
    struct Case {
        const char* name;
        IdleReading before;
        IdleReading after;
        NudgeVerdict expected;
    };
    // The reading after the nudge must be below one second: 121 to 0.25 counts, 121 to 1.0 does
    // not. A reading of 0 before the nudge leaves no room for a drop, so 0 to 0 cannot be
    // verified, while 3 to 0 can.
    const Case cases[] = {
        {"reset to a fraction", IdleReading::value(121), IdleReading::value(0.25),
         NudgeVerdict::counted},
        {"reset to zero", IdleReading::value(3), IdleReading::value(0), NudgeVerdict::counted},
        {"still climbing", IdleReading::value(121), IdleReading::value(121.3),
         NudgeVerdict::notCounted},
        {"exactly one second is not a drop", IdleReading::value(121), IdleReading::value(1.0),
         NudgeVerdict::notCounted},
        {"reading after failed", IdleReading::value(121), IdleReading::failure("gone"),
         NudgeVerdict::cannotVerify},
        {"reading before failed", IdleReading::failure("gone"), IdleReading::value(0),
         NudgeVerdict::cannotVerify},
        {"a source that always reads zero", IdleReading::value(0), IdleReading::value(0),
         NudgeVerdict::cannotVerify},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeNudge(c.before, c.after), c.expected);
    }
}

TEST(NudgeVerdictTest, TheWarningNamesTheInputAndTheWholeSeconds) {
    // 121.8 is logged as 121: the fraction is cut off, not rounded.
    EXPECT_EQ(notCountedLine(NudgeMethod::pointer, 121.8),
              "The desktop did not count the simulated mouse movement (idle still 121s)");
    EXPECT_EQ(notCountedLine(NudgeMethod::key, 200.0),
              "The desktop did not count the simulated F15 keystroke (idle still 200s)");
}

class NudgeVerification : public EngineTest {
  protected:
    // Runs the simulation worker and the main queue in turns until both are idle.
    void pumpNudge() {
        // One turn is not enough, because the queues feed each other: the worker nudges and
        // settles, the main queue reads and may queue the key, and the key needs the worker and
        // the main queue again. Turns left over find both queues empty and do nothing.
        for (int turn = 0; turn < 8; ++turn) {
            simulation.runAll();
            loop.runPending();
        }
    }
};

struct DesktopCase {
    const char* name;
    // Which posted input the fake desktop counts: all (unset), or as this says.
    std::function<void(NudgeVerification&)> arrange;
    // The engine's own lines from the nudge onwards; those written by start() are dropped before
    // the pump.
    std::vector<std::string> lines;
    std::optional<NudgeCheck> check;
    long long unverified;
    // One simulated keystroke leaves two entries in input.keys, so a row expects 0 or 2.
    std::size_t keyEvents;
};

TEST_F(NudgeVerification,
       EachNudgeIsCheckedAgainstTheIdleClockAndTheKeyIsTriedWhenThePointerIsIgnored) {
    const std::string jiggle = info("Mouse jiggle: 1.0px at 0\u00b0 in 2 steps, then back");
    // One date fits all the rows, since the test pumps the queues without advancing the virtual
    // clock.
    const Date at = loop.now();
    // The number in each expected NudgeCheck is the idle reading after the last input tried: 0.3
    // when the desktop counted it, the untouched 200 when it did not, and 0 when the reading
    // failed.
    const std::vector<DesktopCase> cases = {
        {"the desktop counts the pointer",
         [](NudgeVerification&) {},
         {jiggle, info("Simulated mouse movement")},
         NudgeCheck{NudgeMethod::pointer, NudgeVerdict::counted, 0.3, at},
         0,
         0},
        {"only the key counts",
         [](NudgeVerification& t) {
             // While the pointer moves, keys is still empty and nothing is pending for the idle
             // clock. Once a key event is in, the flag goes up and the next reading drops.
             t.input.onPost = [&t] { t.idle.inputPending = !t.input.keys.empty(); };
         },
         {jiggle, info("Simulated mouse movement"),
          warning("The desktop did not count the simulated mouse movement (idle still 200s)"),
          info("Simulated keystroke (F15)")},
         NudgeCheck{NudgeMethod::key, NudgeVerdict::counted, 0.3, at},
         0,
         2},
        {"nothing counts",
         [](NudgeVerification& t) { t.idle.countsInput = false; },
         {jiggle, info("Simulated mouse movement"),
          warning("The desktop did not count the simulated mouse movement (idle still 200s)"),
          info("Simulated keystroke (F15)"),
          warning("The desktop did not count the simulated F15 keystroke (idle still 200s)")},
         NudgeCheck{NudgeMethod::key, NudgeVerdict::notCounted, 200, at},
         1,
         2},
        {"the pointer is ignored and there is no key to try",
         [](NudgeVerification& t) {
             t.idle.countsInput = false;
             // With no key to fall back on, the pointer's verdict is final and the nudge goes down
             // as unverified.
             t.input.keysAvailable = false;
         },
         {jiggle, info("Simulated mouse movement"),
          warning("The desktop did not count the simulated mouse movement (idle still 200s)")},
         NudgeCheck{NudgeMethod::pointer, NudgeVerdict::notCounted, 200, at},
         1,
         0},
        {"the key stood in for the pointer and was ignored",
         [](NudgeVerification& t) {
             t.idle.countsInput = false;
             // Here the key replaces the pointer straight away instead of after a failed check, so
             // there is one error and one warning rather than two warnings.
             t.input.openStatus = InputStatus::failed("No pointer source");
         },
         {error("No pointer source"), info("Simulated keystroke (F15)"),
          warning("The desktop did not count the simulated F15 keystroke (idle still 200s)")},
         NudgeCheck{NudgeMethod::key, NudgeVerdict::notCounted, 200, at},
         1,
         2},
        {"the idle source fails after the nudge",
         [](NudgeVerification& t) {
             // An unreadable clock is no proof that the input was ignored: the key is not tried
             // and the nudge is not added to the unverified ones.
             t.idle.afterCountedInput = IdleReading::failure("Idle monitor went away");
         },
         {jiggle, info("Simulated mouse movement")},
         NudgeCheck{NudgeMethod::pointer, NudgeVerdict::cannotVerify, 0, at},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        // Fresh fakes also drop the onPost hook and the flags that the previous row set, once the
        // engine using them is gone.
        input = FakeInputPoster{};
        idle = FakeIdleTimeSource{};
        idle.setIdle(200);
        start();
        // start() has only queued the nudge, so changes made to the fakes here still apply to it.
        c.arrange(*this);
        takeLines();
        // The statistics carry over from row to row, so the row compares differences, not totals.
        const UsageTotals before = stats.lifetime();

        pumpNudge();

        EXPECT_EQ(takeEngineLines(), c.lines);
        EXPECT_EQ(engine->lastNudgeCheck(), c.check);
        EXPECT_EQ(stats.lifetime().nudges - before.nudges, 1);
        EXPECT_EQ(stats.lifetime().unverifiedNudges - before.unverifiedNudges, c.unverified);
        EXPECT_EQ(input.keys.size(), c.keyEvents);
    }
}

TEST_F(NudgeVerification, TheReadingWaitsForTheSettleOnTheSimulationQueue) {
    idle.setIdle(200);
    start();
    ASSERT_EQ(simulation.runAll(), 2u);  // the nudge, then the settle it queued
    EXPECT_EQ(simulation.submittedDelays().back(), NudgeVerificationConstants::settleSeconds);
    const int readsBefore = idle.reads;
    // With the nudge and the settle done on the worker, the reading is still to come: it is taken
    // on the main queue, and exactly once.
    loop.runPending();
    EXPECT_EQ(idle.reads, readsBefore + 1);
    ASSERT_TRUE(engine->lastNudgeCheck());
    EXPECT_EQ(engine->lastNudgeCheck()->verdict, NudgeVerdict::counted);
}

TEST_F(NudgeVerification, StoppingBeforeTheKeyRetryLeavesTheKeyUnpressed) {
    idle.setIdle(200);
    idle.countsInput = false;
    start();
    simulation.runAll();
    loop.runPending();  // the pointer was not counted: the key is queued
    // The stop falls between the pointer's failed check and the key press. The nudge is then
    // dropped half way: no key, no verdict, and nothing added to the unverified count.
    engine->stopMonitoring();
    takeLines();
    pumpNudge();
    EXPECT_THAT(input.keys, IsEmpty());
    EXPECT_EQ(stats.lifetime().unverifiedNudges, 0);
    EXPECT_EQ(engine->lastNudgeCheck(), std::nullopt);
}

TEST_F(NudgeVerification, ATestNudgeIsCheckedTheSameWayButNotCounted) {
    struct Case {
        const char* name;
        double idleBefore;
        bool desktopCounts;
        bool monitoring;
        NudgeVerdict verdict;
    };
    // 3.2 s is far below the idle threshold, so start() queues no nudge of its own and the verdict
    // comes from testNudge(). It is still enough to show a drop below one second, which 0.0 is
    // not.
    const Case cases[] = {
        {"kept still, counted", 3.2, true, true, NudgeVerdict::counted},
        {"kept still, ignored", 3.2, false, true, NudgeVerdict::notCounted},
        {"monitoring off", 3.2, true, false, NudgeVerdict::counted},
        {"a source that reads zero", 0.0, true, true, NudgeVerdict::cannotVerify},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        idle = FakeIdleTimeSource{};
        idle.setIdle(c.idleBefore);
        start();
        if (!c.monitoring) {
            engine->stopMonitoring();
        }
        idle.countsInput = c.desktopCounts;
        // Drains what start() left queued, so the comparison below sees the test nudge alone.
        pumpNudge();
        const UsageTotals before = stats.lifetime();

        engine->testNudge();
        pumpNudge();

        ASSERT_TRUE(engine->lastNudgeCheck());
        EXPECT_EQ(engine->lastNudgeCheck()->verdict, c.verdict);
        // Compares the whole totals, so neither a nudge nor an unverified one may be added, even
        // when the desktop ignored the input.
        EXPECT_EQ(stats.lifetime(), before);
    }
}

TEST_F(NudgeVerification, ATestWithNoInputAtAllEndsAsNotCounted) {
    idle.setIdle(5);
    input.openStatus = InputStatus::failed("No pointer source");
    input.keysAvailable = false;
    start();
    engine->testNudge();
    pumpNudge();
    ASSERT_TRUE(engine->lastNudgeCheck());
    // Neither input could be sent, yet the test still leaves a result behind, and it is notCounted
    // rather than cannotVerify.
    EXPECT_EQ(engine->lastNudgeCheck()->verdict, NudgeVerdict::notCounted);
}

// Without an engine, the same nudge and check run in one call, the settle slept in between.
TEST_F(NudgeVerification, OneCallNudgesSettlesAndChecksAsTheEngineDoes) {
    struct Case {
        const char* name;
        bool countsPointer;
        bool countsKey;
        NudgeCheck expected;
        // One warning for each input that the desktop ignored: none, the pointer, or the pointer
        // and then the key.
        std::size_t warnings;
    };
    const Date at = loop.now();
    const Case cases[] = {
        {"pointer counted", true, true, {NudgeMethod::pointer, NudgeVerdict::counted, 0.3, at}, 0},
        {"key counted", false, true, {NudgeMethod::key, NudgeVerdict::counted, 0.3, at}, 1},
        {"nothing counted", false, false, {NudgeMethod::key, NudgeVerdict::notCounted, 9, at}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeIdleTimeSource desktop;
        desktop.setIdle(9);
        FakeInputPoster poster;
        poster.onPost = [&] {
            // Evaluated at each post: countsPointer applies while no key event exists, countsKey
            // from then on.
            desktop.inputPending = poster.keys.empty() ? c.countsPointer : c.countsKey;
        };
        RecordingSleeper pauses;
        LogCapture lines;

        // The sleeper records its pauses instead of waiting, so the clock in loop stands still and
        // the check is dated at.
        EXPECT_EQ(nudgeAndCheck(desktop, poster, random, pauses, lines.log, loop), c.expected);

        std::size_t warnings = 0;
        for (const auto& line : lines.lines()) {
            warnings += line.rfind("[WARNING]", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_THAT(pauses.sleeps, ::testing::Contains(250'000));
    }
}

}  // namespace
}  // namespace lumeto::testing
