// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "platform/global_shortcut.h"

namespace lumeto::linux_platform {

// A global shortcut through the desktop portal (org.freedesktop.portal.GlobalShortcuts, as KDE
// Plasma offers it since 5.27): CreateSession, then BindShortcuts with our keys as the preferred
// trigger (the desktop may show its own dialog and let the user pick others), then an Activated
// signal per press. Each step answers with a Response on a request object whose path we name,
// so we listen to it before calling. Runs on the main thread; every call is asynchronous.
class PortalGlobalShortcut final : public QObject, public GlobalShortcut {
    Q_OBJECT

  public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    static constexpr const char* interface = "org.freedesktop.portal.GlobalShortcuts";
    // The one shortcut we bind, as the portal and the desktop's settings know it.
    static constexpr const char* shortcutId = "toggle-monitoring";
    static constexpr int callTimeoutMs = 5000;

    explicit PortalGlobalShortcut(QDBusConnection bus);
    ~PortalGlobalShortcut() override;
    PortalGlobalShortcut(const PortalGlobalShortcut&) = delete;
    PortalGlobalShortcut& operator=(const PortalGlobalShortcut&) = delete;

    // The portal runs and its GlobalShortcuts interface answers with a version.
    bool isAvailable() override;
    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void bind(const std::string& trigger, const std::string& description) override;
    void unbind() override;
    ShortcutStatus status() const override { return status_; }

  private Q_SLOTS:
    void onResponse(const QDBusMessage& message);
    void onActivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);

  private:
    enum class Step { none, createSession, bindShortcuts };

    void callStep(Step step, const QString& method, QVariantList arguments, QVariantMap options);
    void stopListening();
    // Drops our subscriptions to the session and, with `askPortal`, asks the portal to close it.
    void closeSession(bool askPortal = true);
    void fail(const std::string& why);
    void setStatus(ShortcutStatus status);
    // Our shortcut's trigger description in a list of shortcuts (a(sa{sv})); empty when absent.
    static QString triggerIn(const QVariant& shortcuts);
    QString nextToken();

    QDBusConnection bus_;
    Handlers handlers_;
    ShortcutStatus status_;
    std::string askedTrigger_;   // our keys in the settings' form
    std::string portalTrigger_;  // the same in the portal's form
    std::string description_;
    Step step_ = Step::none;
    QString requestPath_;
    QString session_;
    unsigned counter_ = 0;
};

}  // namespace lumeto::linux_platform
