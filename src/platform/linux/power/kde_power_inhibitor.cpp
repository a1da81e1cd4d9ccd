// SPDX-License-Identifier: MIT
#include "platform/linux/power/kde_power_inhibitor.h"

#include <QString>
#include <utility>

namespace lumeto::linux_platform {

namespace {

// Maps the two assertion types onto two separate session bus services, one for suspend and one for
// the screen, and keeps the cookies of both in one table of ids. Each entry records its type,
// because release() receives only an id and has to find the service that issued the cookie. The
// same type decides which entries are marked lost when one of the services changes owner. Entries
// are added when a good reply arrives and removed as soon as release() is called, before the
// service has answered.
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

// create() and release() both choose through here, so a cookie goes back to the service it came
// from. Anything but the display type goes to power management.
const Endpoint& endpointFor(AssertionType type) {
    return type == AssertionType::preventUserIdleDisplaySleep ? screenSaver : powerManagement;
}

}  // namespace

// One watch per service, since either can restart while the other keeps its inhibitors.
KdePowerInhibitor::KdePowerInhibitor(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {
    bus_.watchOwner(powerManagement.service,
                    [this](bool) { loseAll(AssertionType::preventUserIdleSystemSleep); });
    bus_.watchOwner(screenSaver.service,
                    [this](bool) { loseAll(AssertionType::preventUserIdleDisplaySleep); });
}

// Leaves the other service's ids alone: with id 1 for the display and id 2 for the system, a new
// ScreenSaver owner makes 1 lost and 2 stays held.
void KdePowerInhibitor::loseAll(AssertionType type) {
    for (auto& [id, cookie] : cookies_.all()) {
        if (cookie.type == type) {
            cookie.lost = true;
        }
    }
}

bool KdePowerInhibitor::isAvailable() {
    // create() may be asked for either type, so one service alone is not enough.
    return bus_.hasOwner(powerManagement.service) && bus_.hasOwner(screenSaver.service);
}

void KdePowerInhibitor::create(AssertionType type, int /*level*/, const std::string& name,
                               Created done) {
    const Endpoint& endpoint = endpointFor(type);
    bus_.call(endpoint.service, endpoint.path, endpoint.interface, QStringLiteral("Inhibit"),
              {QStringLiteral("Lumeto"), QString::fromStdString(name)},
              [this, type, done = std::move(done)](const QDBusMessage& reply) {
                  if (reply.type() != QDBusMessage::ReplyMessage ||
                      reply.signature() != QStringLiteral("u")) {
                      answerCreated(done, {assertionServiceFailed, 0});
                      return;
                  }
                  const auto cookie = reply.arguments().constFirst().value<std::uint32_t>();
                  answerCreated(done, {0, cookies_.add(Cookie{type, cookie})});
              });
}

void KdePowerInhibitor::release(std::uint32_t id, Released done) {
    // The id is gone from here on, whatever the service answers.
    const auto cookie = cookies_.take(id);
    if (!cookie) {
        answerReleased(done, assertionNotHeld);
        return;
    }
    // The inhibitor went with the service's previous owner, so there is nothing to undo and this
    // counts as success.
    if (cookie->lost) {
        answerReleased(done, 0);
        return;
    }
    const Endpoint& endpoint = endpointFor(cookie->type);
    // D-Bus method names are case-sensitive: these services spell it "UnInhibit", the GNOME
    // session manager "Uninhibit".
    bus_.call(
        endpoint.service, endpoint.path, endpoint.interface, QStringLiteral("UnInhibit"),
        {QVariant::fromValue(cookie->value)}, [done = std::move(done)](const QDBusMessage& reply) {
            answerReleased(done,
                           reply.type() == QDBusMessage::ReplyMessage ? 0 : assertionServiceFailed);
        });
}

bool KdePowerInhibitor::isHeld(std::uint32_t id) const {
    const Cookie* cookie = cookies_.find(id);
    return cookie != nullptr && !cookie->lost;
}

}  // namespace lumeto::linux_platform
