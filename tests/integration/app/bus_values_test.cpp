// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDateTime>
#include <optional>

#include "app/bus/bus_properties.h"
#include "app/bus/iso_date.h"

namespace lumeto::bus {
namespace {

TEST(BusState, FollowsThePanelsOrderOfRules) {
    const Date soon = Date::fromUnix(1'900'000'000);
    const struct {
        const char* expected;
        ui::EngineSnapshot inputs;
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

// Working hours turn with the minute of the day, so the properties are compared again just
// after each minute starts while they are in use, and never on the clock alone otherwise.
TEST(BusClock, RefreshesAtTheNextMinuteOnlyWithWorkingHours) {
    const double minuteStart = 1'900'000'020.0;  // a whole minute since 1970
    const struct {
        bool useWorkingHours;
        double now;
        std::optional<double> expected;
    } cases[] = {
        {false, minuteStart + 30.0, std::nullopt},
        {true, minuteStart, minuteStart + 60.5},
        {true, minuteStart + 0.4, minuteStart + 60.5},
        {true, minuteStart + 59.9, minuteStart + 60.5},
        // Fired on time, half a second in: the next one is a whole minute on.
        {true, minuteStart + 60.5, minuteStart + 120.5},
    };
    for (const auto& c : cases) {
        const auto due = nextClockRefresh(c.useWorkingHours, Date{c.now});
        ASSERT_EQ(due.has_value(), c.expected.has_value()) << c.now;
        if (due) {
            EXPECT_DOUBLE_EQ(due->secondsSince1970, *c.expected) << c.now;
        }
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
