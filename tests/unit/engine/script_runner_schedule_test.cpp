// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/keyed_date_archive.h"
#include "engine_fixture.h"

namespace lumeto::testing {
namespace {

using Lines = std::vector<std::string>;

// Exercises the engine's working-hours rule in two ways: a table of instants put straight to the
// predicate, and a run through the timer loop that shows what a check outside the window leaves
// alone. The table's rows reconfigure one engine through its setters, move the loop's clock and
// read the answer. The second test instead puts the window in the settings store before start(),
// so that it is loaded. The calendar's zone is shared state: the window's ends are built as
// instants in it and read back in it, so the zone has to be set before they are made.
class ScheduleTest : public EngineTest {
  protected:
    // An instant whose hour:minute in the calendar's zone is the one given; its day means nothing.
    Date timeOfDay(int hour, int minute) const {
        return calendar.dateWithTimeOfDay(hour, minute).value();
    }
};

// Both ends count to the whole minute: 09:00 to 17:00 still holds at 17:00:59 and fails at 17:01.
// An end earlier than the start wraps past midnight, as with 22:00 to 06:00.
struct Window {
    int startHour, startMinute, endHour, endMinute;
};

constexpr Window kDay{9, 0, 17, 0};
constexpr Window kNight{22, 0, 6, 0};
// Equal start and end mean a window one minute long, 09:00:00 to 09:00:59, neither an empty one
// nor a full day.
constexpr Window kOneMinute{9, 0, 9, 0};
// The last minute counts to its final second, so ending at 23:59 leaves no gap before midnight.
constexpr Window kWholeDay{0, 0, 23, 59};
// Days are numbered from Sunday as 1 to Saturday as 7, so 2 to 6 is Monday to Friday.
const std::set<int> kMondayToFriday{2, 3, 4, 5, 6};
const std::set<int> kEveryDay{1, 2, 3, 4, 5, 6, 7};

// A shift belongs to the day it starts on. In the part after midnight the previous weekday is
// looked up: Saturday 03:00 is inside 22:00 to 06:00 because Friday, 6, is in the set, while
// Monday 03:00 is outside because Sunday, 1, is not.
TEST_F(ScheduleTest, IsWithinWorkingHours) {
    struct Case {
        const char* name;
        const char* zone;
        // When false, hours and days are ignored and the answer is true, even with an empty set of
        // days.
        bool use;
        Window window;
        std::set<int> days;
        // An absolute instant written in UTC, for the Berlin rows too: 07:00 UTC on 30 March 2025
        // is 09:00 CEST there.
        Date now;
        bool expected;
    };
    // March 2025: Monday 3 ... Friday 7, Saturday 8, Sunday 9, Monday 10.
    const Case cases[] = {
        {"off, empty days, Saturday night", "UTC", false, kDay, {}, utc(2025, 3, 8, 3, 0), true},
        {"off, Sunday 23:59", "UTC", false, kDay, kMondayToFriday, utc(2025, 3, 9, 23, 59), true},

        {"day, Monday 08:59", "UTC", true, kDay, kMondayToFriday, utc(2025, 3, 3, 8, 59), false},
        {"day, Monday 08:59:59", "UTC", true, kDay, kMondayToFriday, utc(2025, 3, 3, 8, 59, 59),
         false},
        {"day, Monday 09:00", "UTC", true, kDay, kMondayToFriday, utc(2025, 3, 3, 9, 0), true},
        {"day, Monday 17:00", "UTC", true, kDay, kMondayToFriday, utc(2025, 3, 3, 17, 0), true},
        {"day, Monday 17:00:59", "UTC", true, kDay, kMondayToFriday, utc(2025, 3, 3, 17, 0, 59),
         true},
        {"day, Monday 17:01", "UTC", true, kDay, kMondayToFriday, utc(2025, 3, 3, 17, 1), false},
        {"day, Friday 16:00", "UTC", true, kDay, kMondayToFriday, utc(2025, 3, 7, 16, 0), true},
        {"day, Saturday 10:00", "UTC", true, kDay, kMondayToFriday, utc(2025, 3, 8, 10, 0), false},
        {"day, Sunday 10:00", "UTC", true, kDay, kMondayToFriday, utc(2025, 3, 9, 10, 0), false},

        {"night, Friday 23:00", "UTC", true, kNight, kMondayToFriday, utc(2025, 3, 7, 23, 0), true},
        {"night, Saturday 03:00 ends Friday's shift", "UTC", true, kNight, kMondayToFriday,
         utc(2025, 3, 8, 3, 0), true},
        {"night, Saturday 06:00", "UTC", true, kNight, kMondayToFriday, utc(2025, 3, 8, 6, 0),
         true},
        {"night, Saturday 06:01", "UTC", true, kNight, kMondayToFriday, utc(2025, 3, 8, 6, 1),
         false},
        {"night, Saturday 23:00", "UTC", true, kNight, kMondayToFriday, utc(2025, 3, 8, 23, 0),
         false},
        {"night, Monday 03:00 (no Sunday shift)", "UTC", true, kNight, kMondayToFriday,
         utc(2025, 3, 10, 3, 0), false},
        {"night, Monday 21:59", "UTC", true, kNight, kMondayToFriday, utc(2025, 3, 3, 21, 59),
         false},
        {"night, Monday 22:00", "UTC", true, kNight, kMondayToFriday, utc(2025, 3, 3, 22, 0), true},
        {"night, Tuesday 00:00", "UTC", true, kNight, kMondayToFriday, utc(2025, 3, 4, 0, 0), true},
        {"night, Wednesday 12:00", "UTC", true, kNight, kMondayToFriday, utc(2025, 3, 5, 12, 0),
         false},

        {"one minute, Monday 08:59", "UTC", true, kOneMinute, kMondayToFriday,
         utc(2025, 3, 3, 8, 59), false},
        {"one minute, Monday 09:00", "UTC", true, kOneMinute, kMondayToFriday,
         utc(2025, 3, 3, 9, 0), true},
        {"one minute, Monday 09:00:59", "UTC", true, kOneMinute, kMondayToFriday,
         utc(2025, 3, 3, 9, 0, 59), true},
        {"one minute, Monday 09:01", "UTC", true, kOneMinute, kMondayToFriday,
         utc(2025, 3, 3, 9, 1), false},
        {"one minute, Saturday 09:00", "UTC", true, kOneMinute, kMondayToFriday,
         utc(2025, 3, 8, 9, 0), false},

        // Sunday's previous weekday is Saturday, 7.
        {"Saturday shift, Sunday 02:00", "UTC", true, kNight, {7}, utc(2025, 3, 9, 2, 0), true},
        {"Saturday shift, Saturday 23:00", "UTC", true, kNight, {7}, utc(2025, 3, 8, 23, 0), true},
        {"Saturday shift, Sunday 23:00", "UTC", true, kNight, {7}, utc(2025, 3, 9, 23, 0), false},

        {"no days, Monday 10:00", "UTC", true, kDay, {}, utc(2025, 3, 3, 10, 0), false},
        {"no days, Monday 23:00 at night", "UTC", true, kNight, {}, utc(2025, 3, 3, 23, 0), false},
        {"no days, Tuesday 03:00 at night", "UTC", true, kNight, {}, utc(2025, 3, 4, 3, 0), false},

        {"whole day, Sunday 00:00", "UTC", true, kWholeDay, kEveryDay, utc(2025, 3, 9, 0, 0), true},
        {"whole day, Sunday 23:59:59", "UTC", true, kWholeDay, kEveryDay,
         utc(2025, 3, 9, 23, 59, 59), true},

        // Sunday 30 March 2025 in Berlin: 02:00 CET becomes 03:00 CEST (UTC+2 afterwards).
        {"Berlin summer time, 08:59 CEST",
         "Europe/Berlin",
         true,
         kDay,
         {1},
         utc(2025, 3, 30, 6, 59),
         false},
        {"Berlin summer time, 09:00 CEST",
         "Europe/Berlin",
         true,
         kDay,
         {1},
         utc(2025, 3, 30, 7, 0),
         true},
        {"Berlin summer time, 17:00 CEST",
         "Europe/Berlin",
         true,
         kDay,
         {1},
         utc(2025, 3, 30, 15, 0),
         true},
        {"Berlin summer time, 17:01 CEST",
         "Europe/Berlin",
         true,
         kDay,
         {1},
         utc(2025, 3, 30, 15, 1),
         false},
        {"Berlin summer time, 01:59 CET of Saturday's shift",
         "Europe/Berlin",
         true,
         kNight,
         {7},
         utc(2025, 3, 30, 0, 59),
         true},
        {"Berlin summer time, 03:30 CEST of Saturday's shift",
         "Europe/Berlin",
         true,
         kNight,
         {7},
         utc(2025, 3, 30, 1, 30),
         true},
        {"Berlin summer time, 06:00 CEST",
         "Europe/Berlin",
         true,
         kNight,
         {7},
         utc(2025, 3, 30, 4, 0),
         true},
        {"Berlin summer time, 06:01 CEST",
         "Europe/Berlin",
         true,
         kNight,
         {7},
         utc(2025, 3, 30, 4, 1),
         false},
        // Sunday 26 October 2025 in Berlin: 02:00-02:59 happens twice.
        {"Berlin winter time, first 02:30",
         "Europe/Berlin",
         true,
         {22, 0, 2, 30},
         {7},
         utc(2025, 10, 26, 0, 30),
         true},
        {"Berlin winter time, second 02:30",
         "Europe/Berlin",
         true,
         {22, 0, 2, 30},
         {7},
         utc(2025, 10, 26, 1, 30),
         true},
        {"Berlin winter time, second 02:31",
         "Europe/Berlin",
         true,
         {22, 0, 2, 30},
         {7},
         utc(2025, 10, 26, 1, 31),
         false},
    };

    // One engine serves the whole table, so the loop has to set zone, switch, window and days for
    // each row; a value left out would be inherited from the row before.
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This comes before the timeOfDay() calls below, which build their instants in the
        // calendar's zone. A 09:00 made in UTC and then read in Berlin would be a later hour.
        calendar.setTimeZone(c.zone);
        engine->setUseWorkingHours(c.use);
        engine->setWorkingHoursStart(timeOfDay(c.window.startHour, c.window.startMinute));
        engine->setWorkingHoursEnd(timeOfDay(c.window.endHour, c.window.endMinute));
        engine->setWorkingDays(c.days);
        loop.setNow(c.now);
        EXPECT_EQ(engine->isWithinWorkingHours(), c.expected);
    }
}

// The first check runs inside the window and leaves known state: idle, 200 s, a streak begun. The
// second falls a minute past the window's end, so whatever differs afterwards was changed by the
// skipped check.
TEST_F(ScheduleTest, ACheckOutsideHoursSkipsAndOnlyDropsTheIdleStreak) {
    // 09:00-10:00 from the store; the start at Monday 10:00 is in the window's last minute.
    defaults.setBool(settings::useWorkingHours.name, true);
    // Stored before start(), which is when the engine loads its settings, and archived because the
    // hours are kept as encoded dates.
    defaults.setValue(settings::workingHoursStart.name, archiveDate(timeOfDay(9, 0)));
    defaults.setValue(settings::workingHoursEnd.name, archiveDate(timeOfDay(10, 0)));
    defaults.setBool(settings::autoLaunchTeams.name, true);  // Teams is not installed
    idle.setIdle(200);
    start();
    loop.runPending();
    const Lines first = takeEngineLines();
    // Three lines come from the start and two from the first check, so the check's own lines begin
    // at index 3.
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[3], warning("Auto-launch Teams is on, but Microsoft Teams is not installed"));
    EXPECT_EQ(first[4], info("User is idle (200s), simulating activity"));
    ASSERT_EQ(engine->currentStatus(), UserActivityStatus::idle);
    ASSERT_EQ(engine->lastIdleTime(), 200.0);
    ASSERT_TRUE(engine->awayTracker().streakStart().has_value());

    const int reads = idle.reads;
    // A fresh value that would show up in lastIdleTime() if the next check took a reading.
    idle.setIdle(3);
    // 60 s is the default interval, so one more check comes due.
    loop.advance(60);  // 10:01

    // No idle reading, no Teams keeper, no sleep-prevention work: one line.
    EXPECT_EQ(takeLines(), Lines{info("Outside working hours, skipping check")});
    EXPECT_EQ(idle.reads, reads);
    EXPECT_EQ(engine->lastIdleTime(), 200.0);
    EXPECT_EQ(engine->currentStatus(), UserActivityStatus::idle);
    // The streak is cleared while the status above stays idle, so the two do not move together
    // here.
    EXPECT_EQ(engine->awayTracker().streakStart(), std::nullopt);
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(preventer.isActive());  // applied at start, kept outside hours
}

}  // namespace
}  // namespace lumeto::testing
