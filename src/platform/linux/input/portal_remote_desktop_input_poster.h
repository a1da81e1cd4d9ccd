// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QThread>
#include <memory>
#include <optional>
#include <string>

#include "platform/input_poster.h"
#include "platform/linux/dbus/owned_bus_connection.h"
#include "platform/linux/input/portal_session_state.h"
#include "platform/linux/input/relative_motion.h"
#include "platform/linux/input/restore_token_store.h"

namespace lumeto::linux_platform {

class PortalSessionStarter;

// Pointer motion and F15 through the desktop portal's remote desktop session, for Wayland
// desktops whose compositor does not take input from us directly. Starting the session shows
// the user a consent dialog; it is never started silently, except from a restore token the
// user's earlier consent left (see RestoreTokenStore).
//
// Threads: the portal's replies and signals are handled on a thread of the poster's own, so
// a session can be requested from any thread (the main thread, for the permission prompt)
// without blocking it. The simulation worker posts with blocking calls on the same connection
// (the session belongs to it) and, to restore a session from a token, waits for the start a
// bounded time.
class PortalRemoteDesktopInputPoster final : public InputPoster {
  public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    static constexpr const char* interface = "org.freedesktop.portal.RemoteDesktop";
    // The kernel's KEY_F15: the portal takes evdev key codes.
    static constexpr int f15Keycode = 185;
    static constexpr int callTimeoutMs = 3000;
    // How long a jiggle waits for a session that is being restored or asked for.
    static constexpr int defaultStartWaitMs = 10'000;

    enum class State { idle, starting, started };

    // Opens its own connection to the session bus at `sessionBusAddress` (this process's
    // session bus when empty) and reads the kept restore token from `tokens`.
    PortalRemoteDesktopInputPoster(const QString& sessionBusAddress, RestoreTokenStore& tokens,
                                   int startWaitMs = defaultStartWaitMs);
    ~PortalRemoteDesktopInputPoster() override;
    PortalRemoteDesktopInputPoster(const PortalRemoteDesktopInputPoster&) = delete;
    PortalRemoteDesktopInputPoster& operator=(const PortalRemoteDesktopInputPoster&) = delete;

    // The portal runs and offers remote keyboard and pointer. Starts nothing.
    bool isAvailable() override;

    // Starts a session unless one is starting or started; returns at once. Unless a restore
    // token stands for the user's earlier consent, the portal asks the user. Any thread.
    void requestSession();
    State state();
    // Whether a restore token is kept.
    bool hasRestoreToken();
    // Why the last start failed (or the session ended); empty after a start that worked.
    std::string lastFailure();

    Point pointerLocation() override { return RelativeMotion::anchor; }
    std::optional<double> mainScreenHeight() override { return RelativeMotion::screenHeight; }

    // Ready when the session runs. With a restore token, starts the session and waits for it;
    // without one, fails rather than show the consent dialog unasked.
    InputStatus openPointerSource() override;
    InputStatus postPointerMoved(Point point) override;

    bool canPostF15() override;
    void postF15(KeyDirection direction) override;

  private:
    // Whether the session runs after restoring it from the token, when that is allowed.
    bool ensureStarted();
    // Calls `method` on the running session; `what` names it in a failure.
    InputStatus notify(const QString& method, const QVariantList& arguments, const char* what);

    OwnedBusConnection bus_;
    RestoreTokenStore& tokens_;
    int startWaitMs_;
    PortalSessionState state_;
    QThread thread_;
    PortalSessionStarter* starter_ = nullptr;  // lives on thread_
    RelativeMotion motion_;
};

}  // namespace lumeto::linux_platform
