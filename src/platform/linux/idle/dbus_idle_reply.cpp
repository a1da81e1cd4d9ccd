// SPDX-License-Identifier: MIT
#include "platform/linux/idle/dbus_idle_reply.h"

#include <QMetaType>
#include <QVariant>
#include <optional>

namespace lumeto::linux_platform {

namespace {

// Milliseconds in the first argument, when it is an integer of any width or sign.
std::optional<double> millisecondsIn(const QDBusMessage& reply) {
    // The type is tested first because an error reply can carry arguments too, and constFirst()
    // needs a list that is not empty.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const QVariant& value = reply.arguments().constFirst();
    // QVariant would also convert strings and doubles to numbers; switching on the stored type
    // sends those to the default, so they count as no answer.
    switch (value.metaType().id()) {
        case QMetaType::ULongLong:
            return static_cast<double>(value.toULongLong());
        case QMetaType::UInt:
            return static_cast<double>(value.toUInt());
        case QMetaType::LongLong:
            return static_cast<double>(value.toLongLong());
        case QMetaType::Int:
            return static_cast<double>(value.toInt());
        default:
            return std::nullopt;
    }
}

}  // namespace

IdleReading idleReadingFromReply(const QDBusMessage& reply, const std::string& service) {
    // Tested here although millisecondsIn() tests it too: its nullopt cannot tell a failed call
    // from a reply of another type.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const QString name = reply.errorName();
        return IdleReading::failure(
            "Failed to read idle time from " + service + " (" +
            (name.isEmpty() ? std::string("no reply") : name.toStdString()) + ")");
    }
    const auto milliseconds = millisecondsIn(reply);
    if (!milliseconds || *milliseconds < 0.0) {
        return IdleReading::value(0.0);
    }
    // A reply of 1500 gives a reading of 1.5 seconds.
    return IdleReading::value(*milliseconds / 1000.0);
}

bool replyHoldsIdleCount(const QDBusMessage& reply) {
    // The sign is not looked at: a reply of -1 passes here, and idleReadingFromReply() turns it
    // into 0.
    return millisecondsIn(reply).has_value();
}

}  // namespace lumeto::linux_platform
