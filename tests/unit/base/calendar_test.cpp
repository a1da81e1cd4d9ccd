// SPDX-License-Identifier: MIT
#include "base/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_environment.h"
#include "support/utc.h"

namespace lumeto::testing {
namespace {

// ICU 72 (CLDR 42) puts a narrow no-break space between the time and AM/PM in US English.
const std::string kNnbsp = "\u202F";

// Both zones have summer time but change on different days: in 2025 Berlin on 30 March and 26
// October, New York on 9 March and 2 November.
constexpr char kBerlin[] = "Europe/Berlin";
constexpr char kNewYork[] = "America/New_York";

TEST(CalendarTest, PartsMinuteOfDayAndWeekdayFollowTheZone) {
    struct Case {
        const char* zone;
        Date date;
        // Weekdays count from 1 for Sunday to 7 for Saturday, so a Wednesday is 4. In the row
        // before 1970 the instant is -0.5 seconds; it must be rounded down to 23:59:59, as cutting
        // towards zero would give midnight of the next day.
        DateParts expected;
    };
    const Case cases[] = {
        // A Wednesday afternoon in UTC: both zones on the same day.
        {kBerlin, utc(2025, 3, 5, 14, 7, 9), {2025, 3, 5, 15, 7, 9, 4}},
        {kNewYork, utc(2025, 3, 5, 14, 7, 9), {2025, 3, 5, 9, 7, 9, 4}},
        // Early Thursday in UTC: still Wednesday evening in New York.
        {kNewYork, utc(2025, 3, 6, 3, 30), {2025, 3, 5, 22, 30, 0, 4}},
        {kBerlin, utc(2025, 3, 6, 3, 30), {2025, 3, 6, 4, 30, 0, 5}},
        // Sunday 01:00 in Berlin, Saturday 20:00 in New York.
        {kBerlin, utc(2025, 3, 30), {2025, 3, 30, 1, 0, 0, 1}},
        {kNewYork, utc(2025, 3, 30), {2025, 3, 29, 20, 0, 0, 7}},
        // Summer time: Berlin is UTC+2 after the change.
        {kBerlin, utc(2025, 3, 30, 1), {2025, 3, 30, 3, 0, 0, 1}},
        // Before 1970.
        {"UTC", utc(1969, 12, 31, 23, 59, 59.5), {1969, 12, 31, 23, 59, 59, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.date.secondsSince1970));
        const Calendar calendar(c.zone, "en_US");
        const DateParts parts = calendar.parts(c.date);
        EXPECT_EQ(parts.year, c.expected.year);
        EXPECT_EQ(parts.month, c.expected.month);
        EXPECT_EQ(parts.day, c.expected.day);
        EXPECT_EQ(parts.hour, c.expected.hour);
        EXPECT_EQ(parts.minute, c.expected.minute);
        EXPECT_EQ(parts.second, c.expected.second);
        EXPECT_EQ(parts.weekday, c.expected.weekday);
        // The single readings must agree with the full parts: 15:07 is 15 × 60 + 7 = 907.
        EXPECT_EQ(calendar.minuteOfDay(c.date), c.expected.hour * 60 + c.expected.minute);
        EXPECT_EQ(calendar.weekday(c.date), c.expected.weekday);
    }
}

TEST(CalendarTest, FractionsJustBelowABoundaryStayBeforeIt) {
    const Calendar berlin(kBerlin, "en_US");
    // Saturday 2025-03-29 00:00 in Berlin; the largest double below it is still Friday 23:59.
    const double midnight = utc(2025, 3, 28, 23).secondsSince1970;
    // Doubles of this size lie about 0.0000002 seconds apart, so rounding to milliseconds would
    // already land on midnight and change minute, day and weekday together.
    const Date justBefore{std::nextafter(midnight, 0.0)};
    // 23 × 60 + 59 = 1439, the last minute of Friday, which is weekday 6.
    EXPECT_EQ(berlin.minuteOfDay(justBefore), 1439);
    EXPECT_EQ(berlin.weekday(justBefore), 6);
    EXPECT_EQ(berlin.parts(justBefore).day, 28);
    EXPECT_EQ(berlin.minuteOfDay(Date{midnight}), 0);
    EXPECT_EQ(berlin.weekday(Date{midnight}), 7);

    // 09:59:59.9999 is minute 599, not 600.
    EXPECT_EQ(berlin.minuteOfDay(utc(2025, 3, 5, 8, 59, 59.9999)), 599);

    const Calendar gmt("UTC", "en_US");
    // A quarter of a second before the epoch is 23:59:59.75 on Wednesday, 31 December 1969.
    // Dropping the fraction towards zero would give Thursday, minute 0.
    EXPECT_EQ(gmt.minuteOfDay(Date{-0.25}), 1439);
    EXPECT_EQ(gmt.weekday(Date{-0.25}), 4);
}

TEST(CalendarTest, InstantsOutsideTheCalendarGiveNoResult) {
    const Calendar calendar(kBerlin, "en_US");
    const double inf = std::numeric_limits<double>::infinity();
    // Covers values that are not finite as well as 1e300, which is finite but far beyond any
    // calendar date.
    for (const Date date : {Date{std::nan("")}, Date{inf}, Date{-inf}, Date{1e300}}) {
        SCOPED_TRACE(date.secondsSince1970);
        const DateParts parts = calendar.parts(date);
        EXPECT_EQ(parts.year, 0);
        EXPECT_EQ(parts.weekday, 0);
        // Zero is also the honest answer for midnight, so a caller cannot recognise a failure by
        // the minute. The weekday can tell, because real ones start at 1.
        EXPECT_EQ(calendar.minuteOfDay(date), 0);
        EXPECT_EQ(calendar.weekday(date), 0);
        EXPECT_FALSE(calendar.addingDays(date, 1));
        EXPECT_FALSE(calendar.startOfDay(date));
        EXPECT_FALSE(calendar.bySettingTime(date, 9, 0, 0));
        // Two failed readings have equal parts, all zero, yet they must not count as the same day.
        EXPECT_FALSE(calendar.isSameDay(date, date));
        EXPECT_EQ(calendar.shortTimeText(date), "");
        EXPECT_EQ(calendar.weekdayTimeText(date), "");
    }
    // Adding days may not leave the supported range either.
    EXPECT_FALSE(calendar.addingDays(utc(2025, 1, 1), std::numeric_limits<int>::max()));
}

// A day is a step on the calendar and not 86400 seconds: from 09:00 on 29 March to 09:00 on 30
// March in Berlin only 82800 seconds pass.
TEST(CalendarTest, AddingDaysKeepsTheWallClockTime) {
    struct Case {
        const char* zone;
        Date from;
        int days;
        Date expected;
    };
    const Case cases[] = {
        // Into summer time: 09:00 CET + 1 day = 09:00 CEST, 23 hours later.
        {kBerlin, utc(2025, 3, 29, 8), 1, utc(2025, 3, 30, 7)},
        // Into winter time: 09:00 CEST + 1 day = 09:00 CET, 25 hours later.
        {kBerlin, utc(2025, 10, 25, 7), 1, utc(2025, 10, 26, 8)},
        // Backwards across the spring change.
        {kBerlin, utc(2025, 3, 31, 7), -2, utc(2025, 3, 29, 8)},
        // A week back across the autumn change in New York (2025-11-02).
        {kNewYork, utc(2025, 11, 5, 14), -7, utc(2025, 10, 29, 13)},
        // Across a year's end.
        {kNewYork, utc(2025, 1, 1, 4, 30), 1, utc(2025, 1, 2, 4, 30)},
        {kBerlin, utc(2025, 3, 5, 8), 0, utc(2025, 3, 5, 8)},
        // 02:30 does not exist on 2025-03-30 in Berlin: the next existing time, 03:00 CEST.
        {kBerlin, utc(2025, 3, 29, 1, 30), 1, utc(2025, 3, 30, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.from.secondsSince1970));
        const Calendar calendar(c.zone, "en_US");
        const auto result = calendar.addingDays(c.from, c.days);
        // An empty result ends the test here, before the next line dereferences it.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->secondsSince1970, c.expected.secondsSince1970);
    }
}

// 12.75 and 0.25 have exact binary forms, so the sums can be compared for equality without a
// tolerance.
TEST(CalendarTest, AddingDaysKeepsTheFractionOfASecond) {
    const Calendar berlin(kBerlin, "en_US");
    const auto result = berlin.addingDays(utc(2025, 3, 29, 8, 0, 12.75), 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->secondsSince1970, utc(2025, 3, 30, 7, 0, 12.75).secondsSince1970);

    const Calendar gmt("UTC", "en_US");
    const auto beforeEpoch = gmt.addingDays(Date{-0.25}, 1);
    ASSERT_TRUE(beforeEpoch);
    // The instant -0.25 lies in the whole second -1 with a fraction of 0.75. One day later that is
    // 86399 + 0.75, the same as 86400 - 0.25.
    EXPECT_EQ(beforeEpoch->secondsSince1970, 86400.0 - 0.25);
}

TEST(CalendarTest, StartOfDayIsTheFirstMomentOfThatDay) {
    struct Case {
        const char* zone;
        Date date;
        Date expected;
    };
    // Going back by the local time of day is not enough. 22:00 UTC on 26 October is 23:00 in
    // Berlin, and 23 hours earlier is 23:00 UTC, but the day began at 22:00 UTC, while summer time
    // still applied.
    const Case cases[] = {
        // The spring-change day in Berlin starts at 00:00 CET.
        {kBerlin, utc(2025, 3, 30, 13), utc(2025, 3, 29, 23)},
        {kBerlin, utc(2025, 10, 26, 22), utc(2025, 10, 25, 22)},
        {kNewYork, utc(2025, 3, 6, 3, 30), utc(2025, 3, 5, 5)},
        // Midnight itself, and a fraction past it.
        {kBerlin, utc(2025, 3, 4, 23), utc(2025, 3, 4, 23)},
        {kBerlin, utc(2025, 3, 4, 23, 0, 0.5), utc(2025, 3, 4, 23)},
        // Santiago skips 00:00-00:59 on 2024-09-08: that day starts at 01:00 (-03).
        {"America/Santiago", utc(2024, 9, 8, 16), utc(2024, 9, 8, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.date.secondsSince1970));
        const Calendar calendar(c.zone, "en_US");
        const auto result = calendar.startOfDay(c.date);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->secondsSince1970, c.expected.secondsSince1970);
    }
}

// The local date decides, not the time between the instants: the ends of the 25-hour day lie
// almost 25 hours apart and still match, while 40 minutes across midnight do not.
TEST(CalendarTest, IsSameDayComparesLocalDays) {
    struct Case {
        const char* zone;
        Date a;
        Date b;
        bool expected;
    };
    const Case cases[] = {
        // 23:30 CET and 00:10 the next day in Berlin; 18:30 and 19:10 the same day in New York.
        {kBerlin, utc(2025, 3, 28, 22, 30), utc(2025, 3, 28, 23, 10), false},
        {kNewYork, utc(2025, 3, 28, 22, 30), utc(2025, 3, 28, 23, 10), true},
        // The same local date one year apart.
        {kBerlin, utc(2024, 3, 5, 12), utc(2025, 3, 5, 12), false},
        // First and last moment of the 25-hour day.
        {kBerlin, utc(2025, 10, 25, 22), utc(2025, 10, 26, 22, 59, 59), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.a.secondsSince1970));
        const Calendar calendar(c.zone, "en_US");
        EXPECT_EQ(calendar.isSameDay(c.a, c.b), c.expected);
        // The arguments are swapped to show that their order makes no difference.
        EXPECT_EQ(calendar.isSameDay(c.b, c.a), c.expected);
    }
}

