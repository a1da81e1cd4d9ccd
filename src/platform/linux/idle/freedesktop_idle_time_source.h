// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QString>

#include "platform/idle_time_source.h"

namespace lumeto::linux_platform {

// Idle time from the desktop's screen saver service (KDE on X11): org.freedesktop.ScreenSaver
// GetSessionIdleTime on the session bus, in milliseconds. KDE serves it on
// /org/freedesktop/ScreenSaver and on /ScreenSaver; the first path that answers is kept.
// KWin on Wayland answers org.freedesktop.DBus.Error.NotSupported: no idle time there.
class FreedesktopIdleTimeSource final : public IdleTimeSource {
  public:
    static constexpr const char* service = "org.freedesktop.ScreenSaver";
    static constexpr const char* primaryPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char* legacyPath = "/ScreenSaver";
    static constexpr const char* interface = "org.freedesktop.ScreenSaver";

    explicit FreedesktopIdleTimeSource(QDBusConnection sessionBus);

    // The service has an owner and one of its paths answers GetSessionIdleTime with a count;
    // false at once when it says the call is not supported.
    bool isAvailable() override;
    IdleReading readIdleTime() override;

    // The path readings go to: the one isAvailable() found, else the primary one.
    const QString& readingPath() const { return path_; }

  private:
    QDBusMessage callGetSessionIdleTime(const QString& path);

    QDBusConnection bus_;
    QString path_;
};

}  // namespace lumeto::linux_platform
