// SPDX-License-Identifier: MIT
#include "platform/linux/input/uinput_moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/activity_simulation.h"
#include "platform/linux/input/relative_motion.h"

namespace lumeto::testing {
namespace {

using linux_platform::IntegerMove;
using linux_platform::RelativeMotion;
using linux_platform::UinputMoves;

int sign(double value) {
    return value > 0.0 ? 1 : (value < 0.0 ? -1 : 0);
}

// Posts the jiggle the engine builds from the uinput poster's fixed start, the way the poster
// does: each point becomes a fractional move, then a whole-unit one.
std::vector<std::optional<IntegerMove>> postJiggle(double distance, double degrees, int steps) {
    RelativeMotion motion;
    UinputMoves moves;
    motion.begin();
    moves.begin();
    std::vector<std::optional<IntegerMove>> posted;
    const double angle = degrees * std::numbers::pi / 180.0;
    for (const Point& point : jigglePath(RelativeMotion::start(), distance, angle, steps)) {
        const Point move = motion.moveTo(point);
        EXPECT_TRUE(moves.accepts(move));
        posted.push_back(moves.next(move));
    }
    return posted;
}

struct JiggleCase {
    double distance;
    double degrees;
    int steps;
};

std::string describe(const JiggleCase& c) {
    return std::to_string(c.distance) + "px at " + std::to_string(c.degrees) + " deg in " +
           std::to_string(c.steps) + " steps";
}

// Every jiggle the engine can make (1 to 4 px, 2 to 4 steps, any angle) comes out as whole
// moves that all move, go out the way the path goes, and add up to nothing.
TEST(UinputMovesTest, EveryJiggleMovesOnEachStepAndReturnsExactly) {
    std::vector<JiggleCase> cases;
    for (const double distance : {1.0, 1.4, 2.5, 4.0}) {
        for (const double degrees : {0.0, 30.0, 45.0, 90.0, 135.0, 180.0, 200.0, 270.0, 315.0}) {
            for (const int steps : {2, 3, 4}) {
                cases.push_back({distance, degrees, steps});
            }
        }
    }
    for (const JiggleCase& c : cases) {
        SCOPED_TRACE(describe(c));
        const auto posted = postJiggle(c.distance, c.degrees, c.steps);
        ASSERT_EQ(posted.size(), static_cast<std::size_t>(c.steps) + 1);

        const double radians = c.degrees * std::numbers::pi / 180.0;
        // Components below rounding noise count as no direction.
        const int wayX = std::abs(std::cos(radians)) < 1e-9 ? 0 : sign(std::cos(radians));
        const int wayY = std::abs(std::sin(radians)) < 1e-9 ? 0 : sign(std::sin(radians));
        int sumX = 0;
        int sumY = 0;
        for (std::size_t i = 0; i < posted.size(); ++i) {
            SCOPED_TRACE("move " + std::to_string(i));
            ASSERT_TRUE(posted[i].has_value());
            const IntegerMove move = *posted[i];
            EXPECT_NE(move, IntegerMove{});
            if (i + 1 < posted.size()) {
                // Out: never against the path, never across an axis it does not move on.
                EXPECT_TRUE(move.dx == 0 || sign(move.dx) == wayX) << move.dx;
                EXPECT_TRUE(move.dy == 0 || sign(move.dy) == wayY) << move.dy;
            }
            sumX += move.dx;
            sumY += move.dy;
        }
        EXPECT_EQ(sumX, 0);
        EXPECT_EQ(sumY, 0);
    }
}

// Exact sequences where rounding alone would lose moves or turn back early.
TEST(UinputMovesTest, SmallStepsStillMoveOneUnitAlongTheLargerComponent) {
    struct Case {
        JiggleCase jiggle;
        std::vector<IntegerMove> expected;
    };
    const std::vector<Case> cases = {
        // Quarter units: rounding gives 0, 1, 1, 1; each step still moves one.
        {{1.0, 0.0, 4}, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {-4, 0}}},
        // Thirds: the first rounds to nothing.
        {{1.0, 0.0, 3}, {{1, 0}, {1, 0}, {1, 0}, {-3, 0}}},
        // Whole units go as they are.
        {{4.0, 0.0, 4}, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {-4, 0}}},
        // y grows downwards in the posted path: 90 degrees moves to larger y.
        {{2.0, 90.0, 2}, {{0, 1}, {0, 1}, {0, -2}}},
        {{1.0, 180.0, 2}, {{-1, 0}, {-1, 0}, {2, 0}}},
        // Rounding follows the path where it can: 4 px in 3 steps is 1, 2 (from 1.33 to
        // 2.67 rounds 1 to 3), 1.
        {{4.0, 0.0, 3}, {{1, 0}, {2, 0}, {1, 0}, {-4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.jiggle));
        const auto posted = postJiggle(c.jiggle.distance, c.jiggle.degrees, c.jiggle.steps);
        ASSERT_EQ(posted.size(), c.expected.size());
        for (std::size_t i = 0; i < posted.size(); ++i) {
            ASSERT_TRUE(posted[i].has_value()) << "move " << i;
            EXPECT_EQ(posted[i]->dx, c.expected[i].dx) << "move " << i;
            EXPECT_EQ(posted[i]->dy, c.expected[i].dy) << "move " << i;
        }
    }
}

TEST(UinputMovesTest, ADiagonalBelowOneUnitMovesAndComesBack) {
    UinputMoves moves;
    moves.begin();
    const Point out{0.3, -0.3};
    const auto first = moves.next(out);
    const auto second = moves.next(out);
    const auto back = moves.next(Point{-0.6, 0.6});
    ASSERT_TRUE(first && second && back);
    EXPECT_NE(*first, IntegerMove{});
    EXPECT_NE(*second, IntegerMove{});
    EXPECT_EQ(first->dx + second->dx + back->dx, 0);
    EXPECT_EQ(first->dy + second->dy + back->dy, 0);
    EXPECT_NE(*back, IntegerMove{});
}

TEST(UinputMovesTest, ANoMoveGivesNothingToPost) {
    UinputMoves moves;
    moves.begin();
    EXPECT_EQ(moves.next(Point{0.0, 0.0}), std::nullopt);
    // Also in the middle of a path, where the position runs ahead of the rounded path.
    ASSERT_TRUE(moves.next(Point{0.25, 0.0}));
    EXPECT_EQ(moves.next(Point{0.0, 0.0}), std::nullopt);
    EXPECT_EQ(moves.next(Point{-0.25, 0.0}), (IntegerMove{-1, 0}));
}

TEST(UinputMovesTest, BeginForgetsAnAbandonedPath) {
    UinputMoves moves;
    moves.begin();
    ASSERT_EQ(moves.next(Point{3.0, 0.0}), (IntegerMove{3, 0}));
    // The path broke off here; the next one starts over.
    moves.begin();
    ASSERT_EQ(moves.next(Point{0.0, 2.0}), (IntegerMove{0, 2}));
    EXPECT_EQ(moves.next(Point{0.0, -2.0}), (IntegerMove{0, -2}));
}

TEST(UinputMovesTest, RefusesMovesThatAreNotNumbersOrLeaveTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    UinputMoves moves;
    moves.begin();
    EXPECT_TRUE(moves.accepts(Point{UinputMoves::maxOffset, -UinputMoves::maxOffset}));
    for (const Point& bad : {Point{nan, 0.0}, Point{0.0, nan}, Point{infinity, 0.0},
                             Point{0.0, -infinity}, Point{UinputMoves::maxOffset + 1.0, 0.0}}) {
        EXPECT_FALSE(moves.accepts(bad)) << bad.x << ", " << bad.y;
    }
    // The range counts from the start of the path, not from the last move.
    ASSERT_TRUE(moves.next(Point{UinputMoves::maxOffset, 0.0}));
    EXPECT_FALSE(moves.accepts(Point{1.0, 0.0}));
    EXPECT_TRUE(moves.accepts(Point{-1.0, 0.0}));
}

}  // namespace
}  // namespace lumeto::testing