TEST(CalendarTest, BySettingTimeResolvesSkippedAndRepeatedWallTimes) {
    struct Case {
        const char* label;
        // Gives only the local date; its own time of day is replaced. 20:00 UTC is 21:00 in
        // Berlin, and asking for 09:15:30 leads back to 08:15:30 UTC on that day.
        Date day;
        int hour;
        int minute;
        int second;
        // A skipped time moves to the end of the gap, not forward by its length: 02:30 becomes
        // 03:00 and not 03:30. A repeated 02:30 means 00:30 UTC, although 01:30 UTC shows the same
        // time on the clock.
        Date expected;
    };
    const Case cases[] = {
        {"ordinary", utc(2025, 3, 5, 20), 9, 15, 30, utc(2025, 3, 5, 8, 15, 30)},
        {"ordinary, fraction dropped", utc(2025, 3, 5, 20, 0, 0.5), 9, 15, 30,
         utc(2025, 3, 5, 8, 15, 30)},
        // 2025-03-30: 02:00-02:59 does not exist; the next existing time is 03:00 CEST.
        {"gap 02:30", utc(2025, 3, 30, 10), 2, 30, 0, utc(2025, 3, 30, 1)},
        {"gap 02:00", utc(2025, 3, 30, 10), 2, 0, 0, utc(2025, 3, 30, 1)},
        {"after gap", utc(2025, 3, 30, 10), 3, 0, 0, utc(2025, 3, 30, 1)},
        // 2025-10-26: 02:00-02:59 occurs twice; the first occurrence is in CEST.
        {"repeated 02:30", utc(2025, 10, 26, 10), 2, 30, 0, utc(2025, 10, 26, 0, 30)},
        // Asked from an instant inside the second occurrence, still the first one.
        {"repeated from second", utc(2025, 10, 26, 1, 45), 2, 10, 0, utc(2025, 10, 26, 0, 10)},
        {"end of day", utc(2025, 10, 26, 10), 23, 59, 59, utc(2025, 10, 26, 22, 59, 59)},
    };
    const Calendar berlin(kBerlin, "en_US");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = berlin.bySettingTime(c.day, c.hour, c.minute, c.second);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->secondsSince1970, c.expected.secondsSince1970);
    }
}

