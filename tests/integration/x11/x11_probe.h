// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/linux/x11/x11_display.h"
#include "support/wait_until.h"

namespace lumeto::testing {

struct PixelPosition {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPosition&) const = default;
};

// The test's own view of an X server, over a connection of its own. Keeps Xlib's headers
// out of the test files.
class X11Probe {
  public:
    explicit X11Probe(const std::string& display);

    // The pointer in root coordinates, top-left origin.
    PixelPosition pointer();
    // Whether the server currently holds the key down.
    bool isKeyDown(unsigned keycode);
    // Rewrites the keymap so that F15 sits on `keycode` alone, or on no key when empty.
    void mapF15To(std::optional<unsigned> keycode);

    // Requests on `display` that the server answers with an error, or handles without one.
    static void sendFailingRequest(linux_platform::X11Display& display);
    static void sendHarmlessRequest(linux_platform::X11Display& display);

  private:
    linux_platform::X11Display display_;
};

// A display name no X server here listens on.
std::string closedDisplayName();

}  // namespace lumeto::testing
