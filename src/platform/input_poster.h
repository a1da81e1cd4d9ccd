// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace lumeto {

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

// Whether an input step worked; on failure, the text of the ERROR line to log.
struct InputStatus {
    bool ok = true;
    std::string failure;

    static InputStatus success() { return {}; }
    static InputStatus failed(std::string why) { return InputStatus{false, std::move(why)}; }
};

enum class KeyDirection { down, up };

// System-wide synthetic input that resets the idle counter. Called on the simulation worker.
class InputPoster {
  public:
    virtual ~InputPoster() = default;
    // Whether this backend works in this session. The composition root asks once, right after
    // making it, and keeps the first candidate that says yes (app/linux_backends.cpp); may
    // probe the service, so it is not const.
    virtual bool isAvailable() = 0;

    // The pointer in global coordinates with the origin at the bottom left of the main
    // screen, y upwards. A backend that cannot know it answers a fixed point of its own and
    // posts the path relative to it.
    virtual Point pointerLocation() = 0;
    // The main screen's height in points, when known.
    virtual std::optional<double> mainScreenHeight() = 0;

    // Prepare to post pointer events.
    virtual InputStatus openPointerSource() = 0;
    // Move the pointer to `point`, top-left origin, y downwards.
    virtual InputStatus postPointerMoved(Point point) = 0;

    // Whether the F15 key-down and key-up events can be made.
    virtual bool canPostF15() = 0;
    virtual void postF15(KeyDirection direction) = 0;
};

}  // namespace lumeto
