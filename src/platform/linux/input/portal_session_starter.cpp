// SPDX-License-Identifier: MIT
#include "platform/linux/input/portal_session_starter.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <utility>

#include "platform/linux/input/portal_handles.h"
#include "platform/linux/input/portal_remote_desktop_input_poster.h"

namespace lumeto::linux_platform {

namespace {

using Poster = PortalRemoteDesktopInputPoster;

// Runs the start as a chain of asynchronous calls: start() sends the first, and each successful
// Response makes onResponse() send the next through callStep(), until the last one publishes the
// session and its new token. The current step, request path and session handle belong to the
// starter's thread and need no lock; what other threads read is copied into the shared state under
// its mutex. A failed call or Response ends in fail(), which closes a half-made session and
// returns the phase to idle. Later, a Closed signal also returns it to idle.
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Device types of the remote desktop portal, and how long the user's consent is kept.
constexpr unsigned keyboardDevice = 1;
constexpr unsigned pointerDevice = 2;
constexpr unsigned persistUntilRevoked = 2;

// Response codes of a portal request.
constexpr unsigned responseSuccess = 0;
constexpr unsigned responseCancelled = 1;

const std::string startFailure = "Failed to start the remote desktop portal session";

QString textOf(const QVariant& value) {
    // The handle is accepted as an object path or as a plain string. A missing value gives an
    // empty string, which the createSession step treats as a failure.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

QVariantMap resultsOf(const QDBusMessage& message) {
    // A Response carries the code first and the results second. Without results the map is empty,
    // and lookups in it give invalid values rather than fail.
    if (message.arguments().size() < 2) {
        return {};
    }
    const QVariant results = message.arguments().at(1);
    // Qt D-Bus delivers a nested map still marshalled, as a QDBusArgument, which has to be cast to
    // be read.
    if (results.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(results.value<QDBusArgument>());
    }
    return results.toMap();
}

}  // namespace

PortalSessionStarter::PortalSessionStarter(QDBusConnection bus, PortalSessionState& state,
                                           RestoreTokenStore& tokens)
    : bus_(std::move(bus)), state_(state), tokens_(tokens) {}

QString PortalSessionStarter::nextToken() {
    // The counter is never reset, so a later start does not reuse the paths of an earlier one. The
    // first start uses lumeto1 for the session and lumeto2 for its first request.
    return QStringLiteral("lumeto%1").arg(++counter_);
}

void PortalSessionStarter::start() {
    // Until the token is sent in this attempt, a failure says nothing about it and must not
    // discard it.
    usedToken_ = false;
    if (!session_.isEmpty()) {
        // A session the poster found gone; close what may be left of it.
        bus_.disconnect(QString(), session_, sessionInterface, QStringLiteral("Closed"), this,
                        SLOT(onSessionClosed(QDBusMessage)));
        closeSessionHandle(session_);
        session_.clear();
    }
    if (!bus_.isConnected()) {
        fail(startFailure + " (no session bus)");
        return;
    }
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), nextToken());
    callStep(Step::createSession, QStringLiteral("CreateSession"), {}, options);
}

void PortalSessionStarter::callStep(Step step, const QString& method, QVariantList arguments,
                                    QVariantMap options) {
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);

    // The step and path are set before the call goes out, since onResponse() drops a signal that
    // does not match them. With the bus name ":1.42" and the token "lumeto2", the path ends in
    // "/request/1_42/lumeto2".
    step_ = step;
    requestPath_ = portalRequestPath(bus_.baseService(), token);
    bus_.connect(QString(), requestPath_, requestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(QDBusMessage)));

    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(Poster::service),
                                               QString::fromLatin1(Poster::path),
                                               QString::fromLatin1(Poster::interface), method);
    call.setArguments(arguments);
    // The reply to the call only names the request object or reports an error; the outcome of the
    // step comes in the Response.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, Poster::callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, step](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // The Response may be handled before this reply. The chain has then moved on, and
                // a late reply must not disturb the next step.
                if (step_ != step) {
                    return;
                }
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    fail(startFailure + " (" + reply.error().name().toStdString() + ")");
                    return;
                }
                // Portals older than the handle token scheme choose the path themselves.
                const QString handle = reply.value().path();
                if (handle != requestPath_) {
                    stopListening();
                    // stopListening() has just reset the step, so it is set again; otherwise
                    // onResponse() would ignore the signal from the new path.
                    step_ = step;
                    requestPath_ = handle;
                    bus_.connect(QString(), requestPath_, requestInterface,
                                 QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
                }
            });
}

void PortalSessionStarter::stopListening() {
    if (!requestPath_.isEmpty()) {
        bus_.disconnect(QString(), requestPath_, requestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(QDBusMessage)));
    }
    // With the path and step cleared, a Response already on its way is ignored.
    requestPath_.clear();
    step_ = Step::none;
}

