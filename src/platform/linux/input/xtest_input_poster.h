// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/input_poster.h"
#include "platform/linux/x11/x11_display.h"

namespace lumeto::linux_platform {

// The keycode to press for F15: the one the keymap gives the F15 keysym, else 193 (the
// kernel's KEY_F15 plus 8, as evdev keymaps number keys, which often leave it without an F15
// keysym) when the server's keycode range holds it. Empty when neither can be used.
std::optional<unsigned> chooseF15Keycode(std::optional<unsigned> mappedKeycode, int minKeycode,
                                         int maxKeycode);

// Synthetic pointer motion and F15 presses through the X server's XTEST extension. The
// events go through the server's input path, so they reset its idle counters like real
// input. Safe to call from any thread.
class XTestInputPoster final : public InputPoster {
  public:
    // Connects to `displayName`, or to $DISPLAY when it is empty.
    explicit XTestInputPoster(const std::string& displayName = {});

    // The display answers and has the extension.
    bool isAvailable() override;

    // Where the pointer is on its screen, y counted up from the bottom of the default
    // screen; (0, 0) when there is no display to ask.
    Point pointerLocation() override;
    // The default screen's root window height, asked of the server each time.
    std::optional<double> mainScreenHeight() override;

    InputStatus openPointerSource() override;
    // Moves the pointer to the point rounded to whole pixels, on the screen it is on.
    InputStatus postPointerMoved(Point point) override;

    bool canPostF15() override;
    void postF15(KeyDirection direction) override;

  private:
    std::optional<double> rootHeight();
    std::optional<unsigned> currentF15Keycode();

    std::mutex mutex_;
    X11Display display_;
    bool hasXTest_ = false;
    // The keycode of the last key-down, so that its key-up releases the same key.
    std::optional<unsigned> pressedKeycode_;
};

}  // namespace lumeto::linux_platform
