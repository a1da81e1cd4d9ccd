// SPDX-License-Identifier: MIT
#include "power/sleep_preventer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/log_capture.h"

namespace lumeto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SleepPreventerTest : public ::testing::Test {
  protected:
    FakePowerAssertions assertions;
    FakeKeepAwakeLauncher launcher;
    LogCapture capture;
    SleepPreventer preventer{assertions, launcher, capture.log};
};

TEST(PreventionModeTest, NamesAndKeepAwakeArguments) {
    struct Case {
        PreventionMode mode;
        std::string name;
        std::vector<std::string> arguments;
    };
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
    EXPECT_EQ(preventer.displayAssertionID(), 0u);
    EXPECT_EQ(preventer.systemAssertionID(), 0u);
    EXPECT_FALSE(preventer.currentMode().has_value());
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
}

TEST_F(SleepPreventerTest, StopWithNothingHeldWritesNothingAndSucceeds) {
    EXPECT_TRUE(preventer.stop());
    EXPECT_THAT(capture.lines(), IsEmpty());
    EXPECT_THAT(assertions.released, IsEmpty());
}

TEST_F(SleepPreventerTest, SystemOnlyCreatesOneAssertionAndRestartReplacesIt) {
    ASSERT_TRUE(preventer.start(PreventionMode::systemOnly));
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

    ASSERT_TRUE(preventer.start(PreventionMode::systemOnly));
    EXPECT_THAT(capture.take(),
                ElementsAre("System sleep assertion released successfully",
                            "System sleep assertion created successfully (ID: 102)",
                            "Sleep prevention activated successfully (mode: systemOnly)"));
    EXPECT_THAT(assertions.released, ElementsAre(101u));
    EXPECT_EQ(preventer.systemAssertionID(), 102u);
    EXPECT_THAT(launcher.launches, IsEmpty());
}

TEST_F(SleepPreventerTest, BothCreatesDisplayFirstAndStopReleasesInTheSameOrder) {
    ASSERT_TRUE(preventer.start(PreventionMode::both));
    EXPECT_THAT(capture.take(),
                ElementsAre("Display sleep assertion created successfully (ID: 101)",
                            "System sleep assertion created successfully (ID: 102)",
                            "Sleep prevention activated successfully (mode: both)"));
    ASSERT_EQ(assertions.created.size(), 2u);
    EXPECT_EQ(assertions.created[0].type, AssertionType::preventUserIdleDisplaySleep);
    EXPECT_EQ(assertions.created[0].level, 255);
    EXPECT_EQ(assertions.created[0].name, "Lumeto: Preventing display sleep");
    EXPECT_EQ(assertions.created[1].type, AssertionType::preventUserIdleSystemSleep);

    EXPECT_TRUE(preventer.stop());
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
        std::optional<std::string> launchFailure;
        bool expectedResult;
        bool expectedActive;
        std::vector<std::string> expectedLaunch;
        std::vector<std::string> expectedLines;
    };
    const std::string noTool =
        "The file \xE2\x80\x9C"
        "caffeinate\xE2\x80\x9D couldn't be opened.";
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
        FakePowerAssertions fakeAssertions;
        fakeAssertions.refuseDisplay = c.refuseDisplay;
        fakeAssertions.refuseSystem = c.refuseSystem;
        FakeKeepAwakeLauncher fakeLauncher;
        fakeLauncher.failure = c.launchFailure;
        LogCapture lines;
        SleepPreventer subject(fakeAssertions, fakeLauncher, lines.log);

        EXPECT_EQ(subject.start(c.mode), c.expectedResult);
        EXPECT_EQ(lines.lines(), c.expectedLines);
        EXPECT_EQ(fakeLauncher.launches, std::vector<std::vector<std::string>>{c.expectedLaunch});
        EXPECT_EQ(subject.isActive(), c.expectedActive);
        EXPECT_EQ(subject.holdsKeepAwakeProcess(), !c.launchFailure.has_value());
        EXPECT_EQ(subject.currentMode(), c.mode);
    }
}

