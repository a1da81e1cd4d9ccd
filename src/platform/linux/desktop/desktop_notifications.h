// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <string>

#include "base/export.h"

namespace lumeto::linux_platform {

// Desktop notifications (org.freedesktop.Notifications on the session bus), sent as Lumeto's
// own: its name, its icon and its desktop entry. Main thread only.
class LUMETO_EXPORT DesktopNotifications {
  public:
    explicit DesktopNotifications(QDBusConnection sessionBus);

    // Where the desktop runs a notification server.
    bool isAvailable() const;
    // Sends one notification without waiting for the server's answer; false when there is no
    // server to send it to.
    bool notify(const std::string& summary, const std::string& body);

  private:
    QDBusConnection bus_;
};

}  // namespace lumeto::linux_platform
