// SPDX-License-Identifier: MIT
#include "platform/linux/power/gnome_session_inhibitor.h"

#include <QString>
#include <utility>

namespace lumeto::linux_platform {

namespace {

// Turns idle and suspend requests into calls on the session bus and keeps, for each id given to a
// caller, the cookie the session manager returned. An id comes into being only when a good reply
// arrives, so a refused create() leaves nothing to release. release() drops the id before it calls
// out, while a change of owner only marks the cookies lost, which release() and isHeld() then
// consult. Bus callbacks touch the same table with no lock, so it all has to stay on one thread.
const QString service = QStringLiteral("org.gnome.SessionManager");
const QString path = QStringLiteral("/org/gnome/SessionManager");
const QString interface = QStringLiteral("org.gnome.SessionManager");
const QString appId = QStringLiteral("org.lumeto.Lumeto");

}  // namespace

GnomeSessionInhibitor::GnomeSessionInhibitor(QDBusConnection sessionBus)
    : bus_(std::move(sessionBus)) {
    // Marks instead of erasing, so that a later release() of such an id answers 0 and not
    // assertionNotHeld. Whether the name went or came makes no difference: the cookies belonged to
    // the previous owner.
    bus_.watchOwner(service, [this](bool) {
        for (auto& [id, cookie] : cookies_.all()) {
            cookie.lost = true;
        }
    });
}

bool GnomeSessionInhibitor::isAvailable() {
    return bus_.hasOwner(service);
}

void GnomeSessionInhibitor::create(AssertionType type, int /*level*/, const std::string& name,
                                   Created done) {
    const std::uint32_t flags =
        type == AssertionType::preventUserIdleDisplaySleep ? idleFlag : suspendFlag;
    // No toplevel window: the inhibitor belongs to the application, not to a window.
    bus_.call(service, path, interface, QStringLiteral("Inhibit"),
              {appId, QVariant::fromValue(std::uint32_t{0}), QString::fromStdString(name),
               QVariant::fromValue(flags)},
              [this, done = std::move(done)](const QDBusMessage& reply) {
                  // "u" promises one unsigned 32-bit argument, so constFirst() below never meets
                  // an empty list.
                  if (reply.type() != QDBusMessage::ReplyMessage ||
                      reply.signature() != QStringLiteral("u")) {
                      answerCreated(done, {assertionServiceFailed, 0});
                      return;
                  }
                  const auto cookie = reply.arguments().constFirst().value<std::uint32_t>();
                  answerCreated(done, {0, cookies_.add(Cookie{cookie})});
              });
}

void GnomeSessionInhibitor::release(std::uint32_t id, Released done) {
    // Taken before the call goes out: a second release() while the first is still pending gets
    // assertionNotHeld and sends nothing.
    const auto cookie = cookies_.take(id);
    if (!cookie) {
        answerReleased(done, assertionNotHeld);
        return;
    }
    // The present owner of the name never issued this cookie, so it must not be sent there.
    if (cookie->lost) {
        answerReleased(done, 0);
        return;
    }
    bus_.call(
        service, path, interface, QStringLiteral("Uninhibit"), {QVariant::fromValue(cookie->value)},
        [done = std::move(done)](const QDBusMessage& reply) {
            answerReleased(done,
                           reply.type() == QDBusMessage::ReplyMessage ? 0 : assertionServiceFailed);
        });
}

bool GnomeSessionInhibitor::isHeld(std::uint32_t id) const {
    const Cookie* cookie = cookies_.find(id);
    return cookie != nullptr && !cookie->lost;
}

}  // namespace lumeto::linux_platform
