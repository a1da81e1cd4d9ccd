// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "base/log.h"
#include "base/random_source.h"
#include "base/serial_queue.h"
#include "platform/input_poster.h"

namespace lumeto {

// The pointer nudge: 1 to 4 points out in 2 to 4 steps, then straight back to the start.
struct JiggleConstants {
    static constexpr double minDistance = 1.0;
    static constexpr double maxDistance = 4.0;
    static constexpr long long minSteps = 2;
    static constexpr long long maxSteps = 4;
    static constexpr long long minPauseMicroseconds = 15'000;
    static constexpr long long maxPauseMicroseconds = 60'000;
    static constexpr double unknownScreenHeight = 900.0;
    static constexpr long long keyHoldMicroseconds = 10'000;
};

// The points a jiggle visits, in event coordinates (top-left origin): `steps` points from
// `start` towards the target, the last being the target, then `start` again.
std::vector<Point> jigglePath(Point start, double distance, double angle, int steps);

// Moves the pointer out and back. True when every pointer event was posted.
// Runs on the simulation worker; sleeps between events through `sleeper`.
bool jiggleMouse(InputPoster& input, RandomSource& random, Sleeper& sleeper, Log& log);

// One press of F15. False (with nothing posted) when the key events cannot be made.
bool pressF15(InputPoster& input, Sleeper& sleeper);

}  // namespace lumeto