void PortalSessionStarter::onResponse(const QDBusMessage& message) {
    if (message.path() != requestPath_ || step_ == Step::none || message.arguments().isEmpty()) {
        return;
    }
    // Copied first, because stopListening() sets step_ to none and the switch below still needs to
    // know which step was answered.
    const Step step = step_;
    stopListening();

    const unsigned code = message.arguments().constFirst().toUInt();
    if (code != responseSuccess) {
        fail(startFailure + (code == responseCancelled ? ": the user cancelled it"
                                                       : ": the portal ended the request"));
        return;
    }
    const QVariantMap results = resultsOf(message);
    switch (step) {
        case Step::createSession: {
            // Kept from here on so that fail() can close the session if a later step goes wrong.
            session_ = textOf(results.value(QStringLiteral("session_handle")));
            if (session_.isEmpty()) {
                fail(startFailure + ": no session handle");
                return;
            }
            QVariantMap options;
            options.insert(QStringLiteral("types"), keyboardDevice | pointerDevice);
            options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
            std::string token;
            {
                const std::lock_guard lock(state_.mutex);
                // Copied under the lock and used after it, so the mutex is not held while the next
                // call is made.
                token = state_.token;
            }
            if (!token.empty()) {
                options.insert(QStringLiteral("restore_token"), QString::fromStdString(token));
                // From now until the session starts, any failure, including the user cancelling,
                // makes fail() drop the token.
                usedToken_ = true;
            }
            callStep(Step::selectDevices, QStringLiteral("SelectDevices"),
                     {QVariant::fromValue(QDBusObjectPath(session_))}, options);
            return;
        }
        case Step::selectDevices:
            callStep(Step::start, QStringLiteral("Start"),
                     {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {});
            return;
        case Step::start: {
            // Tokens are single-use: the one just used is spent whether or not a new one came.
            const std::string token =
                results.value(QStringLiteral("restore_token")).toString().toStdString();
            bus_.connect(QString(), session_, sessionInterface, QStringLiteral("Closed"), this,
                         SLOT(onSessionClosed(QDBusMessage)));
            {
                const std::lock_guard lock(state_.mutex);
                state_.phase = PortalSessionState::Phase::started;
                state_.session = session_;
                state_.token = token;
                state_.failure.clear();
            }
            // Saved even when empty, so that the store does not go on holding the spent token. The
            // mutex is already released, so the store's work does not hold up other threads.
            tokens_.save(token);
            // Wakes ensureStarted(), which waits for the phase to leave starting.
            state_.changed.notify_all();
            return;
        }
        case Step::none:
            return;
    }
}

void PortalSessionStarter::onSessionClosed(const QDBusMessage& message) {
    if (message.path() != session_ || session_.isEmpty()) {
        return;
    }
    bus_.disconnect(QString(), session_, sessionInterface, QStringLiteral("Closed"), this,
                    SLOT(onSessionClosed(QDBusMessage)));
    session_.clear();
    {
        const std::lock_guard lock(state_.mutex);
        // If a post has already found the session gone, the phase is idle and the failure it
        // recorded is kept. A phase of starting is left alone too, as a new start is already
        // queued.
        if (state_.phase == PortalSessionState::Phase::started) {
            state_.phase = PortalSessionState::Phase::idle;
            state_.session.clear();
            state_.failure = "The remote desktop portal session was closed";
        }
    }
    state_.changed.notify_all();
}

void PortalSessionStarter::close() {
    stopListening();
    if (!session_.isEmpty()) {
        // Unsubscribed first, so that our own Close does not come back as a session closed by the
        // portal.
        bus_.disconnect(QString(), session_, sessionInterface, QStringLiteral("Closed"), this,
                        SLOT(onSessionClosed(QDBusMessage)));
        const auto call =
            QDBusMessage::createMethodCall(QString::fromLatin1(Poster::service), session_,
                                           sessionInterface, QStringLiteral("Close"));
        // Blocking, unlike closeSessionHandle(): the poster's destructor waits for this and then
        // stops the thread. The timeout bounds the wait if the portal does not answer.
        bus_.call(call, QDBus::Block, Poster::callTimeoutMs);
        session_.clear();
    }
    {
        const std::lock_guard lock(state_.mutex);
        state_.phase = PortalSessionState::Phase::idle;
        state_.session.clear();
    }
    state_.changed.notify_all();
}

void PortalSessionStarter::fail(const std::string& why) {
    // Read before the flag is reset below. It is false for failures before SelectDevices, such as
    // a missing bus connection, and the token then survives for the next try.
    const bool tokenSeen = usedToken_;
    stopListening();
    if (!session_.isEmpty()) {
        closeSessionHandle(session_);
        session_.clear();
    }
    usedToken_ = false;
    {
        const std::lock_guard lock(state_.mutex);
        // The phase goes to idle together with the reason, so a waiter that wakes finds both, and
        // requestSession() can start again.
        state_.phase = PortalSessionState::Phase::idle;
        state_.session.clear();
        state_.failure = why;
        // The portal saw the token and did not let it restore the session: it is no good.
        if (tokenSeen) {
            state_.token.clear();
        }
    }
    if (tokenSeen) {
        tokens_.save({});
    }
    state_.changed.notify_all();
}

void PortalSessionStarter::closeSessionHandle(const QString& handle) {
    const auto call = QDBusMessage::createMethodCall(QString::fromLatin1(Poster::service), handle,
                                                     sessionInterface, QStringLiteral("Close"));
    // The reply is not awaited and an error is ignored: start() and fail() must not block here,
    // and the session may already be gone.
    bus_.asyncCall(call, Poster::callTimeoutMs);
}

}  // namespace lumeto::linux_platform
