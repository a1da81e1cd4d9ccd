// SPDX-License-Identifier: MIT
#include "platform/linux/desktop/desktop_notifications.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <utility>

#include "platform/linux/dbus/name_owner.h"

namespace lumeto::linux_platform {

namespace {
// Sends notifications as one-way Notify calls on the session bus, once the service name, which is
// also the interface name, is known to have an owner.
const QString service = QStringLiteral("org.freedesktop.Notifications");
}

DesktopNotifications::DesktopNotifications(QDBusConnection sessionBus)
    : bus_(std::move(sessionBus)) {}

bool DesktopNotifications::isAvailable() const {
    return hasOwner(bus_, service);
}

bool DesktopNotifications::notify(const std::string& summary, const std::string& body) {
    // Needed for a truthful result: send() reports only that the message was queued, which also
    // succeeds when nobody receives it.
    if (!isAvailable()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                       service, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.lumeto.Lumeto"));
    // The order and types are fixed by the Notify signature. 0U replaces no earlier notification,
    // the empty list offers no actions, and -1 leaves the display time to the server.
    call << QStringLiteral("Lumeto") << 0U << QStringLiteral("org.lumeto.Lumeto")
         << QString::fromStdString(summary) << QString::fromStdString(body) << QStringList()
         << hints << -1;
    return bus_.send(call);
}

}  // namespace lumeto::linux_platform
