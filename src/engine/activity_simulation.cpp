// SPDX-License-Identifier: MIT
#include "engine/activity_simulation.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace lumeto {

// Simulates user input, either as a short pointer move out and back or as one press of F15.
// jiggleMouse draws an angle, a distance and a step count, then posts the points from jigglePath
// with a random pause after each. Both ways report failure as false, so a caller can fall back
// from one to the other.
std::vector<Point> jigglePath(Point start, double distance, double angle, int steps) {
    const Point target{start.x + distance * std::cos(angle), start.y + distance * std::sin(angle)};
    std::vector<Point> path;
    path.reserve(static_cast<std::size_t>(steps) + 1);
    for (int i = 1; i <= steps; ++i) {
        // From (100, 100) with distance 4, angle 0 and 2 steps, the points are (102, 100), (104,
        // 100) and then (100, 100).
        const double fraction = static_cast<double>(i) / steps;
        path.push_back(Point{start.x + (target.x - start.x) * fraction,
                             start.y + (target.y - start.y) * fraction});
    }
    path.push_back(start);
    return path;
}

bool jiggleMouse(InputPoster& input, RandomSource& random, Sleeper& sleeper, Log& log) {
    const Point location = input.pointerLocation();
    // The height is needed to flip y: at 900, a pointer 700 above the bottom is 200 below the top.
    const double screenHeight =
        input.mainScreenHeight().value_or(JiggleConstants::unknownScreenHeight);

    const InputStatus opened = input.openPointerSource();
    if (!opened.ok) {
        log.error(opened.failure);
        return false;
    }

    // The range is half-open because 0 and a full turn are the same direction.
    const double angle = random.uniformHalfOpen(0.0, 2.0 * std::numbers::pi);
    const double distance =
        random.uniformClosed(JiggleConstants::minDistance, JiggleConstants::maxDistance);
    const auto steps =
        static_cast<int>(random.uniformInt(JiggleConstants::minSteps, JiggleConstants::maxSteps));

    // Global coordinates have y upwards from the bottom; events want y downwards from the top.
    const Point start{location.x, screenHeight - location.y};
    for (const Point& point : jigglePath(start, distance, angle, steps)) {
        // A failed post ends the walk at once and fails the whole jiggle, even if earlier points
        // were posted.
        const InputStatus posted = input.postPointerMoved(point);
        if (!posted.ok) {
            log.error(posted.failure);
            return false;
        }
        // The pause follows the last point too, so 3 to 5 points take about 45 to 300 ms.
        sleeper.sleepMicroseconds(random.uniformInt(JiggleConstants::minPauseMicroseconds,
                                                    JiggleConstants::maxPauseMicroseconds));
    }

    char line[128];
    std::snprintf(line, sizeof line, "Mouse jiggle: %.1fpx at %.0f\u00b0 in %d steps, then back",
                  distance, angle * 180.0 / std::numbers::pi, steps);
    log.info(line);
    return true;
}

bool pressF15(InputPoster& input, Sleeper& sleeper) {
    // Asked before the key goes down, so a refusal leaves no press half made.
    if (!input.canPostF15()) {
        return false;
    }
    input.postF15(KeyDirection::down);
    sleeper.sleepMicroseconds(JiggleConstants::keyHoldMicroseconds);
    input.postF15(KeyDirection::up);
    return true;
}

}  // namespace lumeto
