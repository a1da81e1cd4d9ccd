// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "app/bus/bus_properties.h"
#include "base/calendar.h"
#include "base/clock.h"
#include "base/export.h"
#include "base/main_queue.h"
#include "engine/script_runner.h"
#include "stats/usage_stats.h"
#include "ui/menubar/panel_header_model.h"

namespace lumeto::bus {

// What the service works on. The composition root owns all of it for the life of the object.
struct BusObjectServices {
    ScriptRunner& engine;
    UsageStats& stats;
    const Calendar& calendar;
    const Clock& clock;
    MainQueue& mainQueue;
    BackendNames backends;
    QString version;
    // Opens the panel; empty where there is none (headless).
    std::function<void()> showPanel;
};

// The object behind org.lumeto.Lumeto1 (its adaptor is generated from the interface XML and
// calls the members below). Changes take the panel's own engine paths, so they log the same
// lines and the panel redraws. PropertiesChanged follows every engine change and, while working
// hours are in use, the turn of each minute (they begin and end without an engine change),
// carrying only the properties that differ from the last ones sent. Without working hours
// nothing wakes the object but the engine and its callers. Main thread only.
class LUMETO_EXPORT LumetoBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ enabled)
    Q_PROPERTY(QString State READ state)
    Q_PROPERTY(QString PausedUntil READ pausedUntil)
    Q_PROPERTY(double IdleSeconds READ idleSeconds)
    Q_PROPERTY(QString LastNudge READ lastNudge)
    Q_PROPERTY(QString InputBackend READ inputBackend)
    Q_PROPERTY(QString IdleSource READ idleSource)
    Q_PROPERTY(QString SleepInhibitor READ sleepInhibitor)
    Q_PROPERTY(double CheckInterval READ checkInterval)
    Q_PROPERTY(bool KeepDisplayOn READ keepDisplayOn)
    Q_PROPERTY(QString Version READ version)
    Q_PROPERTY(QString StatusText READ statusText)

  public:
    explicit LumetoBusObject(BusObjectServices services, QObject* parent = nullptr);
    ~LumetoBusObject() override;

    // Exports the object on `connection` and asks for the well-known name; false (with the
    // reason in `error`) when either is refused.
    bool publish(QDBusConnection connection, QString& error);

    bool enabled() const;
    QString state() const;
    QString pausedUntil() const;
    double idleSeconds() const;
    QString lastNudge() const;
    QString inputBackend() const;
    QString idleSource() const;
    QString sleepInhibitor() const;
    double checkInterval() const;
    bool keepDisplayOn() const;
    QString version() const;
    QString statusText() const;

    void SetEnabled(bool enabled);
    void Pause(uint seconds);
    void PauseUntil(const QString& until);
    void PauseUntilTomorrow();
    void Resume();
    QVariantMap GetStatistics();
    void ShowPanel();

  private:
    QVariant current(const char* name) const;
    void refuse(const QString& sentence);
    void announceChanges();
    void armClock();

    QVariantMap properties() const;

    BusObjectServices services_;
    DisplayFormatters formatters_;
    std::unique_ptr<QDBusConnection> connection_;
    QVariantMap sent_;
    ui::ChangeRelay relay_;
    std::shared_ptr<Timer> clockTimer_;
};

}  // namespace lumeto::bus
