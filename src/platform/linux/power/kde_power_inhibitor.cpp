// SPDX-License-Identifier: MIT
#include "platform/linux/power/kde_power_inhibitor.h"

#include <QString>
#include <utility>

namespace lumeto::linux_platform {

namespace {

struct Endpoint {
    QString service;
    QString path;
    QString interface;
};

const Endpoint powerManagement{QStringLiteral("org.freedesktop.PowerManagement"),
                               QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                               QStringLiteral("org.freedesktop.PowerManagement.Inhibit")};

const Endpoint screenSaver{QStringLiteral("org.freedesktop.ScreenSaver"),
                           QStringLiteral("/org/freedesktop/ScreenSaver"),
                           QStringLiteral("org.freedesktop.ScreenSaver")};

const Endpoint& endpointFor(AssertionType type) {
    return type == AssertionType::preventUserIdleDisplaySleep ? screenSaver : powerManagement;
}

}  // namespace

KdePowerInhibitor::KdePowerInhibitor(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

bool KdePowerInhibitor::isAvailable() {
    return bus_.hasOwner(powerManagement.service) && bus_.hasOwner(screenSaver.service);
}

AssertionResult KdePowerInhibitor::create(AssertionType type, int /*level*/,
                                          const std::string& name) {
    const Endpoint& endpoint = endpointFor(type);
    const QDBusMessage reply =
        bus_.call(endpoint.service, endpoint.path, endpoint.interface, QStringLiteral("Inhibit"),
                  {QStringLiteral("Lumeto"), QString::fromStdString(name)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QStringLiteral("u")) {
        return {assertionServiceFailed, 0};
    }
    const auto cookie = reply.arguments().constFirst().value<std::uint32_t>();
    return {0, cookies_.add(Cookie{type, cookie})};
}

std::int32_t KdePowerInhibitor::release(std::uint32_t id) {
    const auto cookie = cookies_.take(id);
    if (!cookie) {
        return assertionNotHeld;
    }
    const Endpoint& endpoint = endpointFor(cookie->type);
    const QDBusMessage reply =
        bus_.call(endpoint.service, endpoint.path, endpoint.interface, QStringLiteral("UnInhibit"),
                  {QVariant::fromValue(cookie->value)});
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : assertionServiceFailed;
}

}  // namespace lumeto::linux_platform
