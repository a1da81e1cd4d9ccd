// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QThread>
#include <QVariant>
#include <chrono>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/session_events.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "support/integration/wait_with_events.h"

namespace lumeto::testing {

// Runs the Qt event loop until `done` holds, for at most `timeoutMs`.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 10'000) {
    return waitUntilWithEvents(done, std::chrono::milliseconds(timeoutMs));
}

// A method call that must succeed; its reply's arguments.
inline QVariantList callMethod(const QDBusConnection& connection, const QString& service,
                               const QString& path, const QString& interface, const QString& method,
                               const QVariantList& args = {}) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    const QDBusMessage reply = connection.call(message, QDBus::Block, 10'000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw std::runtime_error(method.toStdString() +
                                 " failed: " + reply.errorMessage().toStdString());
    }
    return reply.arguments();
}

// One exchange with the bus itself. Once it returns, every signal the bus routed to this
// connection before it is queued for delivery; processing events then delivers it.
inline void settle(const QDBusConnection& connection) {
    callMethod(connection, QStringLiteral("org.freedesktop.DBus"),
               QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
               QStringLiteral("GetId"));
    QCoreApplication::processEvents();
}

// Our connection to a private bus. The adapters under test share it with the mocks' control
// calls, so a change the test asks for reaches the adapter in the order it was asked.
inline QDBusConnection adapterConnection(const PrivateBus& bus) {
    return bus.connection(QStringLiteral("control"));
}

// A python-dbusmock template peer that has taken its well-known name.
inline DbusMock::Setup templateMock(std::string templateName, std::string waitForName,
                                    std::string parameters = {}, bool systemBus = false) {
    DbusMock::Setup setup;
    setup.templateName = std::move(templateName);
    setup.parameters = std::move(parameters);
    setup.systemBus = systemBus;
    setup.waitForName = std::move(waitForName);
    return setup;
}

// GNOME's idle monitor, answering GetIdletime with the milliseconds in `parameters`.
inline DbusMock::Setup mutterMock(std::string parameters) {
    return templateMock(mockTemplateDir() + "/mutter_idle_monitor.py",
                        "org.gnome.Mutter.IdleMonitor", std::move(parameters));
}

// Both buses of a desktop session, private to one test.
struct SessionBuses {
    PrivateBus system;
    PrivateBus session;
};

// logind on the private system bus, with GetSession answering only for sessions that exist
// (as the real one does).
class LogindMock {
  public:
    static inline const QString service = QStringLiteral("org.freedesktop.login1");
    static inline const QString managerPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    static inline const QString testInterface = QStringLiteral("org.lumeto.Test");

    explicit LogindMock(const PrivateBus& systemBus)
        : bus_(systemBus),
          mock_(systemBus,
                templateMock("logind", "org.freedesktop.login1", {}, /*systemBus=*/true)) {
        addMethod(
            managerPath, QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("GetSession"), QStringLiteral("s"), QStringLiteral("o"),
            QStringLiteral("path = '/org/freedesktop/login1/session/' + args[0]\n"
                           "if path not in objects:\n"
                           "    raise dbus.exceptions.DBusException('No session ' + args[0],\n"
                           "        name='org.freedesktop.login1.NoSuchSession')\n"
                           "ret = path\n"));
        // logind's alias for the caller's session: an object at .../session/auto whose Id is
        // that of the real session.
        addMethod(managerPath, testInterface, QStringLiteral("AliasAuto"), QStringLiteral("s"),
                  QString(),
                  QStringLiteral("self.AddObject('/org/freedesktop/login1/session/auto',\n"
                                 "    'org.freedesktop.login1.Session', {'Id': args[0]}, [])\n"));
    }

    static QString sessionPath(const QString& id) {
        return QStringLiteral("/org/freedesktop/login1/session/") + id;
    }

    QString addSession(const QString& id, bool active = true) {
        mock_.control(service, managerPath, QStringLiteral("AddSession"),
                      {id, QStringLiteral("seat0"), 1000u, QStringLiteral("alice"), active});
        // Changes the value and names it as invalidated only, without the new value.
        addMethod(sessionPath(id), testInterface, QStringLiteral("InvalidateLockedHint"),
                  QStringLiteral("b"), QString(),
                  QStringLiteral(
                      "self.props['org.freedesktop.login1.Session']['LockedHint'] = args[0]\n"
                      "self.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged',\n"
                      "    'sa{sv}as', ['org.freedesktop.login1.Session',\n"
                      "    dbus.Dictionary({}, signature='sv'), ['LockedHint']])\n"));
        return sessionPath(id);
    }

