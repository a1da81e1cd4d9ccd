// SPDX-License-Identifier: MIT
#include "ui/menubar/stats_section_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/engine/engine_fixture.h"

namespace lumeto::testing {
namespace {

using ui::StatTile;

// Checks how usage totals become either three tiles or a single line of text for the empty state.
// The first tests call the free functions with hand-made totals, so the week and the lifetime can
// be varied apart. The later ones go through a model over the statistics store, where the model
// picks the week out by date. In both groups the lifetime totals choose between tiles and the
// empty line, while the week's totals supply the tile values. A recorded change reaches the
// model's callback when the loop runs its pending work, so those tests record first and run the
// loop afterwards.
const std::string kEmptyLine = "Your stats show up here once Lumeto covers a break.";

std::vector<std::string> values(const ui::StatsSection& section) {
    std::vector<std::string> result;
    for (const auto& tile : section.tiles) {
        result.push_back(tile.value);
    }
    return result;
}

TEST(StatsSectionTest, EmptyStateUntilTheLifetimeTotalsCountForSomething) {
    struct Case {
        const char* name;
        UsageTotals lifetime;
        bool empty;
    };
    // The limit is 60 seconds inclusive and nothing is rounded up to it: 59.999 is still empty.
    // One nudge or one away save is enough with no covered time at all.
    const std::vector<Case> cases = {
        {"fresh installation", {}, true},
        {"59 seconds covered", {.coveredSeconds = 59.0}, true},
        {"just under a minute", {.coveredSeconds = 59.999}, true},
        {"one minute covered", {.coveredSeconds = 60.0}, false},
        {"one nudge", {.nudges = 1}, false},
        {"one away save", {.awaySaves = 1}, false},
        {"Teams relaunches are not counted", {.coveredSeconds = 30.0, .teamsRelaunches = 4}, true},
    };
    VirtualRunLoop clock{utc(2025, 3, 3, 10, 0)};
    Calendar calendar{"UTC", "en_US"};
    DisplayFormatters formatters{calendar, clock};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::showsStatsEmptyState(c.lifetime), c.empty);
        // The week is empty in every row, so the three tiles of the non-empty rows can only come
        // from the lifetime totals.
        const ui::StatsSection section = ui::statsSection({}, c.lifetime, formatters);
        EXPECT_EQ(section.heading, "Last 7 days");
        if (c.empty) {
            EXPECT_EQ(section.emptyStateText, kEmptyLine);
            EXPECT_TRUE(section.tiles.empty());
        } else {
            EXPECT_FALSE(section.emptyStateText.has_value());
            EXPECT_EQ(section.tiles.size(), 3u);
        }
    }
}

TEST(StatsSectionTest, TilesShowTheWeekWhileTheLifetimeDecides) {
    struct Case {
        const char* name;
        const char* locale;
        UsageTotals week;
        std::vector<std::string> expected;
    };
    // The totals are listed by position: covered seconds, away saves, nudges, then a fourth count
    // that has no tile. 5400 seconds are 90 minutes, shown as "1h 30m"; 25.5 hours lose their half
    // hour and a full day stays "24h". 9876543210 does not fit in 32 bits, so the count must stay
    // 64 bits wide on its way to the text.
    const std::vector<Case> cases = {
        {"an ordinary week", "en_US", {5400.0, 3, 42, 7}, {"1h 30m", "3", "42"}},
        {"all activity more than a week back", "en_US", {}, {"0m", "0", "0"}},
        {"seconds are dropped", "en_US", {59.0, 0, 1, 0}, {"0m", "0", "1"}},
        {"large counts in full, no grouping",
         "en_US",
         {25.5 * 3600, 1234567, 9876543210, 0},
         {"25h", "1234567", "9876543210"}},
        {"no grouping in German either",
         "de_DE",
         {86400.0, 1000, 25000, 0},
         {"24h", "1000", "25000"}},
    };
    // Far above the limit for the empty line, so even the row with an all-zero week must give
    // three zero tiles.
    const UsageTotals lifetime{.coveredSeconds = 1e7, .awaySaves = 5, .nudges = 9};
    VirtualRunLoop clock{utc(2025, 3, 3, 10, 0)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Calendar calendar{"UTC", c.locale};
        DisplayFormatters formatters{calendar, clock};
        EXPECT_EQ(values(ui::statsSection(c.week, lifetime, formatters)), c.expected);
    }
}

