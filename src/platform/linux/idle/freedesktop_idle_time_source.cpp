// SPDX-License-Identifier: MIT
#include "platform/linux/idle/freedesktop_idle_time_source.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <utility>

#include "platform/linux/dbus/name_owner.h"
#include "platform/linux/idle/dbus_idle_reply.h"

namespace lumeto::linux_platform {

// Asks the screen saver service for the session's idle time with blocking D-Bus calls.
// isAvailable() tries the two paths in turn and keeps the first that gives a count in path_, where
// readIdleTime() then sends its calls. Before a probe succeeds that is the primary path, and a
// later probe that fails leaves the kept path as it was.
FreedesktopIdleTimeSource::FreedesktopIdleTimeSource(QDBusConnection sessionBus)
    : bus_(std::move(sessionBus)), path_(QString::fromLatin1(primaryPath)) {}

bool FreedesktopIdleTimeSource::isAvailable() {
    if (!hasOwner(bus_, QString::fromLatin1(service))) {
        return false;
    }
    const QString notSupported = QDBusError::errorString(QDBusError::NotSupported);
    // Each try may wait idleCallTimeoutMs, so two silent paths hold the caller for up to 4000 ms.
    for (const char* candidate : {primaryPath, legacyPath}) {
        const QString path = QString::fromLatin1(candidate);
        const QDBusMessage reply = callGetSessionIdleTime(path);
        // Other errors, such as an unknown object, only rule out this path and let the loop go on.
        if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == notSupported) {
            return false;
        }
        if (replyHoldsIdleCount(reply)) {
            path_ = path;
            return true;
        }
    }
    return false;
}

IdleReading FreedesktopIdleTimeSource::readIdleTime() {
    return idleReadingFromReply(callGetSessionIdleTime(path_), service);
}

QDBusMessage FreedesktopIdleTimeSource::callGetSessionIdleTime(const QString& path) {
    const auto call = QDBusMessage::createMethodCall(QString::fromLatin1(service), path,
                                                     QString::fromLatin1(interface),
                                                     QStringLiteral("GetSessionIdleTime"));
    return bus_.call(call, QDBus::Block, idleCallTimeoutMs);
}

}  // namespace lumeto::linux_platform
