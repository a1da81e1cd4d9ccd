#include <gtest/gtest.h>

#include <QDateTime>

#include "app/bus/bus_properties.h"
#include "app/bus/iso_date.h"

namespace lumeto::bus {
namespace {

TEST(BusState, FollowsThePanelsOrderOfRules) {
    const Date soon = Date::fromUnix(1'900'000'000);
    const struct {
        const char* expected;
        ui::StatusInputs inputs;
    } cases[] = {
        {"active", {.isRunning = true}},
        {"off", {}},
        {"paused", {.pausedUntil = soon}},
        // A timed pause wins over everything else.
        {"paused",
         {.pausedUntil = soon,
          .isPausedForLock = true,
          .useWorkingHours = true,
          .isWithinWorkingHours = false}},
        {"paused-while-locked", {.isRunning = true, .isPausedForLock = true}},
        {"paused-while-locked",
         {.isRunning = true,
          .isPausedForLock = true,
          .useWorkingHours = true,
          .isWithinWorkingHours = false}},
        {"off", {.isRunning = false, .isPausedForLock = true}},
        {"outside-working-hours",
         {.isRunning = true, .useWorkingHours = true, .isWithinWorkingHours = false}},
        {"active", {.isRunning = true, .useWorkingHours = true, .isWithinWorkingHours = true}},
        {"active", {.isRunning = true, .useWorkingHours = false, .isWithinWorkingHours = false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stateName(c.inputs).toStdString(), c.expected);
    }
}

TEST(IsoDate, ReadsOffsetsAndRefusesWhatIsNoDateAndTime) {
    const double instant = 1'773'505'800;  // 2026-03-14T16:30:00Z
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"2026-03-14T16:30:00Z", instant},
        {"2026-03-14T17:30:00+01:00", instant},
        {"2026-03-14T12:30:00-04:00", instant},
        {"2026-03-14T17:30+01:00", instant},
        {" 2026-03-14T16:30:00Z ", instant},
        {"2026-03-14", std::nullopt},
        {"17:30", std::nullopt},
        {"2026-02-30T10:00:00Z", std::nullopt},
        {"2026-03-14T25:00:00Z", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = dateFromIso(QString::fromLatin1(c.text));
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->secondsSince1970, *c.seconds) << c.text;
        }
    }
    // Written back with the offset spelled out, and read back to the same instant.
    const QString written = isoText(Date::fromUnix(instant + 0.75));
    EXPECT_TRUE(QDateTime::fromString(written, Qt::ISODate).isValid());
    EXPECT_EQ(dateFromIso(written)->secondsSince1970, instant);
    EXPECT_TRUE(written.contains(QLatin1Char('+')) || written.lastIndexOf(QLatin1Char('-')) > 10)
        << written.toStdString();
}

}  // namespace
}  // namespace lumeto::bus
