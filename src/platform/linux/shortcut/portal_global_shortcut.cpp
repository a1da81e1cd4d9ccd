// SPDX-License-Identifier: MIT
#include "platform/linux/shortcut/portal_global_shortcut.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>
#include <utility>
#include <variant>

#include "platform/linux/dbus/name_owner.h"
#include "platform/linux/input/portal_handles.h"
#include "platform/linux/shortcut/shortcut_keys.h"

namespace lumeto::linux_platform {

namespace {

// One entry of the portal's shortcut lists, a(sa{sv}): an id and its properties.
struct PortalShortcut {
    // This is compared with shortcutId in triggerIn to find our entry among those the portal
    // returns.
    QString id;
    // Holds description and preferred_trigger on the way out; triggerIn reads trigger_description
    // on the way back.
    QVariantMap properties;
};

}  // namespace

}  // namespace lumeto::linux_platform

// The macro must stand at global scope and before the type is first used in a QVariant, so the
// namespace is closed above and reopened below.
Q_DECLARE_METATYPE(lumeto::linux_platform::PortalShortcut)

namespace lumeto::linux_platform {

namespace {

// Writes the fields in the order of the D-Bus signature (sa{sv}). Qt derives the type's signature
// from this operator at registration, so a change of order or type changes what goes on the wire.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Must mirror operator<< field for field, or replies would be read out of step with their
// signature.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Runs its body once per process through the static's initializer, however many shortcuts are
// constructed. The element type is registered before the list, because the list's signature
// a(sa{sv}) is built from the element's.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    (void)registered;
}

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Response codes of a portal request.
constexpr unsigned responseSuccess = 0;
constexpr unsigned responseCancelled = 1;

// Gives the same plain text for an object path and a string. Handles can come as either type, and
// toString() alone gives nothing for a QDBusObjectPath.
QString textOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

// Takes the second argument of a Response, the a{sv} after the code, whether it is still
// marshalled or already a map. With fewer than two arguments the map is empty: onResponse then
// fails the createSession step for want of a handle, while the bindShortcuts step falls back to
// the keys we asked for.
QVariantMap resultsOf(const QDBusMessage& message) {
    if (message.arguments().size() < 2) {
        return {};
    }
    const QVariant results = message.arguments().at(1);
    if (results.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(results.value<QDBusArgument>());
    }
    return results.toMap();
}

}  // namespace

// The types are registered here because bind() later marshals a QList<PortalShortcut>, which
// QtDBus can do only for registered types.
PortalGlobalShortcut::PortalGlobalShortcut(QDBusConnection bus) : bus_(std::move(bus)) {
    registerTypes();
}

// The Close call is sent without waiting for its answer, so destruction does not block on the
// portal.
PortalGlobalShortcut::~PortalGlobalShortcut() {
    stopListening();
    closeSession();
}

// Each call uses up a number, so no two requests of this object share a path. A first bind takes
// lumeto_shortcut1 for the session, lumeto_shortcut2 for the CreateSession request and
// lumeto_shortcut3 for BindShortcuts.
QString PortalGlobalShortcut::nextToken() {
    return QStringLiteral("lumeto_shortcut%1").arg(++counter_);
}

bool PortalGlobalShortcut::isAvailable() {
    // Checked first so that a portal without an owner on the bus costs no property call.
    if (!hasOwner(bus_, text(service))) {
        return false;
    }
    auto call = QDBusMessage::createMethodCall(text(service), text(path),
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
    call.setArguments({text(interface), QStringLiteral("version")});
    // Unlike the binding steps, this call blocks the caller, for up to callTimeoutMs (5000 ms).
    const QDBusReply<QDBusVariant> version = bus_.call(call, QDBus::Block, callTimeoutMs);
    if (!version.isValid()) {
        return false;
    }
    bool isNumber = false;
    // The conversion sets isNumber before the right side of && reads it, so the order of the two
    // operands matters.
    return version.value().variant().toUInt(&isNumber) >= 1 && isNumber;
}

void PortalGlobalShortcut::bind(const std::string& trigger, const std::string& description) {
    // The old request and session go before the new trigger is even parsed, so a bad trigger also
    // ends the previous binding. A late Response to the old request no longer matches requestPath_
    // and is dropped.
    stopListening();
    closeSession();
    const auto parsed = parseShortcut(trigger);
    if (const auto* why = std::get_if<std::string>(&parsed)) {
        fail(*why);
        return;
    }
    const auto& keys = std::get<ShortcutKeys>(parsed);
    askedTrigger_ = keys.text();
    portalTrigger_ = keys.portalTrigger();
    description_ = description;
    if (!bus_.isConnected()) {
        fail("The desktop portal cannot bind " + askedTrigger_ + ": no session bus");
        return;
    }
    // From here the outcome arrives through statusChanged: onResponse moves the phase to bound, or
    // fail() to failed.
    setStatus({ShortcutStatus::Phase::binding, {}, {}});
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), nextToken());
    callStep(Step::createSession, QStringLiteral("CreateSession"), {}, options);
}

