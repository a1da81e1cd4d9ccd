// SPDX-License-Identifier: MIT
#include "app/cli/cli_client.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "app/bus/bus_names.h"
#include "app/bus/iso_date.h"
#include "app/cli/cli_output.h"
#include "app/cli/properties_changed_sink.h"
#include "app/locale_from_environment.h"
#include "base/calendar.h"
#include "base/clock.h"
#include "format/display_formatters.h"
#include "lumeto1_proxy.h"

namespace lumeto::cli {

namespace {

using Verb = CliCommand::Verb;

// Carries commands to the running Lumeto as D-Bus calls and turns the answers into printed lines
// and exit statuses. Each command opens one Session, which holds the connection and the proxy.
// Commands that change something wait for the reply and then read all properties again, so the
// printed status is what the service reports afterwards. Following the status keeps a local copy
// of the properties instead, fed by signals under the event loop. showRunningPanel uses no Session
// and has its own retry loop.
constexpr int callTimeoutMs = 5'000;
// How often `status --follow` prints the line again when only the clock changed it
// ("last jiggle 2m ago").
constexpr int followRefreshMs = 30'000;

const QString service = QString::fromLatin1(bus::serviceName);
const QString path = QString::fromLatin1(bus::objectPath);

// Two errors mean that nobody owns the name. NameHasNoOwner is compared as text because QDBusError
// has no enum value for it.
bool isNotRunning(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown ||
           error.name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// Absence is tested first because it has its own exit status. Whatever is neither absence nor a
// timeout passes on the message of the error itself, which is how the reason for a refusal reaches
// the user.
int reportError(const QDBusError& error) {
    if (isNotRunning(error)) {
        std::fputs("Lumeto is not running. Start it with `lumeto`.\n", stderr);
        return exitNotRunning;
    }
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout) {
        std::fputs("lumeto: Lumeto did not answer in time.\n", stderr);
        return exitFailed;
    }
    std::fprintf(stderr, "lumeto: %s\n", qPrintable(error.message()));
    return exitFailed;
}

// The order of the members matters: proxy is built from connection, and formatters from calendar
// and clock, so each must stay below what it uses.
struct Session {
    QDBusConnection connection = QDBusConnection::sessionBus();
    LumetoProxy proxy{service, path, connection};
    std::optional<SystemClock> clock;
    std::optional<Calendar> calendar;
    std::optional<DisplayFormatters> formatters;

    Session() { proxy.setTimeout(callTimeoutMs); }

    // Only the human texts need the calendar (ICU): made on first use.
    const DisplayFormatters& texts() {
        // formatters is filled last, so once it is set the clock and the calendar are set too.
        if (!formatters) {
            clock.emplace();
            calendar.emplace(std::string(), timeLocaleFromEnvironment());
            formatters.emplace(*calendar, *clock);
        }
        return *formatters;
    }

    // All properties in one round trip.
    std::optional<QVariantMap> properties(QDBusError& error) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"));
        call << QString::fromLatin1(bus::interfaceName);
        // This call does not go through the proxy, so the proxy's timeout does not cover it and is
        // passed again.
        const QDBusMessage reply = connection.call(call, QDBus::Block, callTimeoutMs);
        // constFirst() below needs a non-empty list, so a reply without arguments counts as a
        // failure.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            error = QDBusError(reply);
            return std::nullopt;
        }
        return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    }

    // The JSON carries the human text as well, so both forms need the formatters.
    std::string statusLine(const QVariantMap& properties, bool json) {
        const std::string text = statusText(properties, texts());
        return json ? jsonLine(statusJson(properties, text)) : text;
    }
};

int printStatus(Session& session, bool json) {
    QDBusError error;
    const auto properties = session.properties(error);
    if (!properties) {
        return reportError(error);
    }
    std::printf("%s\n", session.statusLine(*properties, json).c_str());
    return exitDone;
}

// One line now and one per change, until stopped; while no Lumeto runs it says so and waits
// for one.
int followStatus(Session& session, bool json) {
    // A piped stdout is normally fully buffered, and a status bar would see nothing until the
    // buffer filled. Line buffering hands over each line at its newline.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string lastLine;
    std::optional<QVariantMap> known;
    // Drops a line equal to the last one, so signals, reloads and the timer can all call this
    // freely. A new IdleSeconds alone leaves the plain text as it is but changes the JSON.
    const auto print = [&] {
        const std::string line =
            known ? session.statusLine(*known, json)
                  : (json ? jsonLine(notRunningJson()) : std::string("Not running"));
        if (line != lastLine) {
            std::printf("%s\n", line.c_str());
            lastLine = line;
        }
    };
    const auto reload = [&] {
        QDBusError error;
        known = session.properties(error);
        print();
    };

    QObject receiver;
    QDBusServiceWatcher watcher(service, session.connection,
                                QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, &receiver,
                     [&](const QString&, const QString&, const QString& owner) {
                         // An empty new owner means that the name was given up, so the old
                         // properties are dropped. Otherwise another instance took it, and
                         // everything is read afresh because none of the old values need hold for
                         // it.
                         if (owner.isEmpty()) {
                             known.reset();
                             print();
                         } else {
                             reload();
                         }
                     });
    PropertiesChangedSink sink(QString::fromLatin1(bus::interfaceName),
                               [&](const QVariantMap& changed) {
                                   // The signal brings only some of the properties, which cannot
                                   // make a line without a full set to merge them into.
                                   if (!known) {
                                       reload();
                                       return;
                                   }
                                   for (auto it = changed.begin(); it != changed.end(); ++it) {
                                       known->insert(it.key(), it.value());
                                   }
                                   print();
                               });
    // PropertiesChanged from whoever owns the name at the time.
    session.connection.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged"), &sink,
                               SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // The first read comes after the watcher and the signal are connected. The other way round, a
    // change between the two steps would go unnoticed.
    reload();
    QTimer refresh;
    // The timer calls print and not reload: the age of the last nudge grows without any property
    // changing, so no bus call is needed.
    QObject::connect(&refresh, &QTimer::timeout, &receiver, print);
    refresh.start(followRefreshMs);
    // The lambdas above capture locals by reference. These stay alive because exec() returns only
    // when the application quits.
    return QCoreApplication::exec();
}

