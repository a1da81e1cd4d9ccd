// SPDX-License-Identifier: MIT
#include "platform/linux/power/inhibitor_bus.h"

#include <utility>

#include "platform/linux/dbus/name_owner.h"

namespace lumeto::linux_platform {

InhibitorBus::InhibitorBus(QDBusConnection connection) : connection_(std::move(connection)) {}

bool InhibitorBus::hasOwner(const QString& name) const {
    return linux_platform::hasOwner(connection_, name);
}

QDBusMessage InhibitorBus::call(const QString& service, const QString& path,
                                const QString& interface, const QString& method,
                                const QVariantList& arguments) const {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return connection_.call(message, QDBus::Block, callTimeoutMs);
}

bool InhibitorBus::canPassFileDescriptors() const {
    return connection_.connectionCapabilities().testFlag(
        QDBusConnection::UnixFileDescriptorPassing);
}

}  // namespace lumeto::linux_platform
