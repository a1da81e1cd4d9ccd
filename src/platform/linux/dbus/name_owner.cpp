// SPDX-License-Identifier: MIT
#include "platform/linux/dbus/name_owner.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace lumeto::linux_platform {

// Asks the bus with a blocking call whether the name is registered, and turns a lost connection, a
// missing interface or an error reply into false.
bool hasOwner(const QDBusConnection& bus, const QString& name) {
    const QDBusConnectionInterface* names = bus.interface();
    if (!bus.isConnected() || names == nullptr) {
        return false;
    }
    const QDBusReply<bool> owned = names->isServiceRegistered(name);
    return owned.isValid() && owned.value();
}

}  // namespace lumeto::linux_platform