void PortalGlobalShortcut::unbind() {
    stopListening();
    closeSession();
    if (status_.phase != ShortcutStatus::Phase::unbound) {
        setStatus({});
    }
}

// Sends one portal method and records step_ and requestPath_ as the request being waited for. The
// options go last in the argument list, with the handle token added, so callers pass only the
// arguments before them. One request is tracked at a time: the previous one must have been dropped
// with stopListening().
void PortalGlobalShortcut::callStep(Step step, const QString& method, QVariantList arguments,
                                    QVariantMap options) {
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);

    step_ = step;
    requestPath_ = portalRequestPath(bus_.baseService(), token);
    // Subscribing before the call matters: the Response may come right after the portal handles
    // the method, and a later subscription could miss it.
    bus_.connect(QString(), requestPath_, requestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(QDBusMessage)));

    auto call = QDBusMessage::createMethodCall(text(service), text(path), text(interface), method);
    call.setArguments(arguments);
    // The timeout covers only the method's reply, which carries the request path. The Response may
    // take as long as the user needs in a dialog.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    const QString asked = requestPath_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, step, asked](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // The Response can overtake this reply. onResponse has then cleared the path or
                // begun the next step, and going on here would fail or redirect the wrong request.
                if (step_ != step || requestPath_ != asked) {
                    return;  // given up or replaced since
                }
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    fail("The desktop portal refused the global shortcut (" +
                         reply.error().name().toStdString() + ": " +
                         reply.error().message().toStdString() + ")");
                    return;
                }
                // Portals older than the handle token scheme choose the path themselves.
                const QString handle = reply.value().path();
                if (handle != requestPath_) {
                    bus_.disconnect(QString(), requestPath_, requestInterface,
                                    QStringLiteral("Response"), this,
                                    SLOT(onResponse(QDBusMessage)));
                    requestPath_ = handle;
                    bus_.connect(QString(), requestPath_, requestInterface,
                                 QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
                }
            });
}

// Forgets the current request, if there is one. With step_ at none and the path empty, onResponse
// ignores anything still on its way.
void PortalGlobalShortcut::stopListening() {
    if (!requestPath_.isEmpty()) {
        bus_.disconnect(QString(), requestPath_, requestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(QDBusMessage)));
    }
    requestPath_.clear();
    step_ = Step::none;
}

// Does nothing without a session, so fail(), bind() and the destructor can call it in any state.
// The arguments to disconnect must match those used to connect in onResponse, or the subscriptions
// would remain.
void PortalGlobalShortcut::closeSession(bool askPortal) {
    if (session_.isEmpty()) {
        return;
    }
    bus_.disconnect(text(service), text(path), text(interface), QStringLiteral("Activated"), this,
                    SLOT(onActivated(QDBusMessage)));
    bus_.disconnect(text(service), text(path), text(interface), QStringLiteral("ShortcutsChanged"),
                    this, SLOT(onShortcutsChanged(QDBusMessage)));
    bus_.disconnect(QString(), session_, sessionInterface, QStringLiteral("Closed"), this,
                    SLOT(onSessionClosed(QDBusMessage)));
    if (askPortal) {
        const auto call = QDBusMessage::createMethodCall(text(service), session_, sessionInterface,
                                                         QStringLiteral("Close"));
        bus_.asyncCall(call, callTimeoutMs);
    }
    session_.clear();
}

