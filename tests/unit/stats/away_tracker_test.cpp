// SPDX-License-Identifier: MIT
#include "stats/away_tracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumeto::testing {
namespace {

constexpr Date t0{1'700'000'000.0};

Date at(double seconds) {
    return t0 + seconds;
}

struct Step {
    double now;
    double idle;
    std::optional<double> lastSimulation;
    double covered;
    bool saved;
};

// Runs the steps on one tracker with a 60-second interval (cap 150 s), row by row.
void runSteps(AwayTracker& tracker, const std::vector<Step>& steps, double interval = 60.0) {
    for (const auto& step : steps) {
        SCOPED_TRACE("check at " + std::to_string(step.now));
        std::optional<Date> last;
        if (step.lastSimulation) {
            last = at(*step.lastSimulation);
        }
        const auto delta = tracker.update(at(step.now), step.idle, last, interval);
        EXPECT_NEAR(delta.covered, step.covered, 1e-6);
        EXPECT_EQ(delta.saved, step.saved);
    }
}

TEST(AwayTrackerTest, WorkedExampleRowByRow) {
    AwayTracker tracker;
    struct Row {
        Step step;
        std::optional<double> streakStart;
        std::optional<double> accountedUntil;
        bool savedThisStreak;
    };
    const std::vector<Row> rows = {
        {{0, 130, std::nullopt, 0, false}, -130, 0, false},
        {{60, 60, 0, 0, false}, -130, 60, false},
        {{120, 120, 0, 0, false}, -130, 120, false},
        {{180, 60, 120, 10, true}, -130, 180, true},
        {{240, 120, 120, 60, false}, -130, 240, true},
        {{300, 50, 240, 10, false}, std::nullopt, std::nullopt, false},
    };
    for (const auto& row : rows) {
        runSteps(tracker, {row.step});
        SCOPED_TRACE("state after check at " + std::to_string(row.step.now));
        EXPECT_EQ(tracker.streakStart().has_value(), row.streakStart.has_value());
        if (row.streakStart) {
            EXPECT_DOUBLE_EQ(*tracker.streakStart() - t0, *row.streakStart);
            EXPECT_DOUBLE_EQ(*tracker.accountedUntil() - t0, *row.accountedUntil);
        } else {
            EXPECT_FALSE(tracker.accountedUntil().has_value());
        }
        EXPECT_EQ(tracker.savedThisStreak(), row.savedThisStreak);
    }
}

// Thresholds: the streak opens at 120 s of idle, and an idle period counts as our own
// input's echo up to exactly 2 s after it.
TEST(AwayTrackerTest, StreakAndEchoThresholds) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
        bool streakOpenAfter;
    };
    const std::vector<Case> cases = {
        {"119.9 s of idle opens nothing", {{0, 119.9, std::nullopt, 0, false}}, false},
        {"120 s of idle opens a streak", {{0, 120, std::nullopt, 0, false}}, true},
        // Streak from -400 (mark at -100); the simulation at 0, the idle period from 2 s.
        {"idle from exactly 2 s after the simulation is its echo",
         {{0, 400, std::nullopt, 100, true}, {62, 60, 0, 62, false}},
         true},
        {"idle from 2.001 s after the simulation is a return",
         {{0, 400, std::nullopt, 100, true}, {62.001, 60, 0, 2.001, false}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AwayTracker tracker;
        runSteps(tracker, c.steps);
        EXPECT_EQ(tracker.streakStart().has_value(), c.streakOpenAfter);
    }
}

TEST(AwayTrackerTest, CreditsAndSaves) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        // Idle from -130; simulations at 0 and 60; the user is back at 70, before the mark.
        {"a return before the mark credits nothing",
         {{0, 130, std::nullopt, 0, false}, {60, 60, 0, 0, false}, {120, 50, 60, 0, false}}},
        {"a streak opening at 400 s saves and credits up to the cap at once",
         {{0, 400, std::nullopt, 100, true}}},
        {"a streak opening at 1000 s credits no more than the cap",
         {{0, 1000, std::nullopt, 150, true}}},
        {"a second call at the same moment credits nothing",
         {{0, 400, std::nullopt, 100, true}, {0, 0.5, 0, 0, false}}},
        // The machine slept from 60 to 3600 with the streak open.
        {"a long gap credits at most the cap",
         {{0, 400, std::nullopt, 100, true}, {60, 60, 0, 60, false}, {3600, 3600, 0, 150, false}}},
        // The user is back at 250 and idle again until 400: the old streak closes with credit,
        // and a new one opens at 250 in the same call.
        {"a return with 120 s of fresh idle closes and reopens",
         {{0, 300, std::nullopt, 0, true},
          {60, 60, 0, 60, false},
          {120, 120, 0, 60, false},
          {400, 150, 120, 130, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AwayTracker tracker;
        runSteps(tracker, c.steps);
    }
}

TEST(AwayTrackerTest, ReturnWithFreshIdleStartsTheNewStreakAtTheUsersInput) {
    AwayTracker tracker;
    runSteps(tracker, {{0, 300, std::nullopt, 0, true}, {400, 150, 0, 150, false}});
    ASSERT_TRUE(tracker.streakStart().has_value());
    EXPECT_DOUBLE_EQ(*tracker.streakStart() - t0, 250);
    EXPECT_DOUBLE_EQ(*tracker.accountedUntil() - t0, 400);
    EXPECT_FALSE(tracker.savedThisStreak());
}

TEST(AwayTrackerTest, ResetDropsUncreditedTimeAndTheUncountedSave) {
    AwayTracker tracker;
    runSteps(tracker, {{0, 200, std::nullopt, 0, false}});
    tracker.reset();
    EXPECT_FALSE(tracker.streakStart().has_value());
    EXPECT_FALSE(tracker.accountedUntil().has_value());
    EXPECT_FALSE(tracker.savedThisStreak());

    // Without the reset this call would credit 100 s and count the save; now there is no
    // streak to credit, and 30 s of idle opens none.
    const auto delta = tracker.update(at(200), 30, at(170), 60);
    EXPECT_EQ(delta, AwayTracker::Delta{});
    EXPECT_FALSE(tracker.streakStart().has_value());
}

// No simulated input has succeeded since launch, so every call reports a return. The streak
// still closes only for an idle period that began after its start, and so is credited and
// saved once.
TEST(AwayTrackerTest, WithoutAnySimulationOneStreakIsCountedOnce) {
    AwayTracker tracker;
    runSteps(tracker, {
                          {0, 130, std::nullopt, 0, false},
                          {60, 190, std::nullopt, 0, false},
                          {180, 310, std::nullopt, 10, true},
                          {240, 370, std::nullopt, 60, false},
                          // The user is back at 250 and idle again: the streak closes.
                          {300, 50, std::nullopt, 10, false},
                      });
    EXPECT_FALSE(tracker.streakStart().has_value());
}

TEST(AwayTrackerTest, WithoutAnySimulationReadingJitterDoesNotReopenTheStreak) {
    AwayTracker tracker;
    // The same idle period read a few milliseconds apart on each check.
    runSteps(tracker, {
                          {0, 400, std::nullopt, 100, true},
                          {60, 459.996, std::nullopt, 60, false},
                          {120, 520.004, std::nullopt, 60, false},
                      });
    ASSERT_TRUE(tracker.streakStart().has_value());
    EXPECT_DOUBLE_EQ(*tracker.streakStart() - t0, -400);
}

}  // namespace
}  // namespace lumeto::testing
