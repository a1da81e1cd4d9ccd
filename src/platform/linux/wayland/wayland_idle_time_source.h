// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/idle_time_source.h"
#include "platform/linux/wayland/idle_clock.h"

class QSocketNotifier;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace lumeto::linux_platform {

class WaylandConnection;

// Idle time from the Wayland compositor itself, for compositors without a D-Bus idle service
// (KWin, sway and the other wlroots ones). It asks to be told when the seat has had no input for
// `notificationTimeoutMs`, through ext-idle-notify-v1 where offered, else KDE's older
// org_kde_kwin_idle (the only one sway 1.7 has), and turns the idled/resumed events into seconds
// since the last input (see IdleClock): idle time below the timeout reads 0.
//
// The events are dispatched as they arrive, by a socket notifier on the main thread's event
// loop, so an "idled" is dated when it came and not when we next read; each reading dispatches
// what is waiting as well. Readings are on the main thread.
//
// When the compositor goes away, the next reading fails; the readings after it connect again,
// and a restarted compositor serves them (from a fresh notification: 0 until it first idles).
//
// The compositor does not send "idled" while an idle inhibitor is active (a client showing a
// video, say): then this reads 0, as it would for anyone asking the compositor.
class WaylandIdleTimeSource final : public IdleTimeSource {
  public:
    // Seconds on a steady clock; injectable so tests can date the events themselves.
    using Clock = std::function<double()>;

    // One second: short against the engine's thresholds (tens of seconds) so the reading is
    // exact where it matters, and long enough that the compositor writes to us once per pause
    // in the user's input, not once per key.
    static constexpr int notificationTimeoutMs = 1'000;

    static constexpr const char* extProtocol = "ext-idle-notify-v1";
    static constexpr const char* kdeProtocol = "org_kde_kwin_idle";

    // `socketName`: a name in $XDG_RUNTIME_DIR or an absolute path; empty means $WAYLAND_DISPLAY.
    explicit WaylandIdleTimeSource(std::string socketName = {}, Clock clock = {});
    ~WaylandIdleTimeSource() override;
    WaylandIdleTimeSource(const WaylandIdleTimeSource&) = delete;
    WaylandIdleTimeSource& operator=(const WaylandIdleTimeSource&) = delete;

    // Connected, and the compositor offers one of the two protocols and a seat.
    bool isAvailable() override;
    // The protocol in use, for the log ("ext-idle-notify-v1" or "org_kde_kwin_idle"); empty
    // while not connected.
    std::string protocolName() const;

    IdleReading readIdleTime() override;

    // Reads and dispatches whatever events have arrived (what the socket notifier does).
    void dispatchEvents();

  private:
    enum class Link { Down, Up, Lost };

    // Connects and asks for the notification; the failure text, or empty.
    std::string connect();
    void disconnect();
    void watchSocket();
    void onIdled();
    void onResumed();

    static void extIdled(void* data, ext_idle_notification_v1* notification);
    static void extResumed(void* data, ext_idle_notification_v1* notification);
    static void kdeIdle(void* data, org_kde_kwin_idle_timeout* timeout);
    static void kdeResumed(void* data, org_kde_kwin_idle_timeout* timeout);

    std::string socketName_;
    Clock clock_;
    IdleClock idle_;
    Link link_ = Link::Down;
    bool everConnected_ = false;
    std::unique_ptr<WaylandConnection> connection_;
    QSocketNotifier* notifier_ = nullptr;
    ext_idle_notifier_v1* extNotifier_ = nullptr;
    ext_idle_notification_v1* extNotification_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
};

}  // namespace lumeto::linux_platform
