// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QVariant>
#include <string>

#include "platform/linux/idle/dbus_idle_reply.h"

namespace lumeto::testing {
namespace {

using linux_platform::idleReadingFromReply;
using linux_platform::replyHoldsIdleCount;

// Checks how a D-Bus reply to an idle-time query becomes a reading in seconds, with messages built
// in memory so that no bus is needed. A reply can only be created from a call, so replyWith makes
// a method call that is never sent and answers it with the given arguments. idleReadingFromReply
// gives the seconds or an error, and replyHoldsIdleCount tells a real count of zero from a reply
// that merely reads as zero.
QDBusMessage replyWith(const QVariantList& arguments) {
    return QDBusMessage::createMethodCall(
               QStringLiteral("org.example.Idle"), QStringLiteral("/org/example/Idle"),
               QStringLiteral("org.example.Idle"), QStringLiteral("GetIdletime"))
        .createReply(arguments);
}

TEST(DbusIdleReplyTest, MillisecondsBecomeSeconds) {
    struct Case {
        const char* name;
        QDBusMessage reply;
        double seconds;
        bool holdsCount;
    };
    // Counts are divided by 1000, so 119999 gives 119.999. The largest t must stay unsigned: as a
    // signed number it would be -1 and, like the -5 below, read as 0. A negative count still
    // counts as a count, while text and double do not, even when they spell a number.
    const Case cases[] = {
        {"t (GNOME)", replyWith({QVariant::fromValue<qulonglong>(125000)}), 125.0, true},
        {"u (KDE)", replyWith({QVariant::fromValue<uint>(119999)}), 119.999, true},
        {"zero", replyWith({QVariant::fromValue<uint>(0)}), 0.0, true},
        {"largest t", replyWith({QVariant::fromValue<qulonglong>(18446744073709551615ULL)}),
         18446744073709551.615, true},
        {"x", replyWith({QVariant::fromValue<qlonglong>(2500)}), 2.5, true},
        {"negative i", replyWith({QVariant::fromValue<int>(-5)}), 0.0, true},
        // Present but unusable: reads 0 without an error.
        {"text", replyWith({QStringLiteral("125000")}), 0.0, false},
        {"double", replyWith({125000.0}), 0.0, false},
        {"no arguments", replyWith({}), 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IdleReading reading = idleReadingFromReply(c.reply, "org.example.Idle");
        EXPECT_FALSE(reading.failed()) << reading.error;
        // 119.999 has no exact binary form, so the comparison allows a few units of rounding.
        EXPECT_DOUBLE_EQ(reading.seconds, c.seconds);
        EXPECT_EQ(replyHoldsIdleCount(c.reply), c.holdsCount);
    }
}

TEST(DbusIdleReplyTest, AnErrorIsAFailureNamingServiceAndError) {
    const auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.example.Idle"), QStringLiteral("/"), QStringLiteral("org.example.Idle"),
        QStringLiteral("GetIdletime"));
    struct Case {
        QDBusMessage reply;
        std::string error;
    };
    // The message carries the D-Bus error name but not its text, so "timed out" does not appear; a
    // default-constructed message has no name and reads as "no reply".
    const Case cases[] = {
        {call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                               QStringLiteral("timed out")),
         "Failed to read idle time from org.example.Idle (org.freedesktop.DBus.Error.NoReply)"},
        {QDBusMessage(), "Failed to read idle time from org.example.Idle (no reply)"},
    };
    for (const Case& c : cases) {
        const IdleReading reading = idleReadingFromReply(c.reply, "org.example.Idle");
        EXPECT_EQ(reading.error, c.error);
        // Seconds are 0 here as well, so a caller has to look at the error before taking 0 for
        // recent activity.
        EXPECT_EQ(reading.seconds, 0.0);
        EXPECT_FALSE(replyHoldsIdleCount(c.reply));
    }
}

}  // namespace
}  // namespace lumeto::testing
