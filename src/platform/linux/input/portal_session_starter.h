// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <string>

#include "platform/linux/input/portal_session_state.h"
#include "platform/linux/input/restore_token_store.h"

namespace lumeto::linux_platform {

// Starts a remote desktop session through the desktop portal: CreateSession, SelectDevices
// (keyboard and pointer, kept until the user revokes it, with the restore token when there is
// one), then Start, which shows the user's consent dialog unless the token restores an earlier
// consent. Each step answers with a Response signal on a request object whose path we name
// ourselves, so we listen to it before calling. Lives on a thread with an event loop of its
// own and touches the shared state only under its mutex.
class PortalSessionStarter : public QObject {
    Q_OBJECT

  public:
    PortalSessionStarter(QDBusConnection bus, PortalSessionState& state, RestoreTokenStore& tokens);

    // Begins the steps; the caller has set the phase to starting. On this object's thread.
    void start();
    // Closes the session we hold, if any. On this object's thread.
    void close();

  private Q_SLOTS:
    void onResponse(const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);

  private:
    enum class Step { none, createSession, selectDevices, start };

    // Calls `method` with `arguments` followed by the options (to which the handle token is
    // added), after subscribing to the Response of the request the portal will make.
    void callStep(Step step, const QString& method, QVariantList arguments, QVariantMap options);
    void stopListening();
    void fail(const std::string& why);
    void closeSessionHandle(const QString& handle);
    QString nextToken();

    QDBusConnection bus_;
    PortalSessionState& state_;
    RestoreTokenStore& tokens_;
    Step step_ = Step::none;
    QString requestPath_;
    QString session_;
    bool usedToken_ = false;
    unsigned counter_ = 0;
};

}  // namespace lumeto::linux_platform
