// SPDX-License-Identifier: MIT
#include "platform/linux/input/mutter_remote_desktop_input_poster.h"

#include "platform/linux/dbus/name_owner.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <string>

namespace lumeto::linux_platform {

namespace {

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

bool isError(const QDBusMessage& reply) {
    return reply.type() != QDBusMessage::ReplyMessage;
}

// The D-Bus error of a failed call, for the failure text; a call that never got an answer
// names that instead.
std::string errorName(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage && !reply.errorName().isEmpty()) {
        return reply.errorName().toStdString();
    }
    return "no reply";
}

// The session, or the compositor that held it, no longer exists. GLib services answer a call
// to an object that is gone with UnknownMethod.
bool sessionIsGone(const QDBusMessage& reply) {
    static const QString gone[] = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
    };
    if (reply.type() != QDBusMessage::ErrorMessage) {
        return false;
    }
    for (const QString& name : gone) {
        if (reply.errorName() == name) {
            return true;
        }
    }
    return false;
}

// The compositor answered, and the answer is no.
bool isRefusal(const QDBusMessage& reply) {
    static const QString refusals[] = {
        QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
        QStringLiteral("org.freedesktop.DBus.Error.AuthFailed"),
        QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
        QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"),
    };
    if (reply.type() != QDBusMessage::ErrorMessage) {
        return false;
    }
    for (const QString& name : refusals) {
        if (reply.errorName() == name) {
            return true;
        }
    }
    return false;
}

InputStatus startFailure(const QDBusMessage& reply) {
    return InputStatus::failed("Failed to start a GNOME remote desktop session (" +
                               errorName(reply) + ")");
}

}  // namespace

MutterRemoteDesktopInputPoster::MutterRemoteDesktopInputPoster(const QString& sessionBusAddress)
    : bus_(sessionBusAddress, QStringLiteral("mutter-remote-desktop")) {}

MutterRemoteDesktopInputPoster::~MutterRemoteDesktopInputPoster() {
    const std::lock_guard lock(mutex_);
    stopSession();
}

bool MutterRemoteDesktopInputPoster::isAvailable() {
    QDBusConnection& bus = bus_.get();
    if (!hasOwner(bus, text(service))) {
        return false;
    }
    const auto call = QDBusMessage::createMethodCall(
        text(service), text(path), QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (isError(reply) || reply.arguments().isEmpty()) {
        return false;
    }
    const QString xml = reply.arguments().constFirst().toString();
    return xml.contains(QStringLiteral("<interface name=\"%1\"").arg(text(interface)));
}

QString MutterRemoteDesktopInputPoster::sessionPath() const {
    const std::lock_guard lock(mutex_);
    return session_ ? session_->path : QString();
}

InputStatus MutterRemoteDesktopInputPoster::openPointerSource() {
    const std::lock_guard lock(mutex_);
    const InputStatus status = ensureSession();
    if (status.ok) {
        motion_.begin();
    }
    return status;
}

InputStatus MutterRemoteDesktopInputPoster::postPointerMoved(Point point) {
    const std::lock_guard lock(mutex_);
    const Point move = motion_.moveTo(point);
    return notify(QStringLiteral("NotifyPointerMotionRelative"), {move.x, move.y},
                  "send pointer motion");
}

bool MutterRemoteDesktopInputPoster::canPostF15() {
    const std::lock_guard lock(mutex_);
    return ensureSession().ok;
}

void MutterRemoteDesktopInputPoster::postF15(KeyDirection direction) {
    const std::lock_guard lock(mutex_);
    // The key press has no way to report a failure; the idle clock shows it.
    notify(QStringLiteral("NotifyKeyboardKeycode"), {f15Keycode, direction == KeyDirection::down},
           "send the F15 key");
}

InputStatus MutterRemoteDesktopInputPoster::ensureSession() {
    if (session_) {
        // A restarted compositor owns the name under a new unique name; the old session died
        // with the old process.
        const QDBusConnectionInterface* names = bus_.get().interface();
        const QDBusReply<QString> owner =
            names != nullptr ? names->serviceOwner(text(service)) : QDBusReply<QString>();
        if (owner.isValid() && owner.value() == session_->owner) {
            return InputStatus::success();
        }
        session_.reset();
    }
    return createSession();
}

InputStatus MutterRemoteDesktopInputPoster::createSession() {
    QDBusConnection& bus = bus_.get();
    const auto create = QDBusMessage::createMethodCall(text(service), text(path), text(interface),
                                                       QStringLiteral("CreateSession"));
    const QDBusMessage created = bus.call(create, QDBus::Block, callTimeoutMs);
    if (isError(created) || created.arguments().isEmpty()) {
        refused_ = isRefusal(created);
        return startFailure(created);
    }
    // Later calls go to the process that made the session, by its unique name: should the
    // compositor restart, they fail at once instead of reaching a stranger's session.
    Session session{created.service(),
                    qvariant_cast<QDBusObjectPath>(created.arguments().constFirst()).path()};
    if (session.path.isEmpty()) {
        return InputStatus::failed(
            "Failed to start a GNOME remote desktop session (no session path)");
    }
    auto start = QDBusMessage::createMethodCall(session.owner, session.path, text(sessionInterface),
                                                QStringLiteral("Start"));
    const QDBusMessage started = bus.call(start, QDBus::Block, callTimeoutMs);
    if (isError(started)) {
        refused_ = isRefusal(started);
        session_ = session;
        stopSession();
        return startFailure(started);
    }
    refused_ = false;
    session_ = session;
    return InputStatus::success();
}

void MutterRemoteDesktopInputPoster::stopSession() {
    if (!session_) {
        return;
    }
    callSession(QStringLiteral("Stop"), {});
    session_.reset();
}

QDBusMessage MutterRemoteDesktopInputPoster::callSession(const QString& method,
                                                         const QVariantList& args) {
    auto call = QDBusMessage::createMethodCall(session_->owner, session_->path,
                                               text(sessionInterface), method);
    call.setArguments(args);
    return bus_.get().call(call, QDBus::Block, callTimeoutMs);
}

InputStatus MutterRemoteDesktopInputPoster::notify(const QString& method, const QVariantList& args,
                                                   const char* what) {
    // A restart shows as a failed call here (the calls go to the old process's unique name),
    // so the name owner is not asked again for every step.
    if (!session_) {
        const InputStatus ready = createSession();
        if (!ready.ok) {
            return ready;
        }
    }
    QDBusMessage reply = callSession(method, args);
    if (sessionIsGone(reply)) {
        session_.reset();
        const InputStatus again = createSession();
        if (!again.ok) {
            return again;
        }
        reply = callSession(method, args);
    }
    if (isError(reply)) {
        return InputStatus::failed(std::string("Failed to ") + what +
                                   " through GNOME remote desktop (" + errorName(reply) + ")");
    }
    return InputStatus::success();
}

}  // namespace lumeto::linux_platform
