// SPDX-License-Identifier: MIT
#include "platform/linux/session/screensaver_lock_source.h"

#include <QMetaType>
#include <QVariant>
#include <utility>

namespace lumeto::linux_platform {

// Turns a screen saver service's ActiveChanged signals into lock and unlock events. The
// constructor makes one relay for each object path of the chosen service, and all of them feed
// onActiveChanged(). That method keeps the last path and value, shared by the relays, so that one
// change announced on two paths is delivered once.
ScreenSaverLockSource::Service ScreenSaverLockSource::freedesktop() {
    return Service{QStringLiteral("org.freedesktop.ScreenSaver"),
                   {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")},
                   QStringLiteral("org.freedesktop.ScreenSaver")};
}

ScreenSaverLockSource::Service ScreenSaverLockSource::gnome() {
    return Service{QStringLiteral("org.gnome.ScreenSaver"),
                   {QStringLiteral("/org/gnome/ScreenSaver")},
                   QStringLiteral("org.gnome.ScreenSaver")};
}

ScreenSaverLockSource::ScreenSaverLockSource(QDBusConnection sessionBus, Service service,
                                             Deliver deliver)
    : deliver_(std::move(deliver)) {
    // No relays are made without a connection, so isListening() stays false.
    if (!sessionBus.isConnected()) {
        return;
    }
    for (const QString& path : service.paths) {
        relays_.push_back(std::make_unique<DbusSignalRelay>(
            sessionBus,
            DbusSignalRelay::Match{service.name, path, service.interface,
                                   QStringLiteral("ActiveChanged")},
            [this](const QDBusMessage& message) { onActiveChanged(message); }));
    }
}

ScreenSaverLockSource::~ScreenSaverLockSource() = default;

bool ScreenSaverLockSource::isListening() const {
    for (const auto& relay : relays_) {
        if (!relay->isListening()) {
            return false;
        }
    }
    // An empty list would pass the loop above, so it is ruled out here.
    return !relays_.empty();
}

void ScreenSaverLockSource::onActiveChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.isEmpty() || args.constFirst().metaType().id() != QMetaType::Bool) {
        return;
    }
    const bool active = args.constFirst().toBool();
    // True from one path is delivered, and the same value from the other path is then dropped as
    // its echo. That clears the flag, so a third true is delivered again. A repeat on the same
    // path is not treated as an echo.
    if (echoExpected_ && active == lastActive_ && message.path() != lastPath_) {
        echoExpected_ = false;
        return;
    }
    lastPath_ = message.path();
    lastActive_ = active;
    echoExpected_ = true;
    if (deliver_) {
        deliver_(active ? SessionEvent::screenLocked : SessionEvent::screenUnlocked);
    }
}

}  // namespace lumeto::linux_platform
