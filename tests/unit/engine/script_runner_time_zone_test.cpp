// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/keyed_date_archive.h"
#include "engine/date_description.h"
#include "engine_fixture.h"

namespace lumeto::testing {
namespace {

using ::testing::Contains;
using Lines = std::vector<std::string>;

// The system's zone changes during a run: the calendar is told first, then the engine, as the
// composition root does.
class TimeZoneTest : public EngineTest {
  protected:
    void switchZone(const std::string& zone) {
        const std::string previous = calendar.timeZoneId();
        calendar.setTimeZone(zone);
        engine->timeZoneDidChange(previous);
    }
    int minuteOf(Date instant) const { return calendar.minuteOfDay(instant); }
};

// 09:00-17:00 stays 09:00-17:00 on the clocks of the new zone: in force by them, and saved so.
TEST_F(TimeZoneTest, WorkingHoursKeepTheirTimesOnTheClock) {
    defaults.setBool(settings::useWorkingHours.name, true);
    start();  // Monday 10:00 UTC: inside
    ASSERT_TRUE(engine->isWithinWorkingHours());
    takeLines();

    switchZone("America/New_York");  // 05:00 there
    EXPECT_THAT(takeLines(), Contains(info("Time zone changed to America/New_York")));
    EXPECT_EQ(minuteOf(engine->workingHoursStart()), 9 * 60);
    EXPECT_EQ(minuteOf(engine->workingHoursEnd()), 17 * 60);
    EXPECT_FALSE(engine->isWithinWorkingHours());
    const auto data = defaults.dataValue(settings::workingHoursStart.name);
    ASSERT_TRUE(data.has_value());
    const auto stored = unarchiveDate(*data);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(minuteOf(*stored), 9 * 60);

    // The next check skips; at 09:00 New York time checks go on.
    loop.advance(60);
    EXPECT_THAT(takeLines(), Contains(info("Outside working hours, skipping check")));
    loop.setNow(utc(2025, 3, 3, 14, 0));
    EXPECT_TRUE(engine->isWithinWorkingHours());

    // A move to a zone with the same offset changes nothing stored.
    const auto before = defaults.value(settings::workingHoursStart.name);
    switchZone("America/Toronto");
    EXPECT_EQ(defaults.value(settings::workingHoursStart.name), before);
}

// A pause until tomorrow ends at the start of tomorrow where the user now is, counted from the
// moment it was asked for; a pause of a fixed length is not moved.
TEST_F(TimeZoneTest, APauseUntilTomorrowEndsAtTheNewZonesMidnight) {
    struct Case {
        const char* zone;
        Date end;
    };
    // Asked on Monday 22:00 UTC.
    const Case cases[] = {
        {"Asia/Tokyo", utc(2025, 3, 4, 15, 0)},          // Tue 07:00 there: Wed 00:00
        {"America/Los_Angeles", utc(2025, 3, 4, 8, 0)},  // Mon 14:00 there: Tue 00:00
        {"Pacific/Kiritimati", utc(2025, 3, 4, 10, 0)},  // Tue 12:00 there: Wed 00:00
        {"UTC", utc(2025, 3, 4, 0, 0)},                  // no move
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        calendar.setTimeZone("UTC");
        loop.setNow(utc(2025, 3, 3, 22, 0));
        engine.reset();
        start();
        engine->pauseUntilTomorrow();
        ASSERT_EQ(engine->pausedUntil(), utc(2025, 3, 4, 0, 0));
        takeLines();

        switchZone(c.zone);
        EXPECT_EQ(engine->pausedUntil(), c.end);
        const auto lines = takeLines();
        const bool moved = c.end != utc(2025, 3, 4, 0, 0);
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(), info("Paused until " + describeDate(c.end))),
            moved ? 1 : 0);

        // It resumes then, and not before.
        loop.advance(c.end.secondsSince1970 - loop.now().secondsSince1970 - 1);
        EXPECT_FALSE(engine->isRunning());
        loop.advance(1);
        EXPECT_TRUE(engine->isRunning());
        EXPECT_FALSE(engine->pausedUntil().has_value());
    }

    calendar.setTimeZone("UTC");
    engine->pause(loop.now() + 3600);
    const Date end = *engine->pausedUntil();
    takeLines();
    switchZone("Asia/Tokyo");
    EXPECT_EQ(engine->pausedUntil(), end);
    EXPECT_EQ(takeLines(), Lines{info("Time zone changed to Asia/Tokyo")});
}

// Day keys follow the zone: a nudge late on Monday in UTC counts for Tuesday in Tokyo; and the
// panel, icon and bus are told to read every time again.
TEST_F(TimeZoneTest, DayKeysFollowAndObserversAreTold) {
    loop.setNow(utc(2025, 3, 3, 23, 30));
    start();
    EXPECT_EQ(stats.dayKey(loop.now()), "2025-03-03");
    int told = 0;
    const Subscription subscription = engine->objectWillChange().subscribe([&] { ++told; });

    switchZone("Asia/Tokyo");
    EXPECT_GE(told, 1);
    EXPECT_EQ(stats.dayKey(loop.now()), "2025-03-04");
    stats.recordNudge(loop.now());
    EXPECT_EQ(stats.days().count("2025-03-04"), 1u);
    EXPECT_EQ(stats.days().count("2025-03-03"), 0u);
}

}  // namespace
}  // namespace lumeto::testing