// Blocks until the reply is in. A default QDBusError is not valid, which callers read as success.
QDBusError waitFor(QDBusPendingReply<>&& reply) {
    reply.waitForFinished();
    return reply.isError() ? reply.error() : QDBusError();
}

// The end of a pause until `hour:minute`: today, or tomorrow when that time has passed.
QString nextClockTime(int hour, int minute) {
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime end(now.date(), QTime(hour, minute));
    // At 17:30:10 a request for 17:30 is already past, since the end is built with zero seconds,
    // and moves to tomorrow. Adding a day to the date, not 86400 seconds to the time, keeps the
    // clock time across a daylight saving change.
    if (end <= now) {
        end = QDateTime(now.date().addDays(1), QTime(hour, minute));
    }
    return bus::isoText(Date::fromUnix(static_cast<double>(end.toSecsSinceEpoch())));
}

// Carries out a change and then prints the status it led to.
int change(Session& session, QDBusPendingReply<> reply) {
    // The call went out when the caller made `reply`. Waiting for it here means that the change
    // has been answered before the status is read.
    const QDBusError error = waitFor(std::move(reply));
    if (error.isValid()) {
        return reportError(error);
    }
    return printStatus(session, false);
}

}  // namespace

int runCliCommand(const CliCommand& command) {
    Session session;
    if (!session.connection.isConnected()) {
        std::fprintf(stderr, "lumeto: cannot reach the session bus (%s)\n",
                     qPrintable(session.connection.lastError().message()));
        return exitFailed;
    }
    switch (command.verb) {
        case Verb::status:
            return command.follow ? followStatus(session, command.json)
                                  : printStatus(session, command.json);
        case Verb::on:
            return change(session, session.proxy.SetEnabled(true));
        case Verb::off:
            return change(session, session.proxy.SetEnabled(false));
        case Verb::toggle: {
            QDBusError error;
            const auto properties = session.properties(error);
            if (!properties) {
                return reportError(error);
            }
            // Toggling takes two calls: Enabled is read first, then its opposite is sent.
            const bool on = properties->value(QStringLiteral("Enabled")).toBool();
            return change(session, session.proxy.SetEnabled(!on));
        }
        case Verb::pause: {
            // Beyond what a D-Bus uint32 holds is beyond 7 days too: Lumeto refuses it.
            const auto seconds = static_cast<uint>(std::min<unsigned long long>(
                command.seconds, static_cast<unsigned long long>(bus::maxPauseSeconds) + 1));
            // The limit is applied before the cast, so a huge count cannot wrap into a small one
            // that would be accepted: 4294967356 would become 60.
            return change(session, session.proxy.Pause(seconds));
        }
        case Verb::pauseUntilTime:
            return change(session,
                          session.proxy.PauseUntil(nextClockTime(command.hour, command.minute)));
        case Verb::pauseUntilTomorrow:
            return change(session, session.proxy.PauseUntilTomorrow());
        case Verb::resume:
            return change(session, session.proxy.Resume());
        case Verb::stats: {
            QDBusPendingReply<QVariantMap> reply = session.proxy.GetStatistics();
            reply.waitForFinished();
            if (reply.isError()) {
                return reportError(reply.error());
            }
            // The nested days arrive in bus form, and both the JSON and the text are made from the
            // plain map.
            const QVariantMap statistics = plainStatistics(reply.value());
            const std::string line = command.json ? jsonLine(statsJson(statistics))
                                                  : statsText(statistics, session.texts());
            std::printf("%s\n", line.c_str());
            return exitDone;
        }
        case Verb::show: {
            const QDBusError error = waitFor(session.proxy.ShowPanel());
            return error.isValid() ? reportError(error) : exitDone;
        }
    }
    // Every verb returns from its case, so only a value outside the enum gets here.
    return exitUsage;
}

ShowPanelOutcome showRunningPanel(int timeoutMs, std::string& detail) {
    QDBusConnection connection = QDBusConnection::sessionBus();
    if (!connection.isConnected()) {
        detail = "there is no session bus to reach it on";
        return ShowPanelOutcome::noAnswer;
    }
    const QDeadlineTimer deadline(timeoutMs);
    LumetoProxy proxy(service, path, connection);
    for (;;) {
        // Each try gets only the time that is left, so that the calls together keep to timeoutMs.
        // The lower bound of 1 keeps an expired deadline from passing 0.
        proxy.setTimeout(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        QDBusPendingReply<> reply = proxy.ShowPanel();
        reply.waitForFinished();
        if (!reply.isError()) {
            return ShowPanelOutcome::shown;
        }
        const QDBusError error = reply.error();
        // Only a missing owner is worth another try. Any other error is final, and a timeout is
        // told apart from a refusal.
        if (!isNotRunning(error)) {
            detail = error.message().toStdString();
            return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout
                       ? ShowPanelOutcome::noAnswer
                       : ShowPanelOutcome::refused;
        }
        // Tested after a call, so at least one is made however short the timeout.
        if (deadline.hasExpired()) {
            detail = "it has not taken its name on the session bus";
            return ShowPanelOutcome::noAnswer;
        }
        // The bus answers at once for a name without an owner, so the loop would spin without this
        // wait.
        QThread::msleep(50);
    }
}

}  // namespace lumeto::cli
