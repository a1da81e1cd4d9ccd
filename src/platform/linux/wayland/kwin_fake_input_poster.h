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

// Pointer motion and F15 through KWin's fake input protocol (org_kde_kwin_fake_input). KWin
// feeds them into its input path like a real device, so they reset its idle clock. KWin
// announces the global only to clients whose installed desktop file lists the interface in
// X-KDE-Wayland-Interfaces and names the client's executable in Exec; to others the poster
// is unavailable. The client introduces itself once per connection (authenticate) before
// its first event. Key events need version 4 of the interface.
//
// Owns its own connection, made at construction. Calls may come from any thread, one at a
// time; a connection that broke (the compositor restarted) is made anew once per call before
// the call fails.
class KWinFakeInputPoster final : public InputPoster {
  public:
    // The kernel's KEY_F15: KWin takes kernel key codes.
    static constexpr std::uint32_t f15Key = 185;
    // The first version of the interface with keyboard_key.
    static constexpr std::uint32_t keyboardVersion = 4;

    // Connects to `socketName` (a name in $XDG_RUNTIME_DIR or a path), or to $WAYLAND_DISPLAY.
    explicit KWinFakeInputPoster(const std::string& socketName = {});
    ~KWinFakeInputPoster() override;
    KWinFakeInputPoster(const KWinFakeInputPoster&) = delete;
    KWinFakeInputPoster& operator=(const KWinFakeInputPoster&) = delete;

    // Connected, and KWin shows this client the fake input global.
    bool isAvailable() override;
    // The version of the fake input global bound; 0 without one.
    std::uint32_t boundVersion();

    Point pointerLocation() override { return RelativeMotion::anchor; }
    std::optional<double> mainScreenHeight() override { return RelativeMotion::screenHeight; }

    // Introduces the client (once per connection) and starts a new relative path.
    InputStatus openPointerSource() override;
    InputStatus postPointerMoved(Point point) override;

    // The bound interface has keyboard_key.
    bool canPostF15() override;
    void postF15(KeyDirection direction) override;

  private:
    struct Session;

    std::unique_ptr<Session> connect();

    std::mutex mutex_;
    const std::string socketName_;
    std::unique_ptr<Session> session_;
    // Why the last connect() made no session.
    std::string connectFailure_;
    RelativeMotion motion_;
    FixedMotion fixed_;
};

}  // namespace lumeto::linux_platform
