// SPDX-License-Identifier: MIT
#include "platform/linux/dbus/owned_bus_connection.h"

#include <atomic>

namespace lumeto::linux_platform {

namespace {

// Opens a connection under a name no other object here gets and closes it by that name: with the
// purpose "input", counter values 0 and 1 give "lumeto-input-0" and "lumeto-input-1".
std::atomic<unsigned> connectionCounter{0};

QString uniqueConnectionName(const QString& purpose) {
    return QStringLiteral("lumeto-%1-%2").arg(purpose).arg(connectionCounter.fetch_add(1));
}

QDBusConnection open(const QString& address, const QString& name) {
    if (address.isEmpty()) {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }
    return QDBusConnection::connectToBus(address, name);
}

}  // namespace

// name_ has to stay declared before connection_, since opening the connection reads it.
OwnedBusConnection::OwnedBusConnection(const QString& address, const QString& purpose)
    : name_(uniqueConnectionName(purpose)), connection_(open(address, name_)) {}

OwnedBusConnection::~OwnedBusConnection() {
    QDBusConnection::disconnectFromBus(name_);
}

}  // namespace lumeto::linux_platform
