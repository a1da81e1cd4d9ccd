// SPDX-License-Identifier: MIT
#include "power/sleep_preventer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Starts, lets a keep-awake process's first second pass, and gives the outcome; empty when
// none came.
std::optional<bool> startAndSettle(SleepPreventer& subject, VirtualRunLoop& loop,
                                   PreventionMode mode) {
    // The callback shares ownership of the result, because the preventer may keep it beyond this
    // function when no outcome has arrived by the time the wait ends.
    auto outcome = std::make_shared<std::optional<bool>>();
    subject.start(mode, [outcome](bool prevented) { *outcome = prevented; });
    // Needed for the keep-awake fallback, whose outcome is held back until the process has lasted
    // this long. The clock is virtual, so no real time passes.
    loop.advance(SleepPreventer::keepAwakeProbationSeconds);
    return *outcome;
}

// Wires a preventer to fakes. The assertion fake grants ids from 101 upwards unless told to
// refuse, and the launcher keeps its processes so that tests can end them or count their
// terminations.
class SleepPreventerTest : public ::testing::Test {
  protected:
    std::optional<bool> start(PreventionMode mode) { return startAndSettle(preventer, loop, mode); }

    VirtualRunLoop loop;
    FakePowerAssertions assertions;
    FakeKeepAwakeLauncher launcher;
    LogCapture capture;
    // Declared last on purpose: it is built after the fakes it receives and destroyed before them.
    // The same virtual loop fills both loop parameters, so one advance() moves everything.
    SleepPreventer preventer{assertions, launcher, loop, loop, capture.log};
};

