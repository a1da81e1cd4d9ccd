// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <mutex>
#include <optional>

#include "platform/input_poster.h"
#include "platform/linux/dbus/owned_bus_connection.h"
#include "platform/linux/input/relative_motion.h"

namespace lumeto::linux_platform {

// Pointer motion and F15 through GNOME's compositor: an org.gnome.Mutter.RemoteDesktop
// session, which feeds the compositor's own input path and so resets its idle clock (on
// Wayland, X11 input into Xwayland does not).
//
// A session belongs to the D-Bus connection that created it, so the poster keeps a connection
// of its own for its whole life. The session is created and started at the first jiggle and
// kept; when the compositor has restarted (its bus name has a new owner, or the session is
// gone), it is created once more and the step retried. The session is stopped when the poster
// goes. Blocking calls, each bounded by `callTimeoutMs`; meant for the simulation worker.
class MutterRemoteDesktopInputPoster final : public InputPoster {
  public:
    static constexpr const char* service = "org.gnome.Mutter.RemoteDesktop";
    static constexpr const char* path = "/org/gnome/Mutter/RemoteDesktop";
    static constexpr const char* interface = "org.gnome.Mutter.RemoteDesktop";
    static constexpr const char* sessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
    // The kernel's KEY_F15: the session takes evdev key codes.
    static constexpr unsigned f15Keycode = 185;
    static constexpr int callTimeoutMs = 3000;

    // Opens its own connection to the session bus at `sessionBusAddress` (the session bus
    // of this process when empty).
    explicit MutterRemoteDesktopInputPoster(const QString& sessionBusAddress = {});
    ~MutterRemoteDesktopInputPoster() override;
    MutterRemoteDesktopInputPoster(const MutterRemoteDesktopInputPoster&) = delete;
    MutterRemoteDesktopInputPoster& operator=(const MutterRemoteDesktopInputPoster&) = delete;

    // The service has an owner and offers the remote desktop interface. Creates no session.
    bool isAvailable() override;
    // The compositor refused the last attempt to create or start a session (no access, not
    // supported); the input selector then moves on to the desktop portal. Cleared by a
    // session that starts.
    bool refusesSessions() const { return refused_.load(); }
    // The object path of the running session; empty when there is none.
    QString sessionPath() const;

    // No global pointer position exists for this client: the path is posted relative.
    Point pointerLocation() override { return RelativeMotion::anchor; }
    std::optional<double> mainScreenHeight() override { return RelativeMotion::screenHeight; }

    InputStatus openPointerSource() override;
    InputStatus postPointerMoved(Point point) override;

    // A session runs or can be started.
    bool canPostF15() override;
    void postF15(KeyDirection direction) override;

  private:
    struct Session {
        QString owner;  // the compositor's unique bus name when the session was made
        QString path;
    };

    // The following expect mutex_ held.
    InputStatus ensureSession();
    InputStatus createSession();
    void stopSession();
    QDBusMessage callSession(const QString& method, const QVariantList& args);
    // Calls `method` on the session; when the session turns out gone, makes a new one and
    // calls once more. `what` names the step in a failure.
    InputStatus notify(const QString& method, const QVariantList& args, const char* what);

    mutable std::mutex mutex_;
    OwnedBusConnection bus_;
    std::optional<Session> session_;
    RelativeMotion motion_;
    std::atomic<bool> refused_{false};
};

}  // namespace lumeto::linux_platform
