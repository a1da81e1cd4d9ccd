// SPDX-License-Identifier: MIT
#pragma once

#include <QVariantMap>

#include "base/calendar.h"
#include "base/date.h"
#include "stats/usage_stats.h"

namespace lumeto::bus {

// The panel's figures for the `days` calendar days ending with the day of `now`, under the
// stored names: coveredSeconds (double), awaySaves and nudges (int64); and `days`: one map per
// day, oldest first, with its date ("yyyy-mm-dd") and the same three figures (zero for a day
// without any record).
QVariantMap statisticsMap(const UsageStats& stats, const Calendar& calendar, Date now,
                          int days = 7);

}  // namespace lumeto::bus