// Drives the sequence: a successful CreateSession response starts BindShortcuts, and a successful
// BindShortcuts response sets the phase to bound. Responses for another path, or when no step is
// pending, are ignored.
void PortalGlobalShortcut::onResponse(const QDBusMessage& message) {
    if (message.path() != requestPath_ || step_ == Step::none || message.arguments().isEmpty()) {
        return;
    }
    // Copied first because stopListening() resets step_. The request is dropped before the switch,
    // since callStep there records the next one in the same fields.
    const Step step = step_;
    stopListening();

    const unsigned code = message.arguments().constFirst().toUInt();
    if (code != responseSuccess) {
        fail("The desktop did not bind " + askedTrigger_ +
             (code == responseCancelled ? ": the user cancelled it"
                                        : ": the portal ended the request"));
        return;
    }
    const QVariantMap results = resultsOf(message);
    switch (step) {
        case Step::createSession: {
            session_ = textOf(results.value(QStringLiteral("session_handle")));
            if (session_.isEmpty()) {
                fail("The desktop portal gave no shortcut session");
                return;
            }
            // Subscribed before BindShortcuts is sent, so no signal falls between binding and
            // listening. Until the phase is bound, onActivated and onShortcutsChanged discard what
            // arrives.
            bus_.connect(text(service), text(path), text(interface), QStringLiteral("Activated"),
                         this, SLOT(onActivated(QDBusMessage)));
            bus_.connect(text(service), text(path), text(interface),
                         QStringLiteral("ShortcutsChanged"), this,
                         SLOT(onShortcutsChanged(QDBusMessage)));
            bus_.connect(QString(), session_, sessionInterface, QStringLiteral("Closed"), this,
                         SLOT(onSessionClosed(QDBusMessage)));
            QVariantMap properties;
            properties.insert(QStringLiteral("description"), QString::fromStdString(description_));
            properties.insert(QStringLiteral("preferred_trigger"),
                              QString::fromStdString(portalTrigger_));
            const QList<PortalShortcut> shortcuts{{text(shortcutId), properties}};
            // These are the session, the shortcut list and a string; callStep appends the options
            // as the fourth argument.
            callStep(Step::bindShortcuts, QStringLiteral("BindShortcuts"),
                     {QVariant::fromValue(QDBusObjectPath(session_)),
                      QVariant::fromValue(shortcuts), QString()},
                     {});
            return;
        }
        case Step::bindShortcuts: {
            // The desktop may have given other keys than we preferred, so its own description
            // wins; without one, the status shows the keys asked for.
            const QString trigger = triggerIn(results.value(QStringLiteral("shortcuts")));
            setStatus({ShortcutStatus::Phase::bound,
                       trigger.isEmpty() ? askedTrigger_ : trigger.toStdString(),
                       {}});
            return;
        }
        case Step::none:
            return;
    }
}

// Accepts the list still marshalled, as it comes off the bus, or already converted. Any other
// value leaves the list empty and so gives an empty string, which both callers take as "no
// description".
QString PortalGlobalShortcut::triggerIn(const QVariant& shortcuts) {
    QList<PortalShortcut> list;
    if (shortcuts.canConvert<QDBusArgument>()) {
        list = qdbus_cast<QList<PortalShortcut>>(shortcuts.value<QDBusArgument>());
    } else if (shortcuts.canConvert<QList<PortalShortcut>>()) {
        list = shortcuts.value<QList<PortalShortcut>>();
    }
    for (const PortalShortcut& shortcut : list) {
        if (shortcut.id == text(shortcutId)) {
            return shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        }
    }
    return {};
}

// Calls the handler only for our session and our shortcut id, since the signal is emitted on the
// portal's shared object path and may concern another session.
void PortalGlobalShortcut::onActivated(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || session_.isEmpty() ||
        status_.phase != ShortcutStatus::Phase::bound) {
        return;
    }
    if (textOf(arguments.at(0)) != session_ || arguments.at(1).toString() != text(shortcutId)) {
        return;
    }
    if (handlers_.activated) {
        handlers_.activated();
    }
}

void PortalGlobalShortcut::onShortcutsChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || session_.isEmpty() || textOf(arguments.at(0)) != session_ ||
        status_.phase != ShortcutStatus::Phase::bound) {
        return;
    }
    // The user picked other keys in the desktop's settings.
    const QString trigger = triggerIn(arguments.at(1));
    // An empty description keeps the trigger already shown, and an unchanged one does not notify
    // the handler again.
    if (!trigger.isEmpty() && trigger.toStdString() != status_.trigger) {
        setStatus({ShortcutStatus::Phase::bound, trigger.toStdString(), {}});
    }
}

void PortalGlobalShortcut::onSessionClosed(const QDBusMessage& message) {
    if (message.path() != session_ || session_.isEmpty()) {
        return;
    }
    // This must come before fail(), whose own closeSession() would ask the portal to close the
    // session; with session_ now empty, that call returns at once.
    closeSession(false);  // the portal has closed it already
    fail("The desktop ended the global shortcut session");
}

// Tears everything down before reporting, so the statusChanged handler finds neither a request nor
// a session left. Calling it with nothing open is fine, as both cleanup steps check for that.
void PortalGlobalShortcut::fail(const std::string& why) {
    stopListening();
    closeSession();
    setStatus({ShortcutStatus::Phase::failed, {}, why});
}

// Stores the status before notifying, so a handler that calls status() sees the new value.
void PortalGlobalShortcut::setStatus(ShortcutStatus status) {
    status_ = std::move(status);
    if (handlers_.statusChanged) {
        handlers_.statusChanged(status_);
    }
}

}  // namespace lumeto::linux_platform
