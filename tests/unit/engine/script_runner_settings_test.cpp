// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>

#include "base/keyed_date_archive.h"
#include "base/settings_migration.h"
#include "engine_fixture.h"

namespace lumeto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks how settings travel between the key-value store and the engine's getters: defaults for
// missing or unusable values, clamping, saving and the round trip. Tests that load values fill the
// store first and then call start(); to load again they end the engine before the next start().
// The working hours are stored as archived instants, so their hour and minute depend on the
// calendar's zone at the moment they are read.
class ScriptRunnerSettings : public EngineTest {
  protected:
    // Minutes since midnight in the calendar's current zone, so 09:00 reads as 540.
    int startMinute() const { return calendar.minuteOfDay(engine->workingHoursStart()); }
    int endMinute() const { return calendar.minuteOfDay(engine->workingHoursEnd()); }
};

TEST_F(ScriptRunnerSettings, AnEmptyStoreGivesTheDefaultsAndLoadingWritesNothing) {
    start();
    EXPECT_FALSE(engine->useWorkingHours());
    EXPECT_FALSE(engine->keepDisplayOn());
    EXPECT_FALSE(engine->autoLaunchTeams());
    EXPECT_FALSE(engine->pauseWhenLocked());
    EXPECT_EQ(engine->checkInterval(), 60);
    EXPECT_EQ(engine->workingDays(), (std::set<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(startMinute(), 9 * 60);
    EXPECT_EQ(endMinute(), 17 * 60);
    // Defaults stay in memory; writing them back would turn a missing key into a stored choice.
    EXPECT_THAT(defaults.writes, IsEmpty());
}

// The old key alone has no effect. migrateSettings() carries its value over to the key the engine
// reads, so it has to run before the engine starts.
TEST_F(ScriptRunnerSettings, TheEngineReadsTheLegacySleepKeyOnlyAfterMigration) {
    defaults.values = {{"preventSleep", true}};
    start();
    EXPECT_FALSE(engine->keepDisplayOn());

    engine.reset();
    migrateSettings(defaults);
    start();
    EXPECT_TRUE(engine->keepDisplayOn());
}

TEST_F(ScriptRunnerSettings, StoredValuesAreLoaded) {
    defaults.values = {{"useWorkingHours", true},
                       {"autoLaunchTeams", true},
                       {"pauseWhenLocked", true},
                       {"keepDisplayOn", true},
                       {"checkInterval", 45.5},
                       {"workingDays", PropertyArray{1, 7}},
                       {"workingHoursStart", archiveDate(utc(2024, 6, 1, 22, 30))},
                       {"workingHoursEnd", archiveDate(utc(2024, 6, 2, 6, 15))}};
    start();
    EXPECT_TRUE(engine->useWorkingHours());
    EXPECT_TRUE(engine->autoLaunchTeams());
    EXPECT_TRUE(engine->pauseWhenLocked());
    EXPECT_TRUE(engine->keepDisplayOn());
    EXPECT_EQ(engine->checkInterval(), 45.5);
    EXPECT_EQ(engine->workingDays(), (std::set<int>{1, 7}));
    // The date is compared too: the engine keeps the stored moment, not just its time of day.
    EXPECT_EQ(engine->workingHoursStart(), utc(2024, 6, 1, 22, 30));
    EXPECT_EQ(engine->workingHoursEnd(), utc(2024, 6, 2, 6, 15));
}

// Positive numbers are clamped to 30 to 120, so 10 loads as 30 and 500 as 120. Zero, negative
// numbers and text give the default instead of the lower bound: -5 loads as 60, not 30. An integer
// is accepted like a double.
TEST_F(ScriptRunnerSettings, TheCheckIntervalIsClampedOrDefaulted) {
    const std::pair<PropertyValue, double> cases[] = {
        {10.0, 30}, {500.0, 120},           {45.0, 45},
        {30.0, 30}, {120.0, 120},           {0.0, 60},
        {-5.0, 60}, {std::int64_t{90}, 90}, {"not a number", 60},
    };
    for (const auto& [stored, expected] : cases) {
        engine.reset();
        defaults.values = {{"checkInterval", stored}};
        start();
        EXPECT_EQ(engine->checkInterval(), expected);
    }
}

// Integers outside 1 to 7 are dropped singly: 1, 9, 3 gives 1, 3, and 0, -1, 8 gives an empty set,
// which stays empty. One element of another type, even 3.0, rejects the whole array and brings
// back the default, as does a value that is no array.
TEST_F(ScriptRunnerSettings, WorkingDaysKeepTheValidDaysOrFallBackToTheDefault) {
    const std::set<int> weekdays{2, 3, 4, 5, 6};
    const std::pair<PropertyValue, std::set<int>> cases[] = {
        {PropertyArray{1, 9, 3}, {1, 3}},
        {PropertyArray{}, {}},
        {PropertyArray{0, -1, 8}, {}},
        {PropertyArray{2, "Tuesday"}, weekdays},
        {PropertyArray{2, 3.0}, weekdays},
        {std::int64_t{3}, weekdays},
        {"2,3", weekdays},
    };
    for (const auto& [stored, expected] : cases) {
        engine.reset();
        defaults.values = {{"workingDays", stored}};
        start();
        EXPECT_EQ(engine->workingDays(), expected);
    }
}

// Both keys get the same unusable value, so each end has to find its own default: 540 minutes for
// the start, 1020 for the end.
TEST_F(ScriptRunnerSettings, UnreadableWorkingHoursFallBackToNineAndFive) {
    const PropertyValue unreadable[] = {
        PropertyValue("09:00"),
        PropertyValue(ByteData{1, 2, 3}),
        PropertyValue(ByteData{}),
        PropertyValue(3600.0),
    };
    for (const auto& stored : unreadable) {
        engine.reset();
        defaults.values = {{"workingHoursStart", stored}, {"workingHoursEnd", stored}};
        start();
        EXPECT_EQ(startMinute(), 540);
        EXPECT_EQ(endMinute(), 1020);
    }
}

TEST_F(ScriptRunnerSettings, SavingWritesEveryKeyInOrderAndSortsTheDays) {
    start();
    engine->setWorkingDays({6, 2, 4});
    engine->setWorkingHoursStart(utc(2025, 1, 1, 8, 0));
    // Cleared so that the list below holds only what saveSettings() writes.
    defaults.writes.clear();
    engine->saveSettings();

    EXPECT_THAT(defaults.writes, ElementsAre("useWorkingHours", "keepDisplayOn", "checkInterval",
                                             "autoLaunchTeams", "pauseWhenLocked", "workingDays",
                                             "workingHoursStart", "workingHoursEnd"));
    EXPECT_EQ(*defaults.value("workingDays"), PropertyValue(PropertyArray{2, 4, 6}));
    EXPECT_EQ(unarchiveDate(*defaults.dataValue("workingHoursStart")), utc(2025, 1, 1, 8, 0));
    // A save does not bring the legacy key back.
    EXPECT_FALSE(defaults.hasValue("preventSleep"));
}

// There is no explicit saveSettings() here: the changes have to be in the store by the time the
// reset below is done.
TEST_F(ScriptRunnerSettings, SavedSettingsLoadBackUnchanged) {
    start();
    engine->setUseWorkingHours(true);
    engine->setWorkingDays({1, 2});
    engine->setWorkingHoursStart(utc(2025, 1, 1, 7, 30, 15));
    // The fraction of a second has to survive archiving, since the comparison below is exact.
    engine->setWorkingHoursEnd(Date{1'735'700'000.123456});
    engine->setCheckInterval(75.25);
    engine->toggleAutoLaunchTeams();
    engine->togglePauseWhenLocked();
    engine->toggleKeepDisplayOn();

    engine.reset();
    start();
    EXPECT_TRUE(engine->useWorkingHours());
    EXPECT_EQ(engine->workingDays(), (std::set<int>{1, 2}));
    EXPECT_EQ(engine->workingHoursStart(), utc(2025, 1, 1, 7, 30, 15));
    EXPECT_EQ(engine->workingHoursEnd(), Date{1'735'700'000.123456});
    EXPECT_EQ(engine->checkInterval(), 75.25);
    EXPECT_TRUE(engine->autoLaunchTeams());
    EXPECT_TRUE(engine->pauseWhenLocked());
    EXPECT_TRUE(engine->keepDisplayOn());
}

TEST_F(ScriptRunnerSettings, WorkingHoursAreInstantsReadInTheCurrentZone) {
    calendar.setTimeZone("Europe/Berlin");
    start();  // the defaults are made in Berlin: 09:00 and 17:00 there
    EXPECT_EQ(startMinute(), 540);
    engine->saveSettings();

    engine.reset();
    // The new engine must load the stored instants. Defaults made afresh in UTC would give 540
    // again and hide a failed load.
    calendar.setTimeZone("UTC");
    start();
    EXPECT_EQ(startMinute(), 480);  // 09:00 in Berlin in January is 08:00 UTC
    // 17:00 in Berlin is 16:00 UTC in January, 16 * 60 minutes.
    EXPECT_EQ(endMinute(), 960);
}

}  // namespace
}  // namespace lumeto::testing
