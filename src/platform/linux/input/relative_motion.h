// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "platform/input_poster.h"

namespace lumeto::linux_platform {

// Input paths that learn no global pointer position (Wayland compositors, uinput) post the
// jiggle as moves relative to where it starts. They answer a fixed pointer location and screen
// height of their own; the path the logic builds from those starts at `start()`, and each
// posted point becomes the move from the point before it.
class RelativeMotion {
  public:
    // What the backend answers for the pointer (bottom-left origin) and the screen height.
    static constexpr Point anchor{0.0, 0.0};
    static constexpr double screenHeight = 1000.0;
    // The same point with the top-left origin the posted path uses.
    static constexpr Point start() { return Point{anchor.x, screenHeight - anchor.y}; }

    // A new path begins where the pointer is now.
    void begin() { last_ = start(); }
    // The move from the last posted point to `point`; remembers `point`.
    Point moveTo(Point point) {
        const Point move{point.x - last_.x, point.y - last_.y};
        last_ = point;
        return move;
    }

  private:
    Point last_ = start();
};

}  // namespace lumeto::linux_platform
