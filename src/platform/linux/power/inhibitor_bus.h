// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace lumeto::linux_platform {

// Blocking calls to a service that inhibits sleep, each bounded by a timeout so that a peer
// that never answers cannot hang the main thread.
class InhibitorBus {
  public:
    static constexpr int callTimeoutMs = 5'000;

    explicit InhibitorBus(QDBusConnection connection);

    // Whether `name` has an owner right now; never starts an activatable service.
    bool hasOwner(const QString& name) const;
    // The reply, or an error message when the call failed, timed out or the bus is gone.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments) const;
    bool canPassFileDescriptors() const;

  private:
    QDBusConnection connection_;
};

}  // namespace lumeto::linux_platform
