// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QString>

namespace lumeto::linux_platform {

// A D-Bus connection that belongs to one adapter alone. Remote input sessions live as long as
// the connection that created them, so such an adapter must not share a connection that
// something else may close. Disconnects when destroyed.
class OwnedBusConnection {
  public:
    // Connects to the bus at `address`; to the session bus when it is empty. `purpose` becomes
    // part of the connection's name, which is unique per object.
    OwnedBusConnection(const QString& address, const QString& purpose);
    ~OwnedBusConnection();
    OwnedBusConnection(const OwnedBusConnection&) = delete;
    OwnedBusConnection& operator=(const OwnedBusConnection&) = delete;

    QDBusConnection& get() { return connection_; }
    const QDBusConnection& get() const { return connection_; }

  private:
    QString name_;
    QDBusConnection connection_;
};

}  // namespace lumeto::linux_platform
