// SPDX-License-Identifier: MIT
#include "app/bus/bus_statistics.h"

#include <QDBusMetaType>
#include <QList>
#include <QString>

namespace lumeto::bus {

namespace {

// Builds the statistics reply: totals for the whole period, then one entry for each day in it.
// figures gives both levels the same keys, and its casts fix the counts as 64-bit integers in the
// reply.
QVariantMap figures(const UsageTotals& totals) {
    return {
        {QStringLiteral("coveredSeconds"), totals.coveredSeconds},
        {QStringLiteral("awaySaves"), static_cast<qint64>(totals.awaySaves)},
        {QStringLiteral("nudges"), static_cast<qint64>(totals.nudges)},
    };
}

}  // namespace

QVariantMap statisticsMap(const UsageStats& stats, const Calendar& calendar, Date now, int days) {
    QVariantMap result = figures(stats.totals(days, now));
    QList<QVariantMap> perDay;
    // With days = 7 this runs from 6 days back to 0, which is today.
    for (int back = days - 1; back >= 0; --back) {
        const auto day = calendar.addingDays(now, -back);
        // A day the calendar cannot work out is left out, so the list can be shorter than days.
        if (!day) {
            continue;
        }
        const std::string key = stats.dayKey(*day);
        const auto found = stats.days().find(key);
        QVariantMap entry = figures(found == stats.days().end() ? UsageTotals{} : found->second);
        entry.insert(QStringLiteral("date"), QString::fromStdString(key));
        perDay.push_back(entry);
    }
    // Sent as aa{sv}: an array of dictionaries, not of variants.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    result.insert(QStringLiteral("days"), QVariant::fromValue(perDay));
    return result;
}

}  // namespace lumeto::bus