TEST_F(SleepPreventerTest, StopTerminatesARunningProcessAfterTheAssertions) {
    assertions.refuseSystem = true;
    ASSERT_TRUE(preventer.start(PreventionMode::both));
    ASSERT_EQ(launcher.processes.size(), 1u);
    capture.clear();

    EXPECT_TRUE(preventer.stop());
    EXPECT_THAT(capture.take(), ElementsAre("Display sleep assertion released successfully",
                                            "Terminated caffeinate process"));
    EXPECT_EQ(launcher.processes[0]->terminations, 1);
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
    EXPECT_FALSE(preventer.isActive());
}

TEST_F(SleepPreventerTest, RestartEndsTheEarlierProcessBeforeTryingAgain) {
    assertions.refuseSystem = true;
    ASSERT_TRUE(preventer.start(PreventionMode::systemOnly));
    capture.clear();
    assertions.refuseSystem = false;

    ASSERT_TRUE(preventer.start(PreventionMode::systemOnly));
    EXPECT_THAT(capture.take(),
                ElementsAre("Terminated caffeinate process",
                            "System sleep assertion created successfully (ID: 101)",
                            "Sleep prevention activated successfully (mode: systemOnly)"));
    EXPECT_EQ(launcher.processes[0]->terminations, 1);
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
}

TEST_F(SleepPreventerTest, AnExitedProcessCountsAsInactiveAndIsNotTerminatedAgain) {
    assertions.refuseSystem = true;
    ASSERT_TRUE(preventer.start(PreventionMode::systemOnly));
    ASSERT_TRUE(preventer.isActive());

    launcher.processes[0]->running = false;
    EXPECT_FALSE(preventer.isActive());
    EXPECT_TRUE(preventer.holdsKeepAwakeProcess());
    capture.clear();

    EXPECT_TRUE(preventer.stop());
    EXPECT_THAT(capture.lines(), IsEmpty());
    EXPECT_EQ(launcher.processes[0]->terminations, 0);
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
}

TEST_F(SleepPreventerTest, AnExitedProcessBesideAHeldAssertionStillCountsAsActive) {
    assertions.refuseSystem = true;
    ASSERT_TRUE(preventer.start(PreventionMode::both));
    launcher.processes[0]->running = false;

    EXPECT_TRUE(preventer.isActive());
    EXPECT_EQ(preventer.displayAssertionID(), 101u);
}

TEST_F(SleepPreventerTest, AFailedReleaseIsReportedAndTheRestStillRuns) {
    ASSERT_TRUE(preventer.start(PreventionMode::both));
    capture.clear();
    assertions.releaseCode = -536870199;

    EXPECT_FALSE(preventer.stop());
    EXPECT_THAT(capture.take(),
                ElementsAre("Failed to release display sleep assertion: -536870199",
                            "Failed to release system sleep assertion: -536870199"));
    EXPECT_THAT(assertions.released, ElementsAre(101u, 102u));
    EXPECT_EQ(preventer.displayAssertionID(), 0u);
    EXPECT_EQ(preventer.systemAssertionID(), 0u);
    EXPECT_FALSE(preventer.currentMode().has_value());
    EXPECT_FALSE(preventer.isActive());

    // The ids were forgotten: a second stop has nothing left to release.
    EXPECT_TRUE(preventer.stop());
    EXPECT_THAT(capture.lines(), IsEmpty());
}

TEST_F(SleepPreventerTest, LargeIdsPrintUnsigned) {
    assertions.nextId = 4'000'000'000u;
    ASSERT_TRUE(preventer.start(PreventionMode::displayOnly));
    EXPECT_THAT(capture.lines(),
                ElementsAre("Display sleep assertion created successfully (ID: 4000000000)",
                            "Sleep prevention activated successfully (mode: displayOnly)"));
}

}  // namespace
}  // namespace lumeto::testing