    pid_t pid() const { return mock_.pid(); }

    void aliasAutoTo(const QString& id) {
        callMethod(adapterConnection(bus_), service, managerPath, testInterface,
                   QStringLiteral("AliasAuto"), {id});
    }

    // What a screen locker does when it locks or unlocks.
    void setLockedHint(const QString& id, bool locked) {
        callMethod(adapterConnection(bus_), service, sessionPath(id), sessionInterface,
                   QStringLiteral("SetLockedHint"), {locked});
    }

    // A switch of the seat to another session, or back.
    void setActive(const QString& id, bool active) {
        mock_.control(service, sessionPath(id), QStringLiteral("UpdateProperties"),
                      {sessionInterface, QVariantMap{{QStringLiteral("Active"), active}}});
    }

    void invalidateLockedHint(const QString& id, bool locked) {
        callMethod(adapterConnection(bus_), service, sessionPath(id), testInterface,
                   QStringLiteral("InvalidateLockedHint"), {locked});
    }

  private:
    void addMethod(const QString& path, const QString& interface, const QString& name,
                   const QString& in, const QString& out, const QString& code) {
        mock_.control(service, path, QStringLiteral("AddMethod"), {interface, name, in, out, code});
    }

    const PrivateBus& bus_;
    DbusMock mock_;
};

// A screen saver on the private session bus: GNOME's (packaged template) or KDE's
// org.freedesktop.ScreenSaver (ours). SetActive(b) emits ActiveChanged(b).
class ScreenSaverMock {
  public:
    enum class Kind { gnome, freedesktop };

    ScreenSaverMock(const PrivateBus& sessionBus, Kind kind, const std::string& parameters = {})
        : bus_(sessionBus),
          service_(kind == Kind::gnome ? QStringLiteral("org.gnome.ScreenSaver")
                                       : QStringLiteral("org.freedesktop.ScreenSaver")),
          path_(kind == Kind::gnome ? QStringLiteral("/org/gnome/ScreenSaver")
                                    : QStringLiteral("/org/freedesktop/ScreenSaver")),
          mock_(sessionBus, templateMock(kind == Kind::gnome
                                             ? std::string("gnome_screensaver")
                                             : mockTemplateDir() + "/freedesktop_screensaver.py",
                                         service_.toStdString(), parameters)) {}

    void setActive(bool active) {
        callMethod(adapterConnection(bus_), service_, path_, service_, QStringLiteral("SetActive"),
                   {active});
    }

    const DbusMock& mock() const { return mock_; }

  private:
    const PrivateBus& bus_;
    QString service_;
    QString path_;
    DbusMock mock_;
};

// Every occurrence of every event, and whether it came on the main thread.
class EventRecorder {
  public:
    struct Seen {
        SessionEvent event;
        bool onMainThread;
    };

    explicit EventRecorder(SessionEvents& events) : events_(events) {
        for (SessionEvent event :
             {SessionEvent::screenLocked, SessionEvent::screenUnlocked,
              SessionEvent::sessionBecameActive, SessionEvent::sessionResignedActive}) {
            tokens_.push_back(events.addObserver(event, [this, event] {
                seen.push_back(
                    {event, QThread::currentThread() == QCoreApplication::instance()->thread()});
            }));
        }
    }
    ~EventRecorder() {
        for (ObserverToken token : tokens_) {
            events_.removeObserver(token);
        }
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    std::vector<SessionEvent> events() const {
        std::vector<SessionEvent> result;
        for (const auto& s : seen) {
            result.push_back(s.event);
        }
        return result;
    }
    bool allOnMainThread() const {
        for (const auto& s : seen) {
            if (!s.onMainThread) {
                return false;
            }
        }
        return true;
    }

    std::vector<Seen> seen;

  private:
    SessionEvents& events_;
    std::vector<ObserverToken> tokens_;
};

inline const char* nameOf(SessionEvent event) {
    switch (event) {
        case SessionEvent::screenLocked:
            return "screenLocked";
        case SessionEvent::screenUnlocked:
            return "screenUnlocked";
        case SessionEvent::sessionBecameActive:
            return "sessionBecameActive";
        case SessionEvent::sessionResignedActive:
            return "sessionResignedActive";
    }
    return "?";
}

}  // namespace lumeto::testing

namespace lumeto {
inline void PrintTo(SessionEvent event, std::ostream* os) {
    *os << testing::nameOf(event);
}
}  // namespace lumeto
