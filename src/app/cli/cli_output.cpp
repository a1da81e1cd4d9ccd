// SPDX-License-Identifier: MIT
#include "app/cli/cli_output.h"

#include <QDBusArgument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include "app/bus/iso_date.h"
#include "ui/menubar/panel_header_model.h"

namespace lumeto::cli {

namespace {

// Renders the properties and statistics read over the bus as human text or JSON. For the status
// text, the properties are put back into a ui::EngineSnapshot and ui::statusLine does the wording;
// the JSON carries that text beside the values. Statistics in bus form go through plainStatistics
// first, because statsJson reads days as a plain list. A key missing from a map is no error: it
// reads as an empty string, 0 or false, and as null where a date is expected.
QJsonValue isoOrNull(const QVariant& value) {
    const QString text = value.toString();
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Used for the totals and for each day, so both carry the same three keys.
QJsonObject figuresJson(const QVariantMap& map) {
    return {
        {QStringLiteral("coveredSeconds"), map.value(QStringLiteral("coveredSeconds")).toDouble()},
        {QStringLiteral("awaySaves"), map.value(QStringLiteral("awaySaves")).toLongLong()},
        {QStringLiteral("nudges"), map.value(QStringLiteral("nudges")).toLongLong()},
    };
}

}  // namespace

std::string statusText(const QVariantMap& properties, const DisplayFormatters& formatters) {
    const QString state = properties.value(QStringLiteral("State")).toString();
    // Only the fields that the properties can tell are set; the rest keep their defaults.
    ui::EngineSnapshot inputs;
    inputs.pausedUntil =
        bus::dateFromIso(properties.value(QStringLiteral("PausedUntil")).toString());
    inputs.isRunning = properties.value(QStringLiteral("Enabled")).toBool();
    inputs.isPausedForLock = state == QStringLiteral("paused-while-locked");
    // The bus gives the resulting state and not the working hours setting. The snapshot therefore
    // says either that hours are in use and it is outside them, or that they are not in use; hours
    // that are in use but currently open look like the second case.
    inputs.useWorkingHours = state == QStringLiteral("outside-working-hours");
    inputs.isWithinWorkingHours = !inputs.useWorkingHours;
    inputs.lastSimulationDate =
        bus::dateFromIso(properties.value(QStringLiteral("LastNudge")).toString());
    return ui::statusLine(inputs, formatters).text;
}

QJsonObject statusJson(const QVariantMap& properties, const std::string& text) {
    const auto value = [&](const char* name) {
        return properties.value(QString::fromLatin1(name));
    };
    const QString state = value("State").toString();
    return {
        {QStringLiteral("text"), QString::fromStdString(text)},
        {QStringLiteral("class"), state},
        {QStringLiteral("state"), state},
        {QStringLiteral("enabled"), value("Enabled").toBool()},
        {QStringLiteral("pausedUntil"), isoOrNull(value("PausedUntil"))},
        {QStringLiteral("lastNudge"), isoOrNull(value("LastNudge"))},
        {QStringLiteral("idleSeconds"), value("IdleSeconds").toDouble()},
        {QStringLiteral("checkInterval"), value("CheckInterval").toDouble()},
        {QStringLiteral("keepDisplayOn"), value("KeepDisplayOn").toBool()},
        {QStringLiteral("inputBackend"), value("InputBackend").toString()},
        {QStringLiteral("idleSource"), value("IdleSource").toString()},
        {QStringLiteral("sleepInhibitor"), value("SleepInhibitor").toString()},
        {QStringLiteral("version"), value("Version").toString()},
    };
}

QJsonObject notRunningJson() {
    // Starting from an empty map gives the same keys as a real status. A key added to statusJson
    // must also join the list below, or it would show a default such as 0 or false here instead of
    // null.
    QJsonObject object = statusJson({}, "Not running");
    for (const char* key :
         {"enabled", "pausedUntil", "lastNudge", "idleSeconds", "checkInterval", "keepDisplayOn",
          "inputBackend", "idleSource", "sleepInhibitor", "version"}) {
        object.insert(QString::fromLatin1(key), QJsonValue::Null);
    }
    object.insert(QStringLiteral("state"), QStringLiteral("not-running"));
    object.insert(QStringLiteral("class"), QStringLiteral("not-running"));
    return object;
}

QVariantMap plainStatistics(const QVariantMap& reply) {
    QVariantMap result = reply;
    const QVariant days = reply.value(QStringLiteral("days"));
    QVariantList list;
    // Qt leaves an array nested in a variant map as a QDBusArgument, which has to be read out
    // element by element. A map that is already plain takes the other branch, and a missing days
    // becomes an empty list.
    if (days.canConvert<QDBusArgument>()) {
        // const matters: it picks the reading overload of endArray(), while the non-const one
        // belongs to writing.
        const auto argument = days.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QVariantMap day;
            argument >> day;
            list.push_back(day);
        }
        argument.endArray();
    } else {
        list = days.toList();
    }
    result.insert(QStringLiteral("days"), list);
    return result;
}

std::string statsText(const QVariantMap& statistics, const DisplayFormatters& formatters) {
    // Only exactly 1 takes the singular, so zero gives "0 nudges".
    const auto count = [&](const char* key, const char* one, const char* many) {
        const qlonglong n = statistics.value(QString::fromLatin1(key)).toLongLong();
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return "Last 7 days: " +
           formatters.coveredTimeText(
               statistics.value(QStringLiteral("coveredSeconds")).toDouble()) +
           " covered \u00B7 " + count("awaySaves", "away save", "away saves") + " \u00B7 " +
           count("nudges", "nudge", "nudges");
}

QJsonObject statsJson(const QVariantMap& statistics) {
    // The totals come from the top level of the map and are not summed from the days.
    QJsonObject object = figuresJson(statistics);
    QJsonArray days;
    for (const QVariant& entry : statistics.value(QStringLiteral("days")).toList()) {
        const QVariantMap day = entry.toMap();
        QJsonObject dayObject = figuresJson(day);
        dayObject.insert(QStringLiteral("date"), day.value(QStringLiteral("date")).toString());
        days.push_back(dayObject);
    }
    object.insert(QStringLiteral("days"), days);
    return object;
}

std::string jsonLine(const QJsonObject& object) {
    // Compact output has no line breaks, and those inside strings are escaped, so one object stays
    // on one line. QJsonObject sorts its keys, so they do not come out in the order they were
    // inserted.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace lumeto::cli
