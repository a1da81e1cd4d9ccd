// SPDX-License-Identifier: MIT
#include "system/update/update_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "support/memory_defaults_store.h"

namespace lumeto::testing {
namespace {

TEST(UpdateSchedule, IntervalReadsWithDefaultFloorAndCeiling) {
    struct Case {
        std::optional<PropertyValue> stored;
        double expected;
    };
    const Case cases[] = {
        {std::nullopt, 86400.0},
        {PropertyValue(7200.0), 7200.0},
        {PropertyValue(std::int64_t{604800}), 604800.0},
        {PropertyValue(60.0), 3600.0},  // raised to one hour
        {PropertyValue(3599.0), 3600.0},
        {PropertyValue(0.0), 86400.0},
        {PropertyValue(-5.0), 86400.0},
        {PropertyValue(std::numeric_limits<double>::quiet_NaN()), 86400.0},
        {PropertyValue(std::numeric_limits<double>::infinity()), 86400.0},
        {PropertyValue(1e300), 365.0 * 86400.0},
        {PropertyValue("often"), 86400.0},
    };
    for (const auto& c : cases) {
        MemoryDefaultsStore defaults;
        if (c.stored) {
            defaults.setValue(settings::updateCheckInterval.name, *c.stored);
        }
        EXPECT_EQ(updateCheckInterval(defaults), c.expected);
    }
}

TEST(UpdateSchedule, NextCheckFollowsTheLastOne) {
    const Date now{1'700'000'000.0};
    MemoryDefaultsStore defaults;
    EXPECT_EQ(nextUpdateCheck(defaults, now), now) << "never checked: at once";

    defaults.setDouble(settings::updateLastCheckTime.name, now.secondsSince1970 - 1000.0);
    EXPECT_EQ(nextUpdateCheck(defaults, now), now + 85400.0);

    defaults.setDouble(settings::updateLastCheckTime.name, now.secondsSince1970 + 50000.0);
    EXPECT_EQ(nextUpdateCheck(defaults, now), now + 86400.0) << "a future time reads as now";
}

TEST(UpdateSchedule, SettingsReadWithTheirDefaults) {
    MemoryDefaultsStore defaults;
    EXPECT_TRUE(updateChecksAutomatically(defaults));
    EXPECT_FALSE(skippedUpdateVersion(defaults));
    defaults.setBool(settings::updateChecksAutomatically.name, false);
    defaults.setValue(settings::updateSkippedVersion.name, PropertyValue("140"));
    EXPECT_FALSE(updateChecksAutomatically(defaults));
    EXPECT_EQ(skippedUpdateVersion(defaults), "140");
    defaults.setValue(settings::updateSkippedVersion.name, PropertyValue(std::int64_t{5}));
    EXPECT_FALSE(skippedUpdateVersion(defaults)) << "not text";
}

}  // namespace
}  // namespace lumeto::testing
