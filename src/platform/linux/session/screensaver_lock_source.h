// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/linux/dbus/dbus_signal_relay.h"
#include "platform/session_events.h"

namespace lumeto::linux_platform {

// Lock changes from a desktop's screen saver on the session bus: ActiveChanged(b), true being
// screenLocked and false screenUnlocked. KDE's org.freedesktop.ScreenSaver and GNOME's
// org.gnome.ScreenSaver each get their own source. Main thread.
class ScreenSaverLockSource {
  public:
    using Deliver = std::function<void(SessionEvent)>;

    struct Service {
        QString name;
        // Where the service may emit; one object served at several paths emits the same change
        // once on each of them, and such an echo is reported only once.
        QStringList paths;
        QString interface;
    };

    // KDE (and other freedesktop screen savers): /org/freedesktop/ScreenSaver and /ScreenSaver.
    static Service freedesktop();
    // GNOME Shell.
    static Service gnome();

    ScreenSaverLockSource(QDBusConnection sessionBus, Service service, Deliver deliver);
    ~ScreenSaverLockSource();
    ScreenSaverLockSource(const ScreenSaverLockSource&) = delete;
    ScreenSaverLockSource& operator=(const ScreenSaverLockSource&) = delete;

    bool isListening() const;

  private:
    void onActiveChanged(const QDBusMessage& message);

    Deliver deliver_;
    // The last report: a report of the same state from another path right after it is its echo.
    QString lastPath_;
    bool lastActive_ = false;
    bool echoExpected_ = false;
    std::vector<std::unique_ptr<DbusSignalRelay>> relays_;
};

}  // namespace lumeto::linux_platform
