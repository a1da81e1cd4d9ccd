// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "platform/session_events.h"

namespace lumeto::linux_platform {

class LogindLockSource;
class ScreenSaverLockSource;

// Screen-lock and session events of this desktop session, from three sources kept apart:
// logind (system bus: LockedHint and Active of our session), org.freedesktop.ScreenSaver
// (KDE) and org.gnome.ScreenSaver (GNOME) ActiveChanged on the session bus. Sources that are
// missing simply stay silent. Make, use and destroy it on the main thread (not from inside
// one of its handlers); handlers run there.
class LinuxSessionEvents final : public SessionEvents {
  public:
    // `sessionId` names our logind session (XDG_SESSION_ID); when empty or unknown, the
    // session logind picks for this process is used.
    LinuxSessionEvents(QDBusConnection systemBus, QDBusConnection sessionBus,
                       const QString& sessionId = sessionIdFromEnvironment());
    ~LinuxSessionEvents() override;
    LinuxSessionEvents(const LinuxSessionEvents&) = delete;
    LinuxSessionEvents& operator=(const LinuxSessionEvents&) = delete;

    // Handlers of one event run in the order they were added. A handler may add or remove
    // observers; one removed before its turn in the current round is not called.
    ObserverToken addObserver(SessionEvent event, std::function<void()> handler) override;
    void removeObserver(ObserverToken token) override;

    // The logind session listened to; empty while it is being found (nothing waits for
    // logind) and when there is none.
    QString logindSessionPath() const;
    bool isFindingLogindSession() const;

    static QString sessionIdFromEnvironment();

  private:
    struct Observer {
        SessionEvent event;
        std::shared_ptr<const std::function<void()>> handler;
    };

    void deliver(SessionEvent event);

    std::map<ObserverToken, Observer> observers_;
    ObserverToken nextToken_ = 1;
    std::unique_ptr<LogindLockSource> logind_;
    std::unique_ptr<ScreenSaverLockSource> freedesktop_;
    std::unique_ptr<ScreenSaverLockSource> gnome_;
};

}  // namespace lumeto::linux_platform
