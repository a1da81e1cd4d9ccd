// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>

#include <numbers>

#include "engine/activity_simulation.h"
#include "engine_fixture.h"

namespace lumeto::testing {
namespace {

using ::testing::ElementsAre;

// Tests the simulated user activity at two levels: the mouse jiggle called directly with scripted
// random draws, and the whole engine choosing between the pointer and a key press. The fakes
// record moves, keys, sleeps and requested ranges, which the tests compare with values worked out
// by hand. Draws have to be scripted before the jiggle runs. In the engine tests the jiggle waits
// on the simulation queue until the test runs it, which leaves room to change the state in
// between.
class ActivitySimulation : public EngineTest {
  protected:
    // Scripts one jiggle's draws: angle, distance, steps, then a pause per event.
    void script(double angle, double distance, int steps, long long pause = 20'000) {
        random.halfOpen = {angle};
        random.closed = {distance};
        random.integers = {static_cast<double>(steps)};
        // Runs one past steps because the move back to the start has a pause too: 2 steps need 3
        // pauses.
        for (int i = 0; i <= steps; ++i) {
            random.integers.push_back(static_cast<double>(pause));
        }
    }
};

TEST_F(ActivitySimulation, TheJiggleGoesOutInStepsAndEndsWhereItBegan) {
    input.location = {100, 200};
    input.screenHeight = 1000;
    script(0.0, 4.0, 2);

    EXPECT_TRUE(jiggleMouse(input, random, sleeper, logs.log));
    // Moves count y from the opposite edge to the location: 1000 - 200 = 800. A distance of 4 at
    // angle 0 in 2 steps gives x = 102 and 104, then the return to 100.
    EXPECT_THAT(input.moves, ElementsAre(Point{102, 800}, Point{104, 800}, Point{100, 800}));
    EXPECT_THAT(logs.take(),
                ElementsAre(info("Mouse jiggle: 4.0px at 0\u00b0 in 2 steps, then back")));
    EXPECT_THAT(sleeper.sleeps, ElementsAre(20'000, 20'000, 20'000));
}

TEST_F(ActivitySimulation, TheDrawsComeFromTheirRangesInOrder) {
    script(1.0, 2.0, 4);
    jiggleMouse(input, random, sleeper, logs.log);
    // Stops the test here if draws are missing, since the lines below index into the list.
    ASSERT_GE(random.requests.size(), 4u);
    EXPECT_EQ(random.requests[0].kind, 'h');
    EXPECT_EQ(random.requests[0].low, 0.0);
    // The upper bound is excluded from this draw, as a full turn would repeat angle 0. The
    // distance and step ranges below include both ends.
    EXPECT_EQ(random.requests[0].high, 2 * std::numbers::pi);
    EXPECT_EQ(random.requests[1].kind, 'c');
    EXPECT_EQ(random.requests[1].low, 1.0);
    EXPECT_EQ(random.requests[1].high, 4.0);
    EXPECT_EQ(random.requests[2].kind, 'i');
    EXPECT_EQ(random.requests[2].low, 2);
    EXPECT_EQ(random.requests[2].high, 4);
    for (std::size_t i = 3; i < random.requests.size(); ++i) {
        EXPECT_EQ(random.requests[i].low, 15'000);
        EXPECT_EQ(random.requests[i].high, 60'000);
    }
    EXPECT_EQ(random.requests.size(), 3u + 5u);  // one pause after each of the five points
}

TEST_F(ActivitySimulation, TheLineRoundsDistanceAndDegrees) {
    script(2.5, 2.66, 3);
    jiggleMouse(input, random, sleeper, logs.log);
    // 2.5 radians are about 143.24 degrees, shown as 143, and 2.66 is rounded up to 2.7.
    EXPECT_THAT(logs.take(),
                ElementsAre(info("Mouse jiggle: 2.7px at 143\u00b0 in 3 steps, then back")));
    ASSERT_EQ(input.moves.size(), 4u);
    EXPECT_EQ(input.moves.back(), (Point{100, 800}));
}

TEST_F(ActivitySimulation, AnUnknownScreenIs900PointsHigh) {
    input.location = {10, 100};
    input.screenHeight = std::nullopt;
    script(0.0, 1.0, 2);
    jiggleMouse(input, random, sleeper, logs.log);
    // With the fallback height, y = 900 - 100 = 800.
    EXPECT_EQ(input.moves.back(), (Point{10, 800}));
}

struct FallbackCase {
    const char* name;
    InputStatus open;
    // Counts from zero: 1 lets the first move through and fails the second.
    std::optional<int> failMoveAt;
    bool keys;
    std::size_t movesPosted;
    std::vector<std::string> lines;
    bool counted;
};

TEST_F(ActivitySimulation, TheKeyPressStandsInWhenThePointerCannotMove) {
    const FallbackCase cases[] = {
        {"pointer works",
         InputStatus::success(),
         std::nullopt,
         true,
         3,
         {info("Mouse jiggle: 4.0px at 0\u00b0 in 2 steps, then back"),
          info("Simulated mouse movement")},
         true},
        {"second move fails",
         InputStatus::success(),
         1,
         true,
         1,
         {error("Failed to create pointer event"), info("Simulated keystroke (F15)")},
         true},
        {"no pointer source",
         InputStatus::failed("No pointer source"),
         std::nullopt,
         true,
         0,
         {error("No pointer source"), info("Simulated keystroke (F15)")},
         true},
        {"nothing works",
         InputStatus::failed("No pointer source"),
         std::nullopt,
         false,
         0,
         {error("No pointer source"), error("All simulation methods failed")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous row's engine before the input fake is overwritten; start() then sets
        // up the engine for this row.
        engine.reset();
        input = FakeInputPoster{};
        input.openStatus = c.open;
        input.failMoveAt = c.failMoveAt;
        input.keysAvailable = c.keys;
        idle.setIdle(200);
        start();
        // Discards the lines logged during startup, so that the comparison below sees only those
        // of the nudge.
        takeLines();
        // Compared as a difference, so nudges counted for earlier rows do not matter.
        const auto nudgesBefore = stats.lifetime().nudges;
        // Taken before the loop advances: the engine must report the moment of the jiggle, not one
        // a second later.
        const auto jiggleAt = loop.now();

        script(0.0, 4.0, 2);
        simulation.runAll();
        loop.advance(1);

        EXPECT_EQ(input.moves.size(), c.movesPosted);
        EXPECT_EQ(takeEngineLines(), c.lines);
        EXPECT_EQ(stats.lifetime().nudges - nudgesBefore, c.counted ? 1 : 0);
        EXPECT_EQ(engine->lastSimulationDate(),
                  c.counted ? std::optional<Date>(jiggleAt) : std::nullopt);
        // A full jiggle here posts 3 moves, two out and one back. A counted nudge with fewer must
        // have come from the key press.
        if (c.counted && c.movesPosted < 3) {
            EXPECT_THAT(input.keys, ElementsAre(KeyDirection::down, KeyDirection::up));
            // The pause belonging to the key press is 10'000, which tells it apart from the
            // scripted 20'000 between moves.
            EXPECT_EQ(sleeper.sleeps.back(), 10'000);
        } else {
            EXPECT_TRUE(input.keys.empty());
        }
    }
}

TEST_F(ActivitySimulation, ALockDuringTheDelaySuppressesTheNudge) {
    defaults.values["pauseWhenLocked"] = true;
    idle.setIdle(200);
    start();
    // Arrives after start() but before the simulation queue runs, so work already waiting there
    // must not post input once the screen is locked.
    session.deliver(SessionEvent::screenLocked);
    simulation.runAll();
    EXPECT_TRUE(input.moves.empty());
    EXPECT_TRUE(input.keys.empty());
}

}  // namespace
}  // namespace lumeto::testing
