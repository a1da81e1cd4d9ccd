// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>

#include "platform/idle_time_source.h"

namespace lumeto::linux_platform {

// Idle time from GNOME's compositor (X11 or Wayland): org.gnome.Mutter.IdleMonitor GetIdletime
// on the session bus, in milliseconds. Each reading is one call, bounded by a short timeout.
class MutterIdleTimeSource final : public IdleTimeSource {
  public:
    static constexpr const char* service = "org.gnome.Mutter.IdleMonitor";
    static constexpr const char* path = "/org/gnome/Mutter/IdleMonitor/Core";
    static constexpr const char* interface = "org.gnome.Mutter.IdleMonitor";

    explicit MutterIdleTimeSource(QDBusConnection sessionBus);

    // The service has an owner and answers GetIdletime with a count.
    bool isAvailable() override;
    IdleReading readIdleTime() override;

  private:
    QDBusMessage callGetIdletime();

    QDBusConnection bus_;
};

}  // namespace lumeto::linux_platform
