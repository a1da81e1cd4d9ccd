// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/input_poster.h"
#include "platform/linux/input/relative_motion.h"
#include "platform/linux/wayland/fixed_motion.h"

namespace lumeto::linux_platform {

// Pointer motion and F15 through the virtual pointer and virtual keyboard that wlroots
// compositors (sway and others) offer their clients. The compositor handles them as input of
// real devices, so they reset its idle clock. The jiggle is posted as relative motion; the
// keyboard gets the default XKB keymap and presses the kernel's KEY_F15.
//
// Owns its own connection, made at construction. Calls may come from any thread, one at a
// time; a connection that broke (the compositor restarted) is made anew once per call before
// the call fails.
class WlrVirtualInputPoster final : public InputPoster {
  public:
    // The kernel's KEY_F15, which the virtual keyboard sends.
    static constexpr std::uint32_t f15Key = 185;

    // Connects to `socketName` (a name in $XDG_RUNTIME_DIR or a path), or to $WAYLAND_DISPLAY.
    explicit WlrVirtualInputPoster(const std::string& socketName = {});
    ~WlrVirtualInputPoster() override;
    WlrVirtualInputPoster(const WlrVirtualInputPoster&) = delete;
    WlrVirtualInputPoster& operator=(const WlrVirtualInputPoster&) = delete;

    // Connected to a compositor with a seat and the virtual pointer manager.
    bool isAvailable() override;

    Point pointerLocation() override { return RelativeMotion::anchor; }
    std::optional<double> mainScreenHeight() override { return RelativeMotion::screenHeight; }

    // Makes the virtual pointer (once per connection) and starts a new relative path.
    InputStatus openPointerSource() override;
    InputStatus postPointerMoved(Point point) override;

    // The compositor offers the virtual keyboard and has not refused it.
    bool canPostF15() override;
    void postF15(KeyDirection direction) override;

  private:
    struct Session;

    std::unique_ptr<Session> connect();
    // The default keymap, compiled at the first key press; empty when it cannot be.
    const std::optional<std::string>& keymapText();

    std::mutex mutex_;
    const std::string socketName_;
    std::unique_ptr<Session> session_;
    // Why the last connect() made no session.
    std::string connectFailure_;
    // The compositor ended a connection when asked for a keyboard: F15 is not tried again.
    bool keyboardRefused_ = false;
    bool keymapTried_ = false;
    std::optional<std::string> keymapText_;
    RelativeMotion motion_;
    FixedMotion fixed_;
};

}  // namespace lumeto::linux_platform
