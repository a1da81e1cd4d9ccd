// SPDX-License-Identifier: MIT
#include "ui/menubar/stats_section_model.h"

#include <utility>

namespace lumeto::ui {

bool showsStatsEmptyState(const UsageTotals& lifetime) {
    return lifetime.coveredSeconds < 60.0 && lifetime.awaySaves == 0 && lifetime.nudges == 0;
}

StatsSection statsSection(const UsageTotals& week, const UsageTotals& lifetime,
                          const DisplayFormatters& formatters) {
    StatsSection section;
    if (showsStatsEmptyState(lifetime)) {
        section.emptyStateText = "Your stats show up here once Lumeto covers a break.";
        return section;
    }
    section.tiles = {
        {formatters.coveredTimeText(week.coveredSeconds), "Time covered",
         "Idle time past the 5 minutes after which Teams shows you as Away."},
        {std::to_string(week.awaySaves), "Away saves",
         "Breaks long enough that Teams would have shown you as Away."},
        {std::to_string(week.nudges), "Nudges", "Tiny pointer moves made while you were idle."},
    };
    return section;
}

StatsSectionModel::StatsSectionModel(UsageStats& stats, const DisplayFormatters& formatters,
                                     const Clock& clock, MainQueue& mainQueue,
                                     std::function<void()> onChange)
    : stats_(stats),
      formatters_(formatters),
      clock_(clock),
      relay_(mainQueue, std::move(onChange)) {
    relay_.observe(stats_.objectWillChange());
}

StatsSection StatsSectionModel::section() const {
    return statsSection(stats_.totals(weekDays, clock_.now()), stats_.lifetime(), formatters_);
}

}  // namespace lumeto::ui
