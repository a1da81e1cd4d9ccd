// SPDX-License-Identifier: MIT
#include "platform/linux/power/gnome_session_inhibitor.h"

#include <QString>
#include <utility>

namespace lumeto::linux_platform {

namespace {

const QString service = QStringLiteral("org.gnome.SessionManager");
const QString path = QStringLiteral("/org/gnome/SessionManager");
const QString interface = QStringLiteral("org.gnome.SessionManager");
const QString appId = QStringLiteral("org.lumeto.Lumeto");

}  // namespace

GnomeSessionInhibitor::GnomeSessionInhibitor(QDBusConnection sessionBus)
    : bus_(std::move(sessionBus)) {}

bool GnomeSessionInhibitor::isAvailable() {
    return bus_.hasOwner(service);
}

AssertionResult GnomeSessionInhibitor::create(AssertionType type, int /*level*/,
                                              const std::string& name) {
    const std::uint32_t flags =
        type == AssertionType::preventUserIdleDisplaySleep ? idleFlag : suspendFlag;
    // No toplevel window: the inhibitor belongs to the application, not to a window.
    const QDBusMessage reply =
        bus_.call(service, path, interface, QStringLiteral("Inhibit"),
                  {appId, QVariant::fromValue(std::uint32_t{0}), QString::fromStdString(name),
                   QVariant::fromValue(flags)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QStringLiteral("u")) {
        return {assertionServiceFailed, 0};
    }
    const auto cookie = reply.arguments().constFirst().value<std::uint32_t>();
    return {0, cookies_.add(cookie)};
}

std::int32_t GnomeSessionInhibitor::release(std::uint32_t id) {
    const auto cookie = cookies_.take(id);
    if (!cookie) {
        return assertionNotHeld;
    }
    const QDBusMessage reply = bus_.call(service, path, interface, QStringLiteral("Uninhibit"),
                                         {QVariant::fromValue(*cookie)});
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : assertionServiceFailed;
}

}  // namespace lumeto::linux_platform
