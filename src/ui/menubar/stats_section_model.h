// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/export.h"
#include "base/main_queue.h"
#include "format/display_formatters.h"
#include "stats/usage_stats.h"
#include "stats/usage_totals.h"
#include "ui/menubar/panel_header_model.h"

namespace lumeto::ui {

// One figure of the week: its value, what it counts, and a tooltip that explains it.
struct StatTile {
    std::string value{};
    std::string label{};
    std::string tooltip{};

    bool operator==(const StatTile&) const = default;
};

struct StatTileLook {
    double spacing = 1.0;  // value above label, centred
    TextLook valueLook{.style = TextStyle::title3,
                       .weight = FontWeight::semibold,
                       .design = FontDesign::rounded,
                       .monospacedDigits = true,
                       .lineLimit = 1,
                       .minimumScale = 0.7};
    TextLook labelLook{.style = TextStyle::caption2,
                       .color = ColorRole::secondary,
                       .lineLimit = 1,
                       .minimumScale = 0.8};
    double verticalPadding = 7.0;  // the tile takes its full share of the row's width
    double cornerRadius = 8.0;     // continuous corners
    Fill background{.color = ColorRole::secondary, .opacity = 0.1};
};

struct StatsSectionLayout {
    TextLook headingLook{.style = TextStyle::caption, .color = ColorRole::secondary};
    TextLook emptyStateLook{.style = TextStyle::caption, .color = ColorRole::secondary};
    double tileSpacing = 6.0;  // the three tiles share the row's width equally
    StatTileLook tile{};
};

// The heading, then either the empty-state line or the week's three tiles.
struct StatsSection {
    std::string heading = "Last 7 days";
    std::optional<std::string> emptyStateText{};  // set: no tiles
    std::vector<StatTile> tiles{};                // time covered, away saves, nudges
    StatsSectionLayout layout{};
};

// Until Lumeto has done anything worth counting (judged on the lifetime totals), the section
// explains itself instead of showing zeros.
bool showsStatsEmptyState(const UsageTotals& lifetime);
StatsSection statsSection(const UsageTotals& week, const UsageTotals& lifetime,
                          const DisplayFormatters& formatters);

// Gathers the section from the statistics: the week is today and the six days before it.
// Calls onChange after every change of the statistics.
class LUMETO_EXPORT StatsSectionModel {
  public:
    static constexpr int weekDays = 7;

    StatsSectionModel(UsageStats& stats, const DisplayFormatters& formatters, const Clock& clock,
                      MainQueue& mainQueue, std::function<void()> onChange);

    StatsSection section() const;

  private:
    UsageStats& stats_;
    const DisplayFormatters& formatters_;
    const Clock& clock_;
    ChangeRelay relay_;
};

}  // namespace lumeto::ui
