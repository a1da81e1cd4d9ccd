// SPDX-License-Identifier: MIT
#include "platform/linux/idle/mutter_idle_time_source.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <utility>

#include "platform/linux/dbus/name_owner.h"
#include "platform/linux/idle/dbus_idle_reply.h"

namespace lumeto::linux_platform {

// Reads the compositor's idle time with a single blocking D-Bus call, which serves both the probe
// and the readings. readIdleTime() does not look for an owner first, so a service that has gone
// since isAvailable() shows as a failed reading.
MutterIdleTimeSource::MutterIdleTimeSource(QDBusConnection sessionBus)
    : bus_(std::move(sessionBus)) {}

bool MutterIdleTimeSource::isAvailable() {
    if (!hasOwner(bus_, QString::fromLatin1(service))) {
        return false;
    }
    return replyHoldsIdleCount(callGetIdletime());
}

IdleReading MutterIdleTimeSource::readIdleTime() {
    return idleReadingFromReply(callGetIdletime(), service);
}

QDBusMessage MutterIdleTimeSource::callGetIdletime() {
    const auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
        QStringLiteral("GetIdletime"));
    // A timeout comes back as an error message, so callers handle it like any other failed reply.
    return bus_.call(call, QDBus::Block, idleCallTimeoutMs);
}

}  // namespace lumeto::linux_platform
