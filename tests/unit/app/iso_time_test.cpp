// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ctime>

#include "app/cli/iso_time.h"
#include "support/scoped_environment.h"

namespace lumeto::cli {
namespace {

// Runs the test in a named time zone, and back in the old one after it.
class InTimeZone {
  public:
    explicit InTimeZone(const char* zone) : environment_("TZ", zone) { tzset(); }

  private:
    // Destroyed after the environment is put back, so that the old zone is read again.
    struct ReadZoneAgain {
        ~ReadZoneAgain() { tzset(); }
    } readAgain_;
    testing::ScopedEnvironment environment_;
};

// 2026-03-29 00:30 UTC: Berlin switches from +01:00 to +02:00 at 01:00 UTC (02:00 local).
constexpr double beforeBerlinSpringForward = 1774744200.0;

TEST(IsoTime, WritesLocalTimeWithItsOffset) {
    const struct {
        const char* zone;
        double instant;
        const char* expected;
    } cases[] = {
        {"UTC", 1797611506.75, "2026-12-18T16:31:46+00:00"},
        {"Europe/Berlin", 1797611506.0, "2026-12-18T17:31:46+01:00"},
        {"America/St_Johns", 1797611506.0, "2026-12-18T13:01:46-03:30"},
        {"Asia/Kolkata", 1797611506.0, "2026-12-18T22:01:46+05:30"},
        {"Europe/Berlin", beforeBerlinSpringForward + 3600.0, "2026-03-29T03:30:00+02:00"},
    };
    for (const auto& c : cases) {
        const InTimeZone zone(c.zone);
        EXPECT_EQ(localIsoText(Date::fromUnix(c.instant)), c.expected) << c.zone;
    }
}

TEST(IsoTime, TheNextClockTimeIsTodaysOrElseTomorrows) {
    const InTimeZone zone("Europe/Berlin");
    // 2026-12-18 17:31:46 in Berlin.
    const Date now = Date::fromUnix(1797611506.0);
    const struct {
        int hour;
        int minute;
        const char* expected;
    } cases[] = {
        {23, 59, "2026-12-18T23:59:00+01:00"}, {17, 32, "2026-12-18T17:32:00+01:00"},
        {17, 31, "2026-12-19T17:31:00+01:00"},  // this minute has begun: tomorrow's
        {0, 0, "2026-12-19T00:00:00+01:00"},   {9, 0, "2026-12-19T09:00:00+01:00"},
    };
    for (const auto& c : cases) {
        const auto end = nextLocalClockTime(c.hour, c.minute, now);
        ASSERT_TRUE(end) << c.hour << ":" << c.minute;
        EXPECT_EQ(localIsoText(*end), c.expected) << c.hour << ":" << c.minute;
    }
}

TEST(IsoTime, AcrossAClockChangeTheWallTimeIsKept) {
    const InTimeZone zone("Europe/Berlin");
    const Date now = Date::fromUnix(beforeBerlinSpringForward);  // 01:30 +01:00
    // 09:00 comes after the change, in summer time; 02:30 does not exist that night and reads
    // as the wall time after the gap.
    EXPECT_EQ(localIsoText(*nextLocalClockTime(9, 0, now)), "2026-03-29T09:00:00+02:00");
    EXPECT_EQ(localIsoText(*nextLocalClockTime(2, 30, now)), "2026-03-29T03:30:00+02:00");
    // 01:00 has gone today: tomorrow's, a day of 23 hours later.
    EXPECT_EQ(localIsoText(*nextLocalClockTime(1, 0, now)), "2026-03-30T01:00:00+02:00");
}

}  // namespace
}  // namespace lumeto::cli