TEST(CalendarTest, BySettingTimeRefusesComponentsOutOfRange) {
    const Calendar berlin(kBerlin, "en_US");
    const Date day = utc(2025, 3, 5, 12);
    // Each part goes one step past either end of its range. Nothing is carried over, so 24:00 is
    // refused and does not become the next day's midnight.
    const int invalid[][3] = {{24, 0, 0}, {-1, 0, 0}, {0, 60, 0},
                              {0, -1, 0}, {0, 0, 60}, {0, 0, -1}};
    for (const auto& time : invalid) {
        SCOPED_TRACE(std::to_string(time[0]) + ":" + std::to_string(time[1]) + ":" +
                     std::to_string(time[2]));
        EXPECT_FALSE(berlin.bySettingTime(day, time[0], time[1], time[2]));
    }
}

TEST(CalendarTest, DateWithTimeOfDayReadsBackItsTimeInTheZone) {
    // Kolkata is five and a half hours ahead of UTC, which catches code that handles whole hours
    // only.
    for (const char* zone : {kBerlin, kNewYork, "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        const Calendar calendar(zone, "en_US");
        const auto nine = calendar.dateWithTimeOfDay(9, 0);
        ASSERT_TRUE(nine);
        const DateParts parts = calendar.parts(*nine);
        // A time without a date is placed on 1 January 2001, so only its hour and minute carry
        // meaning.
        EXPECT_EQ(parts.year, 2001);
        EXPECT_EQ(parts.month, 1);
        EXPECT_EQ(parts.day, 1);
        EXPECT_EQ(calendar.minuteOfDay(*nine), 540);
        EXPECT_EQ(parts.second, 0);

        const auto late = calendar.dateWithTimeOfDay(23, 59);
        ASSERT_TRUE(late);
        EXPECT_EQ(calendar.minuteOfDay(*late), 1439);
    }
    const Calendar berlin(kBerlin, "en_US");
    // 1 January is winter time in Berlin, one hour ahead of UTC, so 09:00 there is 08:00 UTC.
    EXPECT_EQ(berlin.dateWithTimeOfDay(9, 0)->secondsSince1970,
              utc(2001, 1, 1, 8).secondsSince1970);
    EXPECT_FALSE(berlin.dateWithTimeOfDay(24, 0));
    EXPECT_FALSE(berlin.dateWithTimeOfDay(9, 60));
    EXPECT_FALSE(berlin.dateWithTimeOfDay(-1, 0));
}

TEST(CalendarTest, TimeTextsFollowTheLocale) {
    struct Case {
        const char* locale;
        // These instants are read in Berlin, one hour ahead: 23:00 UTC on Tuesday, 4 March is
        // already midnight on Wednesday, and the weekday in the text has to follow.
        Date date;
        // The locale also decides the padding: 9:05 in US English, 09:05 in German.
        std::string shortTime;
        std::string weekdayTime;
    };
    const Case cases[] = {
        {"en_US", utc(2025, 3, 5, 14, 7), "3:07" + kNnbsp + "PM", "Wed 3:07" + kNnbsp + "PM"},
        {"en_US", utc(2025, 3, 5, 8, 5), "9:05" + kNnbsp + "AM", "Wed 9:05" + kNnbsp + "AM"},
        {"en_US", utc(2025, 3, 4, 23), "12:00" + kNnbsp + "AM", "Wed 12:00" + kNnbsp + "AM"},
        {"de_DE", utc(2025, 3, 5, 14, 7), "15:07", "Mi., 15:07"},
        {"de_DE", utc(2025, 3, 5, 8, 5), "09:05", "Mi., 09:05"},
        {"de_DE", utc(2025, 3, 8, 23), "00:00", "So., 00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.shortTime);
        const Calendar calendar(kBerlin, c.locale);
        EXPECT_EQ(calendar.shortTimeText(c.date), c.shortTime);
        EXPECT_EQ(calendar.weekdayTimeText(c.date), c.weekdayTime);
    }
}

TEST(CalendarTest, TextsUseTheWholeSecondOfAFractionalInstant) {
    const Calendar calendar(kBerlin, "de_DE");
    // The largest double below 10:00 in Berlin. Rounding to the nearest second would print 10:00,
    // a minute that has not begun.
    const Date justBeforeTen{std::nextafter(utc(2025, 3, 5, 9).secondsSince1970, 0.0)};
    EXPECT_EQ(calendar.shortTimeText(justBeforeTen), "09:59");
}

TEST(CalendarTest, SettingZoneOrLocaleChangesLaterReadings) {
    Calendar calendar(kBerlin, "en_US");
    // In July Berlin is two hours ahead of UTC and New York four behind, so noon UTC reads as
    // 14:00 and 08:00.
    const Date instant = utc(2025, 7, 1, 12);
    EXPECT_EQ(calendar.parts(instant).hour, 14);
    EXPECT_EQ(calendar.shortTimeText(instant), "2:00" + kNnbsp + "PM");

    calendar.setTimeZone(kNewYork);
    EXPECT_EQ(calendar.timeZoneId(), kNewYork);
    EXPECT_EQ(calendar.parts(instant).hour, 8);
    EXPECT_EQ(calendar.minuteOfDay(instant), 480);
    // Texts are read again after each change, so one still made for the former zone or locale
    // would show up here.
    EXPECT_EQ(calendar.shortTimeText(instant), "8:00" + kNnbsp + "AM");
    EXPECT_EQ(calendar.startOfDay(instant)->secondsSince1970, utc(2025, 7, 1, 4).secondsSince1970);

    calendar.setLocale("de_DE");
    EXPECT_EQ(calendar.localeId(), "de_DE");
    EXPECT_EQ(calendar.shortTimeText(instant), "08:00");
    EXPECT_EQ(calendar.weekdayTimeText(instant), "Di., 08:00");
    // A change of locale leaves the zone as it was.
    EXPECT_EQ(calendar.timeZoneId(), kNewYork);
}

TEST(CalendarTest, ZoneRulesAreTheSystemsOwn) {
    // Rules changed after ICU 72's own copy of the zone database (2022e): Mexico ended
    // daylight-saving time in late 2022, so a July noon in UTC is 06:00 there, not 07:00; New
    // York's rule still holds in 2100, past the end of the zone file's transitions.
    struct Case {
        const char* zone;
        Date date;
        int hour;
        const char* text;
    };
    const Case cases[] = {
        {"America/Mexico_City", utc(2025, 7, 1, 12), 6, "6:00"},
        {"America/Mexico_City", utc(2025, 1, 15, 12), 6, "6:00"},
        {kNewYork, utc(2100, 7, 1, 12), 8, "8:00"},
        {kNewYork, utc(2100, 12, 1, 12), 7, "7:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.date.secondsSince1970));
        const Calendar calendar(c.zone, "en_US");
        EXPECT_EQ(calendar.parts(c.date).hour, c.hour);
        // The text shows the wall time the calendar computes.
        EXPECT_EQ(calendar.shortTimeText(c.date), std::string(c.text) + kNnbsp + "AM");
    }
}

TEST(CalendarTest, WhatIsNoZoneIdNeverReachesTheFileSystem) {
    for (const char* id : {"../../../etc/passwd", "/etc/localtime", "Europe/../../../dev/zero"}) {
        SCOPED_TRACE(id);
        const Calendar calendar(id, "en_US");
        EXPECT_EQ(calendar.timeZoneId(), "Etc/Unknown");
        EXPECT_EQ(calendar.minuteOfDay(utc(2025, 7, 1, 12, 34)), 12 * 60 + 34);
    }
}

TEST(CalendarTest, UnknownZoneBehavesAsGmt) {
    Calendar calendar("Nowhere/Atlantis", "en_US");
    // This is ICU's own id for a zone it does not know, and such a zone keeps GMT without summer
    // time.
    EXPECT_EQ(calendar.timeZoneId(), "Etc/Unknown");
    const Date instant = utc(2025, 7, 1, 12, 34);
    EXPECT_EQ(calendar.minuteOfDay(instant), 12 * 60 + 34);
    EXPECT_EQ(calendar.startOfDay(instant)->secondsSince1970, utc(2025, 7, 1).secondsSince1970);

    calendar.setTimeZone("also not a zone");
    EXPECT_EQ(calendar.timeZoneId(), "Etc/Unknown");
    EXPECT_EQ(calendar.minuteOfDay(instant), 12 * 60 + 34);
}

TEST(CalendarTest, EmptyIdsTakeTheSystemDefaults) {
    const Calendar system;
    EXPECT_FALSE(system.timeZoneId().empty());
    EXPECT_FALSE(system.localeId().empty());
    // Built from the ids the first calendar reports. Equal readings show that those ids are the
    // ones in use, whatever the machine is set to.
    const Calendar pinned(system.timeZoneId(), system.localeId());
    const Date instant = utc(2025, 7, 1, 12, 34);
    EXPECT_EQ(system.minuteOfDay(instant), pinned.minuteOfDay(instant));
    EXPECT_EQ(system.shortTimeText(instant), pinned.shortTimeText(instant));
    EXPECT_EQ(system.weekdayTimeText(instant), pinned.weekdayTimeText(instant));
}

TEST(CalendarTest, TheDefaultZoneIsTheOneTzNames) {
    const Date instant = utc(2025, 7, 1, 12, 34);
    {
        ScopedEnvironment tz("TZ", ":Asia/Tokyo");
        const Calendar calendar;
        EXPECT_EQ(calendar.timeZoneId(), "Asia/Tokyo");
        EXPECT_EQ(calendar.parts(instant).hour, 21);
    }
    {
        ScopedEnvironment tz("TZ", "/usr/share/zoneinfo/America/New_York");
        const Calendar calendar;
        EXPECT_EQ(calendar.timeZoneId(), kNewYork);
        EXPECT_EQ(calendar.parts(instant).hour, 8);
    }
    {
        ScopedEnvironment tz("TZ", "Not/AZone");
        const Calendar calendar;
        EXPECT_EQ(calendar.timeZoneId(), "Etc/Unknown");
        EXPECT_EQ(calendar.parts(instant).hour, 12);
    }
}

TEST(CalendarTest, ConcurrentReadersSeeOneZoneOrTheOther) {
    Calendar calendar(kBerlin, "en_US");
    const Date instant = utc(2025, 7, 1, 12);
    std::vector<std::thread> readers;
    // Each thread counts in an element of its own, so the counters need no lock. EXPECT runs only
    // after the threads have ended.
    std::vector<int> unexpected(4, 0);
    for (std::size_t i = 0; i < unexpected.size(); ++i) {
        // The index is copied because the loop goes on changing it while the thread runs. Calendar
        // and counters are shared by reference and outlive the threads, which are joined below.
        readers.emplace_back([&calendar, &unexpected, instant, i] {
            for (int n = 0; n < 500; ++n) {
                const int hour = calendar.parts(instant).hour;
                const std::string text = calendar.shortTimeText(instant);
                // Only a mixture of the zones would give another hour. The hour and the text come
                // from separate calls, between which the zone may change, so they are not compared
                // with each other.
                if (hour != 14 && hour != 8) {
                    ++unexpected[i];
                }
                if (text.empty()) {
                    ++unexpected[i];
                }
            }
        });
    }
    for (int n = 0; n < 100; ++n) {
        calendar.setTimeZone(n % 2 == 0 ? kNewYork : kBerlin);
    }
    for (auto& reader : readers) {
        // Joining must come before the counters are read, and a thread destroyed while still
        // joinable would end the program.
        reader.join();
    }
    for (const int count : unexpected) {
        EXPECT_EQ(count, 0);
    }
}

}  // namespace
}  // namespace lumeto::testing

namespace lumeto {
namespace {

// The list starts at index 0 while weekdays count from 1, so a weekday's name stands at its number
// less one: Monday is 2 and has index 1.
TEST(CalendarWeekdaySymbols, FollowTheLocaleSundayFirst) {
    Calendar calendar("UTC", "en_US");
    EXPECT_EQ(calendar.shortWeekdaySymbols(),
              (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
    // The shortest names repeat, with S and T twice each, so they can label a day but not identify
    // it.
    EXPECT_EQ(calendar.veryShortWeekdaySymbols(),
              (std::vector<std::string>{"S", "M", "T", "W", "T", "F", "S"}));
    calendar.setLocale("de_DE");
    // Sunday stays first even in German, where the week starts on Monday. at() throws if the list
    // is too short, which fails the test instead of reading past the end.
    EXPECT_EQ(calendar.shortWeekdaySymbols().at(1), "Mo.");
}

}  // namespace
}  // namespace lumeto
