// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "base/export.h"

class QDBusServiceWatcher;
class QSocketNotifier;

namespace lumeto::linux_platform {

class XEmbedTrayWatch;

// Whether the desktop shows a system tray, watched for the whole run: a StatusNotifierItem
// watcher (org.kde.StatusNotifierWatcher has an owner on the session bus and says a host shows
// its items, IsStatusNotifierHostRegistered, as Qt's tray icon asks before it uses it) or, on
// X11, an XEmbed tray (the _NET_SYSTEM_TRAY_S<n> selection has an owner). Trays start late at login
// and restart with their panel; each change of the answer calls the action given. Main thread only
// (a Qt event loop delivers the changes).
class LUMETO_EXPORT TrayPresence : public QObject {
    Q_OBJECT

  public:
    // `xembedTray`: the watch of the display whose XEmbed tray counts; null when the program does
    // not draw on X11 (a Wayland program's icon goes through the session bus only).
    TrayPresence(QDBusConnection sessionBus, std::unique_ptr<XEmbedTrayWatch> xembedTray,
                 std::function<void()> onChange, QObject* parent = nullptr);
    ~TrayPresence() override;

    bool isAvailable() const { return statusNotifierWatcher_ || xembedTray_; }
    bool hasStatusNotifierWatcher() const { return statusNotifierWatcher_; }
    bool hasXEmbedTray() const { return xembedTray_; }

  private:
    // Reads whether the watcher has a host; a watcher that has only just taken its name may
    // not answer yet, and is asked again a few times.
    void askWatcher(int attemptsLeft);
    void setWatcher(bool present);
    void readX11();
    Q_SLOT void hostRegistered();

    std::function<void()> onChange_;
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    int askRound_ = 0;  // a newer owner makes older answers stale
    std::unique_ptr<XEmbedTrayWatch> x11_;
    QSocketNotifier* x11Notifier_ = nullptr;
    bool statusNotifierWatcher_ = false;
    bool xembedTray_ = false;
};

}  // namespace lumeto::linux_platform
