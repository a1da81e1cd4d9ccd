// SPDX-License-Identifier: MIT
#include "app/bus/lumeto_bus_object.h"

#include <QDBusMessage>
#include <utility>

#include "app/bus/bus_names.h"
#include "app/bus/bus_statistics.h"
#include "app/bus/iso_date.h"
#include "lumeto1_adaptor.h"
#include "ui/menubar/engine_actions.h"

namespace lumeto::bus {

namespace {

// Serves the engine on the session bus: calls are checked here and passed on to the engine, and
// changes go out as PropertiesChanged signals. An engine change or the clock timer leads to
// announceChanges, which compares fresh properties with sent_, the last set seen, and signals the
// difference. The object works before publish is called, but sends nothing until a connection is
// stored.
const QString pauseRange = QStringLiteral("Pause needs between 1 second and 7 days.");

}  // namespace

LumetoBusObject::LumetoBusObject(BusObjectServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      formatters_(services_.calendar, services_.clock),
      relay_(services_.mainQueue, [this] { announceChanges(); }) {
    new LumetoAdaptor(this);  // owned by this object, as Qt's adaptors are
    sent_ = properties();
    relay_.observe(services_.engine.objectWillChange());
    armClock();
}

// The timer's callback captures this object, so it must not outlive it.
LumetoBusObject::~LumetoBusObject() {
    if (clockTimer_) {
        clockTimer_->invalidate();
    }
    if (connection_) {
        connection_->unregisterObject(QString::fromLatin1(objectPath));
        connection_->unregisterService(QString::fromLatin1(serviceName));
    }
}

bool LumetoBusObject::publish(QDBusConnection connection, QString& error) {
    if (!connection.isConnected()) {
        error = QStringLiteral("no session bus (%1)").arg(connection.lastError().message());
        return false;
    }
    // Exported before the name is requested, so a client that sees the name appear finds the
    // object already there.
    if (!connection.registerObject(QString::fromLatin1(objectPath), this,
                                   QDBusConnection::ExportAdaptors)) {
        error = QStringLiteral("cannot export %1").arg(QString::fromLatin1(objectPath));
        return false;
    }
    // Stored before the name is requested, so the destructor also withdraws the exported object
    // when the name is refused.
    connection_ = std::make_unique<QDBusConnection>(connection);
    if (!connection.registerService(QString::fromLatin1(serviceName))) {
        error = QStringLiteral("cannot own %1 (%2)")
                    .arg(QString::fromLatin1(serviceName), connection.lastError().message());
        return false;
    }
    return true;
}

QVariantMap LumetoBusObject::properties() const {
    return busProperties(services_.engine, services_.backends, services_.version, formatters_);
}

QVariant LumetoBusObject::current(const char* name) const {
    return properties().value(QString::fromLatin1(name));
}

bool LumetoBusObject::enabled() const {
    return services_.engine.isRunning();
}
QString LumetoBusObject::state() const {
    return stateName(ui::engineSnapshot(services_.engine));
}
QString LumetoBusObject::pausedUntil() const {
    return current("PausedUntil").toString();
}
double LumetoBusObject::idleSeconds() const {
    return services_.engine.lastIdleTime();
}
QString LumetoBusObject::lastNudge() const {
    return current("LastNudge").toString();
}
QString LumetoBusObject::inputBackend() const {
    return QString::fromStdString(services_.backends.inputBackend);
}
QString LumetoBusObject::idleSource() const {
    return QString::fromStdString(services_.backends.idleSource);
}
QString LumetoBusObject::sleepInhibitor() const {
    return QString::fromStdString(services_.backends.sleepInhibitor);
}
double LumetoBusObject::checkInterval() const {
    return services_.engine.checkInterval();
}
bool LumetoBusObject::keepDisplayOn() const {
    return services_.engine.keepDisplayOn();
}
QString LumetoBusObject::version() const {
    return services_.version;
}
QString LumetoBusObject::statusText() const {
    return current("StatusText").toString();
}

void LumetoBusObject::SetEnabled(bool enabled) {
    ui::switchMonitoring(services_.engine, enabled);
}

void LumetoBusObject::Pause(uint seconds) {
    // Both ends are allowed: 1 and 604800 pass, 0 and 604801 are refused.
    if (seconds < 1 || seconds > maxPauseSeconds) {
        refuse(pauseRange);
        return;
    }
    ui::pauseUntil(services_.engine, services_.clock.now() + static_cast<double>(seconds));
}

void LumetoBusObject::PauseUntil(const QString& until) {
    const auto end = dateFromIso(until);
    if (!end) {
        refuse(QStringLiteral("\"%1\" is not an ISO 8601 date and time, such as "
                              "2026-03-14T17:30:00+01:00.")
                   .arg(until.left(64)));
        // Caps how much of the caller's text is repeated in the error.
        return;
    }
    const double ahead = *end - services_.clock.now();
    // Keeps the same one-second minimum as Pause, so an end 0.4 s ahead is refused as well.
    if (ahead < 1.0) {
        refuse(QStringLiteral("%1 is in the past; a pause needs an end still to come.")
                   .arg(isoText(*end)));
        return;
    }
    if (ahead > static_cast<double>(maxPauseSeconds)) {
        refuse(pauseRange);
        return;
    }
    ui::pauseUntil(services_.engine, *end);
}

void LumetoBusObject::PauseUntilTomorrow() {
    ui::pauseUntilTomorrow(services_.engine);
}

void LumetoBusObject::Resume() {
    ui::resumeMonitoring(services_.engine);
}

QVariantMap LumetoBusObject::GetStatistics() {
    return statisticsMap(services_.stats, services_.calendar, services_.clock.now());
}

void LumetoBusObject::ShowPanel() {
    if (!services_.showPanel) {
        if (calledFromDBus()) {
            sendErrorReply(QString::fromLatin1(noPanelError),
                           QStringLiteral("This Lumeto runs headless and has no panel."));
        }
        return;
    }
    services_.showPanel();
}

// Sends an error only when a D-Bus call is being handled, as there is nobody to answer otherwise.
// It does not end the calling method, which must return by itself before reaching the engine.
void LumetoBusObject::refuse(const QString& sentence) {
    if (calledFromDBus()) {
        sendErrorReply(QString::fromLatin1(invalidArgumentError), sentence);
    }
}

void LumetoBusObject::announceChanges() {
    const QVariantMap now = properties();
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (sent_.value(it.key()) != it.value()) {
            changed.insert(it.key(), it.value());
        }
    }
    sent_ = now;
    armClock();
    if (changed.isEmpty() || !connection_) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(objectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(interfaceName) << changed << QStringList();
    connection_->send(signal);
}

// Drops the pending timer before setting another, so engine changes within a minute do not pile up
// timers. When working hours are switched off, no timer is left.
void LumetoBusObject::armClock() {
    if (clockTimer_) {
        clockTimer_->invalidate();
        clockTimer_.reset();
    }
    if (const auto due =
            nextClockRefresh(services_.engine.useWorkingHours(), services_.clock.now())) {
        clockTimer_ = services_.mainQueue.scheduleAt(*due, [this] { announceChanges(); });
    }
}

}  // namespace lumeto::bus
