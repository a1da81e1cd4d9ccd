// SPDX-License-Identifier: MIT
#include "platform/linux/power/inhibitor_bus.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <utility>

#include "platform/linux/dbus/name_owner.h"

namespace lumeto::linux_platform {

// Sends D-Bus calls without blocking and reports changes of name owner, with context_ as both the
// parent of the watchers and the receiver of their signals. Destroying it ends the connections
// too, so a callback that captured the object holding this bus as a member cannot run after that
// member is gone.
InhibitorBus::InhibitorBus(QDBusConnection connection)
    : connection_(std::move(connection)), context_(std::make_unique<QObject>()) {}

InhibitorBus::~InhibitorBus() = default;

bool InhibitorBus::hasOwner(const QString& name) const {
    return linux_platform::hasOwner(connection_, name);
}

void InhibitorBus::call(const QString& service, const QString& path, const QString& interface,
                        const QString& method, const QVariantList& arguments, Answer answer) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Connecting after the call is sent loses nothing: for a call that has already failed, the
    // watcher still emits finished from the event loop.
    auto* watcher =
        new QDBusPendingCallWatcher(connection_.asyncCall(message, callTimeoutMs), context_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                     [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
                         // The watcher is in the middle of emitting its signal and its reply is
                         // read just below, so it may only be deleted later.
                         finished->deleteLater();
                         if (answer) {
                             answer(finished->reply());
                         }
                     });
}

void InhibitorBus::watchOwner(const QString& name, std::function<void(bool appeared)> changed) {
    auto* watcher = new QDBusServiceWatcher(
        name, connection_, QDBusServiceWatcher::WatchForOwnerChange, context_.get());
    QObject::connect(
        watcher, &QDBusServiceWatcher::serviceOwnerChanged, context_.get(),
        [changed = std::move(changed)](const QString&, const QString&, const QString& newOwner) {
            // An empty new owner means the name was dropped. A direct handover gives true with no
            // false before it.
            changed(!newOwner.isEmpty());
        });
}

bool InhibitorBus::canPassFileDescriptors() const {
    return connection_.connectionCapabilities().testFlag(
        QDBusConnection::UnixFileDescriptorPassing);
}

}  // namespace lumeto::linux_platform