TEST(PreventionModeTest, NamesAndKeepAwakeArguments) {
    struct Case {
        PreventionMode mode;
        std::string name;
        std::vector<std::string> arguments;
    };
    // The mode both combines the flags of the single modes, display first. The lists are compared
    // as vectors, so the order counts too.
    const std::vector<Case> cases = {
        {PreventionMode::displayOnly, "displayOnly", {"-d"}},
        {PreventionMode::systemOnly, "systemOnly", {"-i"}},
        {PreventionMode::both, "both", {"-d", "-i"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toString(c.mode), c.name);
        EXPECT_EQ(keepAwakeArguments(c.mode), c.arguments);
    }
}

TEST_F(SleepPreventerTest, InitiallyHoldsNothing) {
    EXPECT_FALSE(preventer.isActive());
    // An id of 0 means that no assertion is held.
    EXPECT_EQ(preventer.displayAssertionID(), 0u);
    EXPECT_EQ(preventer.systemAssertionID(), 0u);
    EXPECT_FALSE(preventer.currentMode().has_value());
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
}

TEST_F(SleepPreventerTest, StopWithNothingHeldWritesNothing) {
    // Stopping must be harmless when nothing was started: no log lines and no release call with id
    // 0.
    preventer.stop();
    EXPECT_THAT(capture.lines(), IsEmpty());
    EXPECT_THAT(assertions.released, IsEmpty());
}

TEST_F(SleepPreventerTest, SystemOnlyCreatesOneAssertionAndRestartReplacesIt) {
    // Comparing the optional with true fails for a missing outcome as well as for a false one.
    ASSERT_EQ(start(PreventionMode::systemOnly), true);
    // take() hands over the lines and empties the capture, so the next check sees only what the
    // restart writes.
    EXPECT_THAT(capture.take(),
                ElementsAre("System sleep assertion created successfully (ID: 101)",
                            "Sleep prevention activated successfully (mode: systemOnly)"));
    ASSERT_EQ(assertions.created.size(), 1u);
    EXPECT_EQ(assertions.created[0].type, AssertionType::preventUserIdleSystemSleep);
    EXPECT_EQ(assertions.created[0].level, 255);
    EXPECT_EQ(assertions.created[0].name, "Lumeto: Preventing system sleep");
    EXPECT_EQ(preventer.systemAssertionID(), 101u);
    EXPECT_EQ(preventer.displayAssertionID(), 0u);
    EXPECT_EQ(preventer.currentMode(), PreventionMode::systemOnly);
    EXPECT_TRUE(preventer.isActive());

    // A second start releases the old assertion before asking for the new one, even when the mode
    // is the same. The id therefore changes from 101 to 102 and nothing is leaked.
    ASSERT_EQ(start(PreventionMode::systemOnly), true);
    EXPECT_THAT(capture.take(),
                ElementsAre("System sleep assertion released successfully",
                            "System sleep assertion created successfully (ID: 102)",
                            "Sleep prevention activated successfully (mode: systemOnly)"));
    EXPECT_THAT(assertions.released, ElementsAre(101u));
    EXPECT_EQ(preventer.systemAssertionID(), 102u);
    // Granted assertions are enough by themselves; the keep-awake process is a fallback and is not
    // started beside them.
    EXPECT_THAT(launcher.launches, IsEmpty());
}

TEST_F(SleepPreventerTest, BothCreatesDisplayFirstAndStopReleasesInTheSameOrder) {
    ASSERT_EQ(start(PreventionMode::both), true);
    EXPECT_THAT(capture.take(),
                ElementsAre("Display sleep assertion created successfully (ID: 101)",
                            "System sleep assertion created successfully (ID: 102)",
                            "Sleep prevention activated successfully (mode: both)"));
    ASSERT_EQ(assertions.created.size(), 2u);
    EXPECT_EQ(assertions.created[0].type, AssertionType::preventUserIdleDisplaySleep);
    EXPECT_EQ(assertions.created[0].level, 255);
    EXPECT_EQ(assertions.created[0].name, "Lumeto: Preventing display sleep");
    EXPECT_EQ(assertions.created[1].type, AssertionType::preventUserIdleSystemSleep);

    preventer.stop();
    // Release follows the order of creation, display and then system, and the ids passed to the
    // service below confirm it.
    EXPECT_THAT(capture.take(), ElementsAre("Display sleep assertion released successfully",
                                            "System sleep assertion released successfully"));
    EXPECT_THAT(assertions.released, ElementsAre(101u, 102u));
    EXPECT_EQ(preventer.displayAssertionID(), 0u);
    EXPECT_EQ(preventer.systemAssertionID(), 0u);
    EXPECT_FALSE(preventer.currentMode().has_value());
    EXPECT_FALSE(preventer.isActive());
}

// Refused assertions, with and without a working keep-awake fallback.
TEST_F(SleepPreventerTest, FallsBackToTheKeepAwakeProcessWhenAnAssertionIsRefused) {
    struct Case {
        std::string name;
        PreventionMode mode;
        bool refuseDisplay;
        bool refuseSystem;
        // Empty when the process can start; otherwise the error text that the launcher gives back.
        std::optional<std::string> launchFailure;
        bool expectedResult;
        // Kept apart from the result, because a start can report failure while an assertion it did
        // get is still held.
        bool expectedActive;
        std::vector<std::string> expectedLaunch;
        std::vector<std::string> expectedLines;
    };
    // The literal is split after the opening quotation mark because a hex escape takes in all the
    // hex digits that follow, and the word after it begins with some.
    const std::string noTool =
        "The file \xE2\x80\x9C"
        "caffeinate\xE2\x80\x9D couldn't be opened.";
    // One refusal is enough to trigger the fallback, and the process then gets the arguments for
    // the whole mode. With both requested and only the system assertion refused, it is still
    // launched with -d and -i.
    const std::vector<Case> cases = {
        {"both refused, process starts",
         PreventionMode::both,
         true,
         true,
         std::nullopt,
         true,
         true,
         {"-d", "-i"},
         {"Failed to create display sleep assertion: -536870201",
          "Failed to create system sleep assertion: -536870201",
          "IOKit assertion failed, trying caffeinate as backup",
          "Started caffeinate process with args: -d -i",
          "Sleep prevention activated successfully (mode: both)"}},
        {"display refused, process starts",
         PreventionMode::displayOnly,
         true,
         false,
         std::nullopt,
         true,
         true,
         {"-d"},
         {"Failed to create display sleep assertion: -536870201",
          "IOKit assertion failed, trying caffeinate as backup",
          "Started caffeinate process with args: -d",
          "Sleep prevention activated successfully (mode: displayOnly)"}},
        {"system refused, process cannot start",
         PreventionMode::systemOnly,
         false,
         true,
         noTool,
         false,
         false,
         {"-i"},
         {"Failed to create system sleep assertion: -536870201",
          "IOKit assertion failed, trying caffeinate as backup",
          "Failed to start caffeinate: " + noTool, "All sleep prevention methods failed!"}},
        // The display assertion stays held: the call failed, yet sleep is still prevented.
        {"both, system refused, process cannot start",
         PreventionMode::both,
         false,
         true,
         noTool,
         false,
         true,
         {"-d", "-i"},
         {"Display sleep assertion created successfully (ID: 101)",
          "Failed to create system sleep assertion: -536870201",
          "IOKit assertion failed, trying caffeinate as backup",
          "Failed to start caffeinate: " + noTool, "All sleep prevention methods failed!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New fakes for each case, used instead of the fixture's, so that ids start at 101 again
        // and no launches or lines carry over.
        FakePowerAssertions fakeAssertions;
        fakeAssertions.refuseDisplay = c.refuseDisplay;
        fakeAssertions.refuseSystem = c.refuseSystem;
        FakeKeepAwakeLauncher fakeLauncher;
        fakeLauncher.failure = c.launchFailure;
        LogCapture lines;
        VirtualRunLoop caseLoop;
        SleepPreventer subject(fakeAssertions, fakeLauncher, caseLoop, caseLoop, lines.log);

        EXPECT_EQ(startAndSettle(subject, caseLoop, c.mode), c.expectedResult);
        EXPECT_EQ(lines.lines(), c.expectedLines);
        // The outer list has a single entry, so this also checks that there was exactly one launch
        // attempt, including when it failed.
        EXPECT_EQ(fakeLauncher.launches, std::vector<std::vector<std::string>>{c.expectedLaunch});
        EXPECT_EQ(subject.isActive(), c.expectedActive);
        EXPECT_EQ(subject.holdsKeepAwakeProcess(), !c.launchFailure.has_value());
        // The requested mode is remembered even when the start failed; stop() is what clears it.
        EXPECT_EQ(subject.currentMode(), c.mode);
    }
}

TEST_F(SleepPreventerTest, StopTerminatesARunningProcessAfterTheAssertions) {
    // Refusing just the system half leaves the preventer with two things to clean up: the display
    // assertion and the fallback process.
    assertions.refuseSystem = true;
    ASSERT_EQ(start(PreventionMode::both), true);
    ASSERT_EQ(launcher.processes.size(), 1u);
    capture.clear();

    preventer.stop();
    EXPECT_THAT(capture.take(), ElementsAre("Display sleep assertion released successfully",
                                            "Terminated caffeinate process"));
    // A count rather than a flag, so a process terminated twice would be noticed.
    EXPECT_EQ(launcher.processes[0]->terminations, 1);
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
    EXPECT_FALSE(preventer.isActive());
}

TEST_F(SleepPreventerTest, RestartEndsTheEarlierProcessBeforeTryingAgain) {
    assertions.refuseSystem = true;
    ASSERT_EQ(start(PreventionMode::systemOnly), true);
    capture.clear();
    // The service accepts again, so the second start has no need of the fallback and must not keep
    // the old process next to the new assertion.
    assertions.refuseSystem = false;

    ASSERT_EQ(start(PreventionMode::systemOnly), true);
    // The old process goes first, then the assertion is requested. Its id is 101 because the
    // refused request before it used up no id.
    EXPECT_THAT(capture.take(),
                ElementsAre("Terminated caffeinate process",
                            "System sleep assertion created successfully (ID: 101)",
                            "Sleep prevention activated successfully (mode: systemOnly)"));
    EXPECT_EQ(launcher.processes[0]->terminations, 1);
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
}

TEST_F(SleepPreventerTest, AnExitedProcessCountsAsInactiveAndIsNotTerminatedAgain) {
    assertions.refuseSystem = true;
    ASSERT_EQ(start(PreventionMode::systemOnly), true);
    ASSERT_TRUE(preventer.isActive());

    // The process ends by itself, without any call to the preventer.
    launcher.processes[0]->running = false;
    EXPECT_FALSE(preventer.isActive());
    // isActive() looks at whether the process is running, while the handle stays until stop() or
    // another start() drops it. The two answers may therefore differ in between.
    EXPECT_TRUE(preventer.holdsKeepAwakeProcess());
    capture.clear();

    preventer.stop();
    EXPECT_THAT(capture.lines(), IsEmpty());
    // There is nothing left to terminate, so stop() just drops the handle and writes no line.
    EXPECT_EQ(launcher.processes[0]->terminations, 0);
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
}

TEST_F(SleepPreventerTest, AnExitedProcessBesideAHeldAssertionStillCountsAsActive) {
    assertions.refuseSystem = true;
    ASSERT_EQ(start(PreventionMode::both), true);
    launcher.processes[0]->running = false;

    // The display assertion is enough to count as active, although the system half that the
    // process covered is gone.
    EXPECT_TRUE(preventer.isActive());
    EXPECT_EQ(preventer.displayAssertionID(), 101u);
}

TEST_F(SleepPreventerTest, AFailedReleaseIsReportedAndTheRestStillRuns) {
    ASSERT_EQ(start(PreventionMode::both), true);
    capture.clear();
    // Makes both releases fail; the fake still records the ids it was asked to release.
    assertions.releaseCode = -536870199;

    preventer.stop();
    EXPECT_THAT(capture.take(),
                ElementsAre("Failed to release display sleep assertion: -536870199",
                            "Failed to release system sleep assertion: -536870199"));
    // The failure of the first release does not keep the second from being tried.
    EXPECT_THAT(assertions.released, ElementsAre(101u, 102u));
    // The ids are cleared in spite of the failure, so the preventer does not count as active on
    // the strength of assertions it has given up.
    EXPECT_EQ(preventer.displayAssertionID(), 0u);
    EXPECT_EQ(preventer.systemAssertionID(), 0u);
    EXPECT_FALSE(preventer.currentMode().has_value());
    EXPECT_FALSE(preventer.isActive());

    // The ids were forgotten: a second stop has nothing left to release.
    preventer.stop();
    EXPECT_THAT(capture.lines(), IsEmpty());
}

TEST_F(SleepPreventerTest, LargeIdsPrintUnsigned) {
    // The id is above 2147483647, the largest signed 32-bit value. Printed as signed it would come
    // out as -294967296.
    assertions.nextId = 4'000'000'000u;
    ASSERT_EQ(start(PreventionMode::displayOnly), true);
    EXPECT_THAT(capture.lines(),
                ElementsAre("Display sleep assertion created successfully (ID: 4000000000)",
                            "Sleep prevention activated successfully (mode: displayOnly)"));
}

// The power service answers in its own time: start() returns before it does, and the outcome
// (and every line) comes with the answers, in the fixed order whatever order they came in.
TEST_F(SleepPreventerTest, StartReturnsBeforeTheServiceAnswersAndResolvesWithTheAnswers) {
    // Requests are queued as callbacks in pending until the test runs them, which lets it choose
    // the order of the answers.
    assertions.answerLater = true;
    std::optional<bool> outcome;
    preventer.start(PreventionMode::both, [&](bool prevented) { outcome = prevented; });

    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(preventer.isStarting());
    EXPECT_FALSE(preventer.isActive());
    EXPECT_THAT(capture.lines(), IsEmpty());
    // Both requests go out at once; the second does not wait for the answer to the first.
    ASSERT_EQ(assertions.pending.size(), 2u);

    // The system answer first, then the display one.
    auto answers = std::exchange(assertions.pending, {});
    answers[1]();
    // One answer of two settles nothing, and no success is announced early.
    EXPECT_FALSE(outcome.has_value());
    answers[0]();
    EXPECT_EQ(outcome, true);
    EXPECT_FALSE(preventer.isStarting());
    EXPECT_TRUE(preventer.isActive());
    // The fake numbers assertions when it answers, so the system one, answered first, has 101 and
    // the display one 102. The lines still put display first.
    EXPECT_THAT(capture.take(),
                ElementsAre("Display sleep assertion created successfully (ID: 102)",
                            "System sleep assertion created successfully (ID: 101)",
                            "Sleep prevention activated successfully (mode: both)"));
}

// An answer to a start() that stop() or a later start() abandoned is given back unannounced,
// and that start()'s outcome never comes.
TEST_F(SleepPreventerTest, AnAnswerToAnAbandonedStartIsReleasedQuietly) {
    assertions.answerLater = true;
    bool heard = false;
    preventer.start(PreventionMode::systemOnly, [&](bool) { heard = true; });
    preventer.stop();
    // The service grants the assertion after stop() has returned. The preventer has to release it
    // on arrival, or it would stay held with nobody knowing its id.
    assertions.answerPending();

    EXPECT_FALSE(heard);
    EXPECT_THAT(assertions.released, ElementsAre(101u));
    EXPECT_THAT(assertions.held, IsEmpty());
    EXPECT_EQ(preventer.systemAssertionID(), 0u);
    EXPECT_FALSE(preventer.isStarting());
    EXPECT_THAT(capture.lines(), IsEmpty());
}

// A service that restarts forgets our assertion: the preventer is no longer active, and the next
// start says so once instead of releasing what is not there.
TEST_F(SleepPreventerTest, AnAssertionTheServiceLostMakesItInactiveAndIsTakenAgain) {
    ASSERT_EQ(start(PreventionMode::both), true);
    capture.clear();
    // 102 is the system assertion; the display assertion 101 is still held. Losing one of the
    // requested assertions makes the preventer inactive, unlike the exit of a fallback process
    // beside a held assertion.
    assertions.lose(102);
    EXPECT_FALSE(preventer.isActive());

    ASSERT_EQ(start(PreventionMode::both), true);
    // The assertion that survived is released in the normal way, while the lost one gets a line of
    // its own in place of a release. Both are then created anew as 103 and 104.
    EXPECT_THAT(capture.take(),
                ElementsAre("Display sleep assertion released successfully",
                            "System sleep assertion lost (ID: 102)",
                            "Display sleep assertion created successfully (ID: 103)",
                            "System sleep assertion created successfully (ID: 104)",
                            "Sleep prevention activated successfully (mode: both)"));
    EXPECT_TRUE(preventer.isActive());
}

// The keep-awake process counts once it has outlived its first second. One that ends sooner is
// a failure, and it is not launched again until a back-off (2 min, doubling) has passed.
TEST_F(SleepPreventerTest, AKeepAwakeProcessThatEndsWithinItsFirstSecondFailsAndBacksOff) {
    assertions.refuseSystem = true;
    std::optional<bool> outcome;
    const auto startNow = [&] {
        // Cleared before each attempt, so that an earlier result cannot pass for the new one.
        outcome.reset();
        preventer.start(PreventionMode::systemOnly, [&](bool prevented) { outcome = prevented; });
    };

    startNow();
    ASSERT_EQ(launcher.processes.size(), 1u);
    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(preventer.isStarting());
    launcher.processes[0]->running = false;  // e.g. no inhibitor service to hold anything
    // The process is already dead, but the verdict waits for the end of the full second; half of
    // it is not enough.
    loop.advance(0.5);
    EXPECT_FALSE(outcome.has_value());
    loop.advance(0.5);
    EXPECT_EQ(outcome, false);
    EXPECT_THAT(capture.take(),
                ElementsAre("Failed to create system sleep assertion: -536870201",
                            "IOKit assertion failed, trying caffeinate as backup",
                            "Started caffeinate process with args: -i",
                            "Failed to start caffeinate: it ended within its first second",
                            "All sleep prevention methods failed!"));
    EXPECT_FALSE(preventer.isActive());
    EXPECT_TRUE(preventer.isBackingOff());

    // Within the back-off nothing is launched, and the line says when it will be.
    loop.advance(60);
    startNow();
    EXPECT_EQ(outcome, false);
    // The back-off holds back just the launch. The assertion is requested again on this start, as
    // its refusal line shows.
    EXPECT_EQ(launcher.processes.size(), 1u);
    EXPECT_THAT(capture.take(),
                ElementsAre("Failed to create system sleep assertion: -536870201",
                            "IOKit assertion failed, trying caffeinate as backup",
                            "Failed to start caffeinate: it ended within its first second, "
                            "next try in 60 s",
                            "All sleep prevention methods failed!"));

    // After it, one more try; ending at once again doubles the wait.
    loop.advance(60);
    EXPECT_FALSE(preventer.isBackingOff());
    startNow();
    ASSERT_EQ(launcher.processes.size(), 2u);
    launcher.processes[1]->running = false;
    loop.advance(1);
    EXPECT_EQ(outcome, false);
    // The second wait is 240 seconds, counted from the failure and not from the launch: still
    // waiting after 239, over after one more.
    loop.advance(239);
    EXPECT_TRUE(preventer.isBackingOff());
    loop.advance(1);
    EXPECT_FALSE(preventer.isBackingOff());

    // A process that lives past its first second is a success, and the wait starts over.
    capture.clear();
    startNow();
    ASSERT_EQ(launcher.processes.size(), 3u);
    loop.advance(1);
    EXPECT_EQ(outcome, true);
    EXPECT_THAT(capture.take(),
                ElementsAre("Failed to create system sleep assertion: -536870201",
                            "IOKit assertion failed, trying caffeinate as backup",
                            "Started caffeinate process with args: -i",
                            "Sleep prevention activated successfully (mode: systemOnly)"));
    // The process ends after it has proved itself, which is no launch failure, so the next start
    // may launch a fourth one at once.
    launcher.processes[2]->running = false;
    startNow();
    launcher.processes[3]->running = false;
    loop.advance(1);
    EXPECT_EQ(outcome, false);
    // The wait after this failure is the first one again. Had the earlier failures still counted,
    // it would have doubled once more to 480 seconds.
    loop.advance(SleepPreventer::firstBackOffSeconds - 1);
    EXPECT_TRUE(preventer.isBackingOff());
    loop.advance(1);
    EXPECT_FALSE(preventer.isBackingOff());
}

// Stopping within the first second ends the process and drops the outcome.
TEST_F(SleepPreventerTest, StopDuringTheFirstSecondEndsTheProcessWithoutAnOutcome) {
    assertions.refuseSystem = true;
    bool heard = false;
    preventer.start(PreventionMode::systemOnly, [&](bool) { heard = true; });
    // Drops the lines about the refusal and the launch, so that just those from stop() and later
    // remain.
    capture.clear();
    preventer.stop();
    // Runs well past the end of the first second, so a check left over from the stopped start
    // would have had its chance to report or to log.
    loop.advance(5);

    EXPECT_FALSE(heard);
    EXPECT_EQ(launcher.processes.at(0)->terminations, 1);
    EXPECT_THAT(capture.take(), ElementsAre("Terminated caffeinate process"));
    // Ending the process on request is not a failed launch, so the next start does not have to
    // wait.
    EXPECT_FALSE(preventer.isBackingOff());
    EXPECT_FALSE(preventer.isStarting());
}

}  // namespace
}  // namespace lumeto::testing