TEST(StatsSectionTest, LabelsTooltipsAndLookOfTheTiles) {
    VirtualRunLoop clock{utc(2025, 3, 3, 10, 0)};
    Calendar calendar{"UTC", "en_US"};
    DisplayFormatters formatters{calendar, clock};
    // A single lifetime nudge brings the tiles out, and the empty week keeps their values at zero.
    const ui::StatsSection section = ui::statsSection({}, {.nudges = 1}, formatters);

    const std::vector<StatTile> expected = {
        {"0m", "Time covered", "Idle time past the 5 minutes after which Teams shows you as Away."},
        {"0", "Away saves", "Breaks long enough that Teams would have shown you as Away."},
        {"0", "Nudges", "Tiny pointer moves made while you were idle."},
    };
    EXPECT_EQ(section.tiles, expected);
    EXPECT_EQ(section.layout.tile.valueLook.minimumScale, 0.7);
    EXPECT_EQ(section.layout.tile.valueLook.lineLimit, 1);
    EXPECT_TRUE(section.layout.tile.valueLook.monospacedDigits);
    EXPECT_EQ(section.layout.tile.labelLook.minimumScale, 0.8);
    EXPECT_EQ(section.layout.tileSpacing, 6.0);
}

// ---- Over the statistics store --------------------------------------------------------------

class StatsSectionModelTest : public EngineTest {
  protected:
    DisplayFormatters formatters{calendar, loop};
    int changes = 0;
    std::vector<std::string> seenNudges;
    // The callback reads the model pointer, so it must not run from inside the constructor, before
    // that pointer is set. Being declared last, the model is built after the counters it writes to
    // and destroyed before them. Tile 2 is the nudge count; "-" would mean that the empty line was
    // showing.
    std::unique_ptr<ui::StatsSectionModel> model =
        std::make_unique<ui::StatsSectionModel>(stats, formatters, loop, loop, [this] {
            ++changes;
            const auto section = model->section();
            seenNudges.push_back(section.tiles.empty() ? "-" : section.tiles[2].value);
        });
};

TEST_F(StatsSectionModelTest, WeekIsTodayAndTheSixDaysBefore) {
    // Now: Monday 2025-03-03 10:00 UTC.
    stats.recordNudge(utc(2025, 3, 3, 9, 0));
    stats.recordNudge(utc(2025, 2, 25, 0, 0));    // six days back, first second
    stats.recordNudge(utc(2025, 2, 24, 23, 59));  // seven days back: outside
    stats.record(utc(2025, 3, 1, 12, 0), [](UsageTotals& totals) {
        totals.coveredSeconds += 5400;
        totals.awaySaves += 2;
    });

    // The week goes by calendar days, not by a span of 168 hours. The nudge on 24 February at
    // 23:59 is only about six and a half days old and would make the count 3 in such a span.
    EXPECT_EQ(values(model->section()), (std::vector<std::string>{"1h 30m", "2", "2"}));
}

TEST_F(StatsSectionModelTest, OldActivityShowsZeroTilesNotTheEmptyLine) {
    // Eleven days back: outside the week, but still one nudge in the lifetime totals.
    stats.recordNudge(utc(2025, 2, 20, 12, 0));

    const ui::StatsSection section = model->section();

    EXPECT_FALSE(section.emptyStateText.has_value());
    EXPECT_EQ(values(section), (std::vector<std::string>{"0m", "0", "0"}));
}

TEST_F(StatsSectionModelTest, ChangesReachTheViewWithTheNewTotals) {
    EXPECT_EQ(model->section().emptyStateText, kEmptyLine);

    stats.recordNudge(loop.now());
    EXPECT_EQ(changes, 0);
    loop.runPending();

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seenNudges, std::vector<std::string>{"1"});
}

TEST_F(StatsSectionModelTest, NoCallAfterTheSectionIsGone) {
    stats.recordNudge(loop.now());
    // The notification is already queued here. If it still arrived, the callback would read
    // through the pointer that was just cleared.
    model.reset();
    loop.runPending();
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace lumeto::testing
