// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "platform/input_poster.h"

namespace lumeto::linux_platform {

// One relative pointer move in whole device units, as a uinput device reports it.
struct IntegerMove {
    int dx = 0;
    int dy = 0;
    bool operator==(const IntegerMove&) const = default;
};

// Turns a path of fractional relative moves into whole-unit moves for a relative pointer
// device. The whole-unit position follows the rounded fractional one, with two rules a tiny
// jiggle needs:
// - no move is lost: a move that would round to nothing still goes one unit along its larger
//   component, and a component only ever goes the way its fractional move does (the position
//   may run ahead of the rounded path but never turns back before the path does);
// - a move that heads back and ends where the path began (its position rounds to 0, 0) is
//   whatever brings the sum of all moves since begin() back to exactly 0, 0.
// A fractional move of exactly 0, 0 gives no move.
// Not thread-safe; one path at a time.
class UinputMoves {
  public:
    // The largest fractional position away from the start that a path may reach.
    static constexpr double maxOffset = 100000.0;

    // A new path begins here.
    void begin();
    // Whether `move` is a finite move that keeps the path within maxOffset of its start.
    bool accepts(Point move) const;
    // The whole-unit move for the next fractional move (one that accepts() takes); nothing
    // when neither moves at all.
    std::optional<IntegerMove> next(Point move);

  private:
    Point target_{};          // the fractional position since begin()
    IntegerMove position_{};  // the sum of the whole-unit moves since begin()
};

}  // namespace lumeto::linux_platform
