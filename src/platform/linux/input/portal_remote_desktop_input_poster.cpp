// SPDX-License-Identifier: MIT
#include "platform/linux/input/portal_remote_desktop_input_poster.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <chrono>

#include "platform/linux/dbus/name_owner.h"
#include "platform/linux/input/portal_session_starter.h"

namespace lumeto::linux_platform {

namespace {

using Phase = PortalSessionState::Phase;

// Posts input with blocking portal calls on the caller's thread, while a starter object on its own
// thread sets up the session on the same connection. The two meet in state_: its mutex guards the
// phase, session handle, token and failure, and its condition variable wakes a caller waiting for
// a start. openPointerSource() comes before the pointer moves, as it makes sure of the session and
// resets the motion origin. A post that finds the session gone puts the phase back to idle, so a
// later call can start again.
constexpr unsigned keyboardAndPointer = 1 | 2;

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// The portal no longer knows the session (it restarted, or closed the session).
bool sessionIsGone(const QDBusMessage& reply) {
    // Just these errors end the session. Any other, such as a timeout, fails the one post and
    // leaves the phase at started.
    static const QString gone[] = {
        QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
    };
    for (const QString& name : gone) {
        if (reply.errorName() == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

PortalRemoteDesktopInputPoster::PortalRemoteDesktopInputPoster(const QString& sessionBusAddress,
                                                               RestoreTokenStore& tokens,
                                                               int startWaitMs)
    : bus_(sessionBusAddress, QStringLiteral("portal-remote-desktop")),
      tokens_(tokens),
      startWaitMs_(startWaitMs) {
    // The token is read before the thread starts, so no lock is needed yet. The starter has no
    // parent, which moveToThread() requires, and its calls must be queued to it from here on.
    state_.token = tokens_.load();
    starter_ = new PortalSessionStarter(bus_.get(), state_, tokens_);
    starter_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("lumeto-portal"));
    thread_.start();
}

PortalRemoteDesktopInputPoster::~PortalRemoteDesktopInputPoster() {
    PortalSessionStarter* starter = starter_;
    // Closing has to run on the starter's thread, and the blocking connection holds the destructor
    // until it has. Run on thread_ itself, this would deadlock. Once wait() returns, no event loop
    // can still deliver to the starter, so it can be deleted from here.
    QMetaObject::invokeMethod(
        starter, [starter] { starter->close(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete starter_;
}

bool PortalRemoteDesktopInputPoster::isAvailable() {
    QDBusConnection& bus = bus_.get();
    // Asked first because a method call to a name without an owner can make the bus start the
    // service.
    if (!hasOwner(bus, text(service))) {
        return false;
    }
    auto call = QDBusMessage::createMethodCall(text(service), text(path),
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
    call.setArguments({text(interface), QStringLiteral("AvailableDeviceTypes")});
    const QDBusReply<QDBusVariant> types = bus.call(call, QDBus::Block, callTimeoutMs);
    if (!types.isValid()) {
        return false;
    }
    bool isNumber = false;
    const unsigned available = types.value().variant().toUInt(&isNumber);
    // Both bits must be set: 3 or 7 passes, while 1 (no pointer) or 2 (no keyboard) fails.
    return isNumber && (available & keyboardAndPointer) == keyboardAndPointer;
}

void PortalRemoteDesktopInputPoster::requestSession() {
    {
        const std::lock_guard lock(state_.mutex);
        if (state_.phase != Phase::idle) {
            return;
        }
        // Set under the same lock as the check, before the start is queued, so a second caller
        // sees starting and returns instead of queueing another start.
        state_.phase = Phase::starting;
        state_.failure.clear();
    }
    PortalSessionStarter* starter = starter_;
    QMetaObject::invokeMethod(
        starter, [starter] { starter->start(); }, Qt::QueuedConnection);
}

PortalRemoteDesktopInputPoster::State PortalRemoteDesktopInputPoster::state() {
    const std::lock_guard lock(state_.mutex);
    switch (state_.phase) {
        case Phase::idle:
            return State::idle;
        case Phase::starting:
            return State::starting;
        case Phase::started:
            return State::started;
    }
    return State::idle;
}

bool PortalRemoteDesktopInputPoster::hasRestoreToken() {
    const std::lock_guard lock(state_.mutex);
    return !state_.token.empty();
}

std::string PortalRemoteDesktopInputPoster::lastFailure() {
    const std::lock_guard lock(state_.mutex);
    return state_.failure;
}

bool PortalRemoteDesktopInputPoster::ensureStarted() {
    bool mustRequest = false;
    {
        const std::lock_guard lock(state_.mutex);
        if (state_.phase == Phase::started) {
            return true;
        }
        // Without a token the start would put the consent dialog in front of the user while
        // they are away; that is the permission prompt's job.
        mustRequest = state_.phase == Phase::idle && !state_.token.empty();
    }
    // Called after the lock is released, because requestSession() takes the same mutex, which is
    // not recursive. It checks the phase again, so a start made by another thread in between is
    // not doubled.
    if (mustRequest) {
        requestSession();
    }
    std::unique_lock lock(state_.mutex);
    // If the phase is idle, as when there is no token, the condition already holds and this
    // returns false without waiting. When the time runs out the start goes on, and a later call
    // can find the session started.
    state_.changed.wait_for(lock, std::chrono::milliseconds(startWaitMs_),
                            [this] { return state_.phase != Phase::starting; });
    return state_.phase == Phase::started;
}

InputStatus PortalRemoteDesktopInputPoster::openPointerSource() {
    if (ensureStarted()) {
        motion_.begin();
        return InputStatus::success();
    }
    const std::lock_guard lock(state_.mutex);
    // A running start is reported first; its request has cleared the failure of the one before.
    // The last message serves when no failure is recorded, for instance when no session was ever
    // requested.
    if (state_.phase == Phase::starting) {
        return InputStatus::failed(
            "Failed to open the remote desktop portal session: still waiting for the user");
    }
    if (!state_.failure.empty()) {
        return InputStatus::failed(state_.failure);
    }
    return InputStatus::failed(
        "Failed to open the remote desktop portal session: the user has not allowed it yet");
}

InputStatus PortalRemoteDesktopInputPoster::postPointerMoved(Point point) {
    // The path starts at (0, 1000), so a first point of (5, 1000) is sent as (5, 0), and a next
    // one of (5, 998) as (0, -2). The point is remembered whether or not the call succeeds.
    const Point move = motion_.moveTo(point);
    return notify(QStringLiteral("NotifyPointerMotion"), {move.x, move.y}, "send pointer motion");
}

bool PortalRemoteDesktopInputPoster::canPostF15() {
    return ensureStarted();
}

void PortalRemoteDesktopInputPoster::postF15(KeyDirection direction) {
    // The key press has no way to report a failure; the idle clock shows it.
    const unsigned pressed = direction == KeyDirection::down ? 1U : 0U;
    notify(QStringLiteral("NotifyKeyboardKeycode"), {f15Keycode, pressed}, "send the F15 key");
}

InputStatus PortalRemoteDesktopInputPoster::notify(const QString& method,
                                                   const QVariantList& arguments,
                                                   const char* what) {
    // The handle is copied so that the mutex is free during the call, which can block for up to
    // callTimeoutMs; the starter needs it to publish changes. It stays empty unless the phase is
    // started.
    QString session;
    {
        const std::lock_guard lock(state_.mutex);
        if (state_.phase == Phase::started) {
            session = state_.session;
        }
    }
    const std::string failure =
        std::string("Failed to ") + what + " through the remote desktop portal";
    if (session.isEmpty()) {
        return InputStatus::failed(failure + " (no session)");
    }
    auto call = QDBusMessage::createMethodCall(text(service), text(path), text(interface), method);
    // The session handle and an empty options map come before the method's own arguments: pressing
    // F15 sends the session, {}, 185, 1.
    QVariantList all{QVariant::fromValue(QDBusObjectPath(session)), QVariantMap()};
    all.append(arguments);
    call.setArguments(all);
    const QDBusMessage reply = bus_.get().call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return InputStatus::success();
    }
    if (sessionIsGone(reply)) {
        {
            const std::lock_guard lock(state_.mutex);
            // Another session may have started while this call was waiting, so the state is reset
            // only if it still holds the handle that failed. The token is kept, which lets
            // ensureStarted() restore the session.
            if (state_.phase == Phase::started && state_.session == session) {
                state_.phase = Phase::idle;
                state_.session.clear();
                state_.failure = failure + " (" + reply.errorName().toStdString() + ")";
            }
        }
        state_.changed.notify_all();
    }
    const std::string name =
        reply.errorName().isEmpty() ? std::string("no reply") : reply.errorName().toStdString();
    return InputStatus::failed(failure + " (" + name + ")");
}

}  // namespace lumeto::linux_platform
