// SPDX-License-Identifier: MIT
#include "platform/linux/desktop/desktop_notifications.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusVariant>
#include <QVariantMap>
#include <chrono>
#include <thread>

#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"

namespace lumeto::testing {
namespace {

using linux_platform::DesktopNotifications;

// Checks the notification sender against a mock daemon on a private bus, and that it declines to
// send when there is no daemon or no bus connection. The daemon records the calls it receives; the
// helper fetches that record and unpacks it, so that a test can compare the arguments by position.
// The mock has to own its bus name before the sender is asked whether it is available.
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// Variants inside a D-Bus list arrive as QDBusVariant, whose content toString() or toUInt() would
// not reach. One layer is taken off; a plain value passes through unchanged.
QVariant unwrap(const QVariant& value) {
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

// The arguments of each Notify call the daemon received.
std::vector<QVariantList> notifyCalls(const DbusMock& daemon) {
    std::vector<QVariantList> calls;
    const QVariantList reply =
        daemon.control(service, path, QStringLiteral("GetMethodCalls"), {QStringLiteral("Notify")});
    const auto array = reply.constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        // The time is read only to move on to the arguments, as the fields of a structure come in
        // order.
        quint64 time = 0;
        QVariantList arguments;
        array.beginStructure();
        array >> time >> arguments;
        array.endStructure();
        for (QVariant& argument : arguments) {
            argument = unwrap(argument);
        }
        calls.push_back(arguments);
    }
    array.endArray();
    return calls;
}

TEST(DesktopNotifications, WithoutAServerNothingIsSent) {
    PrivateBus bus;
    DesktopNotifications notifications(bus.connection());
    EXPECT_FALSE(notifications.isAvailable());
    EXPECT_FALSE(notifications.notify("Lumeto is still running", "Open it again."));
    EXPECT_FALSE(DesktopNotifications(QDBusConnection(QStringLiteral("none"))).notify("a", "b"));
}

TEST(DesktopNotifications, ANotificationReachesTheDaemonAsLumetosOwn) {
    PrivateBus bus;
    DbusMock::Setup setup;
    setup.templateName = "notification_daemon";
    setup.waitForName = service.toStdString();
    DbusMock daemon(bus, setup);

    DesktopNotifications notifications(bus.connection());
    ASSERT_TRUE(notifications.isAvailable());
    ASSERT_TRUE(
        notifications.notify("Lumeto is still running", "Open it again from the app menu."));

    std::vector<QVariantList> calls;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The record may lag behind notify(), so it is fetched afresh each round. After 20 seconds the
    // list is still empty and the size check fails the test instead of letting it hang.
    while ((calls = notifyCalls(daemon)).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(calls.size(), 1U);
    const QVariantList& call = calls.front();
    // Eight arguments make the indexes up to 7 valid; number 6 is not checked.
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), QStringLiteral("Lumeto"));
    EXPECT_EQ(call[1].toUInt(), 0U);  // a new notification, replacing none
    EXPECT_EQ(call[2].toString(), QStringLiteral("org.lumeto.Lumeto"));
    EXPECT_EQ(call[3].toString(), QStringLiteral("Lumeto is still running"));
    EXPECT_EQ(call[4].toString(), QStringLiteral("Open it again from the app menu."));
    EXPECT_TRUE(call[5].toStringList().isEmpty());  // no actions
    EXPECT_EQ(call[7].toInt(), -1);                 // the server's own timeout
}

}  // namespace
}  // namespace lumeto::testing
