// SPDX-License-Identifier: MIT
#include "app/bus/iso_date.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>

namespace lumeto::bus {

// Converts between the engine's dates and the ISO text used on the bus. Writing drops fractions of
// a second, while reading keeps milliseconds, so a date read and written again can come out
// slightly earlier.
QString isoText(Date date) {
    const auto seconds = static_cast<qint64>(std::floor(date.secondsSince1970));
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    const int offset = local.offsetFromUtc();
    // The sign is written separately, because whole hours alone would lose it: -1800 s gives 30
    // minutes and "-00:30", 19800 s gives 330 and "+05:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<Date> dateFromIso(const QString& text) {
    const QString trimmed = text.trimmed();
    // A date alone would read as midnight; a pause end needs a time of day.
    if (!trimmed.contains(QLatin1Char('T'))) {
        return std::nullopt;
    }
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return Date::fromUnix(static_cast<double>(parsed.toMSecsSinceEpoch()) / 1000.0);
}

}  // namespace lumeto::bus
