// SPDX-License-Identifier: MIT
#include "platform/linux/session/logind_lock_source.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace lumeto::linux_platform {

namespace {

// Lookups of our session give logind this long to answer.
constexpr int lookupTimeoutMs = 3000;
// Limit for reading properties once the session is known. A timeout arrives as an error reply,
// which leaves the stored values as they were.
constexpr int fetchTimeoutMs = 5000;

const QString kActive = QStringLiteral("Active");
const QString kLockedHint = QStringLiteral("LockedHint");

// Values in a demarshalled a{sv} may still be wrapped.
QVariant unwrapped(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        return qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

}  // namespace

// Without a bus connection the search never starts: finding_ stays false, the path stays empty and
// no relay exists. Otherwise the answers arrive later through the event loop, so no session is
// known yet when the constructor returns.
LogindLockSource::LogindLockSource(QDBusConnection systemBus, const QString& sessionId,
                                   Deliver deliver)
    : bus_(std::move(systemBus)),
      deliver_(std::move(deliver)),
      fetches_(std::make_unique<QObject>()) {
    if (!bus_.isConnected()) {
        return;
    }
    finding_ = true;
    findById(sessionId, true);
}

// `orOwn` keeps the search from going round in circles. If "7" is unknown to logind, findOwn() may
// read the Id "3" and call back with orOwn false; should "3" fail as well, the search ends there.
// Each path that gives up clears finding_.
void LogindLockSource::findById(const QString& sessionId, bool orOwn) {
    if (sessionId.isEmpty()) {
        if (orOwn) {
            findOwn();
        } else {
            finding_ = false;
        }
        return;
    }
    auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service), QString::fromLatin1(managerPath),
        QString::fromLatin1(managerInterface), QStringLiteral("GetSession"));
    call << sessionId;
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, lookupTimeoutMs), fetches_.get());
    // With fetches_ as both parent and context, destroying it deletes the pending watchers and
    // disconnects the lambda, so the captured `this` is not used after the source is gone.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, fetches_.get(),
                     [this, orOwn](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                         if (!reply.isError() && !reply.value().path().isEmpty()) {
                             listenTo(reply.value().path());
                         } else if (orOwn) {
                             findOwn();
                         } else {
                             finding_ = false;
                         }
                     });
}

// logind answers at its "auto" alias for the caller's own session; its Id names the real one.
void LogindLockSource::findOwn() {
    auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(service), QString::fromLatin1(autoSessionPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QString::fromLatin1(sessionInterface) << QStringLiteral("Id");
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, lookupTimeoutMs), fetches_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, fetches_.get(),
                     [this](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *finished;
                         // An error becomes an invalid QVariant, which fails the string test below
                         // and ends the search just as an empty Id does.
                         const QVariant id = reply.isError() ? QVariant() : reply.value().variant();
                         if (id.metaType().id() == QMetaType::QString && !id.toString().isEmpty()) {
                             findById(id.toString(), false);
                         } else {
                             finding_ = false;
                         }
                     });
}

void LogindLockSource::listenTo(const QString& path) {
    // Set before anything else here, since the relay's match and the property calls all address
    // this path.
    sessionPath_ = path;
    relay_ = std::make_unique<DbusSignalRelay>(
        bus_,
        DbusSignalRelay::Match{QString::fromLatin1(service), sessionPath_,
                               QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged")},
        [this](const QDBusMessage& message) { onPropertiesChanged(message); });
    // Asked for only after the relay exists, so that a change between the two steps is heard as a
    // signal. The answer then fills in only what no signal has set.
    readInitialValues();
    finding_ = false;
}

LogindLockSource::~LogindLockSource() = default;

void LogindLockSource::onPropertiesChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    // PropertiesChanged carries the interface name, the changed values and the names of
    // invalidated properties. The same object can signal for other interfaces, whose properties
    // are not ours to read.
    if (args.size() < 3 || args.at(0).toString() != QString::fromLatin1(sessionInterface)) {
        return;
    }
    const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
    const QStringList invalidated = args.at(2).toStringList();
    // Activity first, then the lock: when both change at once, the lock state is the last word.
    for (const QString& property : {kActive, kLockedHint}) {
        // For example, after Active false and LockedHint false, a signal with both true reports
        // sessionBecameActive and then screenLocked, leaving observers on locked. In the reverse
        // order the activity report would be held back, because the lock would already be stored.
        if (const auto found = changed.constFind(property); found != changed.constEnd()) {
            report(property, unwrapped(found.value()));
        } else if (invalidated.contains(property)) {
            // The answer comes in a later turn of the event loop, so a fetched property is
            // reported after one whose value the signal carried, whatever the order of this loop.
            fetch(property);
        }
    }
}

void LogindLockSource::fetch(const QString& property) {
    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(service), sessionPath_,
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
    call << QString::fromLatin1(sessionInterface) << property;
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, fetchTimeoutMs), fetches_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, fetches_.get(),
                     [this, property](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *finished;
                         // A failed read reports nothing, and the last value heard goes on
                         // counting in isLocked().
                         if (!reply.isError()) {
                             report(property, reply.value().variant());
                         }
                     });
}

void LogindLockSource::readInitialValues() {
    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(service), sessionPath_,
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("GetAll"));
    call << QString::fromLatin1(sessionInterface);
    auto* watcher =
        new QDBusPendingCallWatcher(bus_.asyncCall(call, fetchTimeoutMs), fetches_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, fetches_.get(),
                     [this](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QVariantMap> reply = *finished;
                         if (reply.isError()) {
                             return;
                         }
                         const QVariantMap values = reply.value();
                         // A change heard meanwhile is newer than this answer.
                         const auto seed = [&](const QString& name, std::optional<bool>& field) {
                             // A property missing from the answer yields an invalid QVariant, so
                             // its field stays unknown instead of turning false.
                             const QVariant value = unwrapped(values.value(name));
                             if (!field && value.metaType().id() == QMetaType::Bool) {
                                 field = value.toBool();
                             }
                         };
                         // Written straight to the fields, bypassing report(), so that the state
                         // found at start raises no event but still counts when a later unlock is
                         // judged.
                         seed(kLockedHint, lockedHint_);
                         seed(kActive, active_);
                     });
}

bool LogindLockSource::isLocked() const {
    // With nothing known this is false || !true, so not locked. LockedHint false with Active false
    // gives false || !false, so locked.
    return lockedHint_.value_or(false) || !active_.value_or(true);
}

void LogindLockSource::report(const QString& property, const QVariant& value) {
    // A value that is not a bool is dropped before it can change the stored state.
    if (value.metaType().id() != QMetaType::Bool || !deliver_) {
        return;
    }
    const bool on = value.toBool();
    SessionEvent event{};
    if (property == kLockedHint) {
        // Stored before the isLocked() check below, which has to judge the state including this
        // change.
        lockedHint_ = on;
        event = on ? SessionEvent::screenLocked : SessionEvent::screenUnlocked;
    } else if (property == kActive) {
        active_ = on;
        event = on ? SessionEvent::sessionBecameActive : SessionEvent::sessionResignedActive;
    } else {
        return;
    }
    const bool unlocking =
        event == SessionEvent::screenUnlocked || event == SessionEvent::sessionBecameActive;
    // With LockedHint true and Active false, Active turning true stores the value but reports
    // nothing, as the hint still says locked. When LockedHint then turns false, screenUnlocked
    // goes out; the withheld sessionBecameActive is not sent afterwards. Locking reports skip this
    // check, and repeated values are not filtered.
    if (unlocking && isLocked()) {
        return;
    }
    deliver_(event);
}

}  // namespace lumeto::linux_platform
