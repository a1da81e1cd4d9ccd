// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/dbus/dbus_signal_relay.h"
#include "platform/session_events.h"

namespace lumeto::linux_platform {

// Lock and activity changes of our login session, from logind on the system bus: the
// LockedHint and Active properties of org.freedesktop.login1.Session, heard through
// PropertiesChanged. LockedHint true is screenLocked, false screenUnlocked; Active true is
// sessionBecameActive, false sessionResignedActive. The session counts as locked while
// LockedHint is true or Active is false, so the two unlocking reports are held back while the
// other property still says locked: coming back (by a switch of virtual terminal or user) to a
// session whose lock screen is up is no unlock. Both values are read once at start (without a
// report) and then followed. A property the signal only names as invalidated is fetched, and
// reported when the answer comes. Main thread.
class LogindLockSource {
  public:
    using Deliver = std::function<void(SessionEvent)>;

    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* managerPath = "/org/freedesktop/login1";
    static constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
    static constexpr const char* sessionInterface = "org.freedesktop.login1.Session";
    // logind's alias for the caller's own session. It answers calls, but change signals
    // carry the session's real path, so we listen there.
    static constexpr const char* autoSessionPath = "/org/freedesktop/login1/session/auto";

    // Starts finding the session and returns at once; listens to it once found: the session
    // `sessionId` (as in XDG_SESSION_ID) when logind knows it, else the one logind picks for
    // this process (found by its Id). Nothing waits for logind.
    LogindLockSource(QDBusConnection systemBus, const QString& sessionId, Deliver deliver);
    ~LogindLockSource();
    LogindLockSource(const LogindLockSource&) = delete;
    LogindLockSource& operator=(const LogindLockSource&) = delete;

    // The session listened to; empty while it is being found and when logind knows none.
    const QString& sessionPath() const { return sessionPath_; }
    bool isListening() const { return relay_ != nullptr && relay_->isListening(); }
    // Still asking logind which session is ours.
    bool isFindingSession() const { return finding_; }

  private:
    // GetSession(id); when that fails and `orOwn`, the session logind picks for us.
    void findById(const QString& sessionId, bool orOwn);
    void findOwn();
    void listenTo(const QString& path);
    void onPropertiesChanged(const QDBusMessage& message);
    void fetch(const QString& property);
    void report(const QString& property, const QVariant& value);
    void readInitialValues();
    bool isLocked() const;

    QDBusConnection bus_;
    QString sessionPath_;
    bool finding_ = false;
    Deliver deliver_;
    // The last values heard; unknown ones count as unlocked and active.
    std::optional<bool> lockedHint_;
    std::optional<bool> active_;
    // Owns the pending lookups and property fetches; their answers are dropped with it.
    std::unique_ptr<QObject> fetches_;
    std::unique_ptr<DbusSignalRelay> relay_;
};

}  // namespace lumeto::linux_platform
