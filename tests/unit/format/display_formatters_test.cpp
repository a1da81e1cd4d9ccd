// SPDX-License-Identifier: MIT
#include "format/display_formatters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/utc.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {
namespace {

// ICU 72 (CLDR 42) puts a narrow no-break space between the time and AM/PM in US English.
std::string us(const std::string& time, const std::string& marker) {
    return time + "\u202F" + marker;
}

// Wednesday 2025-03-05, 10:00 in Berlin.
const Date kWednesdayTen = utc(2025, 3, 5, 9);

class DisplayFormattersTest : public ::testing::Test {
  protected:
    VirtualRunLoop clock_{kWednesdayTen};
    Calendar calendar_{"Europe/Berlin", "en_US"};
    DisplayFormatters formatters_{calendar_, clock_};
};

TEST_F(DisplayFormattersTest, PauseUntilTextNamesTodayTomorrowOrTheWeekday) {
    struct Case {
        const char* label;
        const char* locale;
        Date date;
        std::string expected;
    };
    const Case cases[] = {
        {"later today", "en_US", utc(2025, 3, 5, 14, 45), us("3:45", "PM")},
        {"earlier today", "en_US", utc(2025, 3, 5, 7), us("8:00", "AM")},
        {"last second today", "en_US", utc(2025, 3, 5, 22, 59, 59), us("11:59", "PM")},
        {"tomorrow midnight", "en_US", utc(2025, 3, 5, 23), "tomorrow"},
        {"tomorrow 00:30", "en_US", utc(2025, 3, 5, 23, 30), "tomorrow " + us("12:30", "AM")},
        {"half a second past midnight", "en_US", utc(2025, 3, 5, 23, 0, 0.5),
         "tomorrow " + us("12:00", "AM")},
        {"tomorrow evening", "en_US", utc(2025, 3, 6, 17), "tomorrow " + us("6:00", "PM")},
        {"day after tomorrow", "en_US", utc(2025, 3, 7, 8), "Fri " + us("9:00", "AM")},
        {"day after tomorrow midnight", "en_US", utc(2025, 3, 6, 23), "Fri " + us("12:00", "AM")},
        {"yesterday", "en_US", utc(2025, 3, 4, 8), "Tue " + us("9:00", "AM")},
        {"next week", "en_US", utc(2025, 3, 12, 8), "Wed " + us("9:00", "AM")},
        {"later today", "de_DE", utc(2025, 3, 5, 14, 45), "15:45"},
        {"tomorrow midnight", "de_DE", utc(2025, 3, 5, 23), "tomorrow"},
        {"tomorrow 00:30", "de_DE", utc(2025, 3, 5, 23, 30), "tomorrow 00:30"},
        {"day after tomorrow", "de_DE", utc(2025, 3, 7, 8), "Fr., 09:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.label);
        calendar_.setLocale(c.locale);
        EXPECT_EQ(formatters_.pauseUntilText(c.date), c.expected);
    }
}

TEST_F(DisplayFormattersTest, PauseUntilTextCountsCalendarDaysAcrossDaylightSavingChanges) {
    struct Case {
        const char* label;
        Date now;
        Date date;
        std::string expected;
    };
    const Case cases[] = {
        // Saturday 23:30 CET; Sunday 2025-03-30 has only 23 hours, yet its noon is tomorrow.
        {"noon of a short day", utc(2025, 3, 29, 22, 30), utc(2025, 3, 30, 10),
         "tomorrow " + us("12:00", "PM")},
        {"start of a short day", utc(2025, 3, 29, 22, 59), utc(2025, 3, 29, 23), "tomorrow"},
        // Sunday 2025-10-26 00:30 CEST; 23:45 CET that day is more than 24 hours on, still today.
        {"late in a long day", utc(2025, 10, 25, 22, 30), utc(2025, 10, 26, 22, 45),
         us("11:45", "PM")},
        {"after a long day", utc(2025, 10, 25, 22, 30), utc(2025, 10, 26, 23), "tomorrow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        clock_.setNow(c.now);
        EXPECT_EQ(formatters_.pauseUntilText(c.date), c.expected);
    }
}

TEST_F(DisplayFormattersTest, LastJiggleTextGivesTheAgeInWholeUnits) {
    struct Case {
        double secondsAgo;
        const char* expected;
    };
    const Case cases[] = {
        {0, "just now"},     {59.9, "just now"},  {60, "1m ago"},     {119.99, "1m ago"},
        {3599, "59m ago"},   {3599.9, "59m ago"}, {3600, "1h ago"},   {7199, "1h ago"},
        {180000, "50h ago"}, {-30, "just now"},   {-1e9, "just now"}, {std::nan(""), "just now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(formatters_.lastJiggleText(kWednesdayTen - c.secondsAgo), c.expected);
    }
}

TEST_F(DisplayFormattersTest, IntervalText) {
    struct Case {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        {30, "30s"},          {59.9, "59s"}, {60, "1 min"},    {70, "1m 10s"},   {90.5, "1m 30s"},
        {120, "2 min"},       {0, "0s"},     {3600, "60 min"}, {3661, "61m 1s"}, {-5.5, "-5s"},
        {std::nan(""), "0s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatters_.intervalText(c.seconds), c.expected);
    }
}

TEST_F(DisplayFormattersTest, ShiftLengthTextHandlesOvernightShifts) {
    struct Case {
        int start;
        int end;
        const char* expected;
    };
    const Case cases[] = {
        {540, 1020, "8h"},     {1320, 360, "8h"},    {540, 570, "30m"},
        {600, 600, "0h"},      {0, 1439, "23h 59m"}, {1439, 0, "1m"},
        {540, 1050, "8h 30m"}, {1380, 45, "1h 45m"}, {600, 645, "45m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        EXPECT_EQ(formatters_.shiftLengthText(c.start, c.end), c.expected);
    }
}

TEST_F(DisplayFormattersTest, CoveredTimeTextDropsSecondsAndFromADayOnMinutes) {
    struct Case {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0m"},
        {59, "0m"},
        {119.9, "1m"},
        {2700, "45m"},
        {3599.9, "59m"},
        {3600, "1h"},
        {5400, "1h 30m"},
        {7200, "2h"},
        {86340, "23h 59m"},
        {86400, "24h"},
        {25 * 3600 + 30 * 60, "25h"},
        {std::nan(""), "0m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatters_.coveredTimeText(c.seconds), c.expected);
    }
}

TEST_F(DisplayFormattersTest, NumbersBeyondTheIntegerRangeAreSafe) {
    const double huge = std::numeric_limits<double>::max();
    EXPECT_EQ(formatters_.intervalText(-huge), "-9223372036854775808s");
    EXPECT_EQ(formatters_.coveredTimeText(-huge), "-9223372036854775808m");
    EXPECT_EQ(formatters_.coveredTimeText(huge), "153722867280912930h");
    EXPECT_EQ(formatters_.lastJiggleText(Date{-huge}), "2562047788015215h ago");
}

TEST_F(DisplayFormattersTest, MinutesOfDayFollowTheCalendarsZone) {
    const Date date = utc(2025, 3, 5, 14, 7, 59.9);
    EXPECT_EQ(formatters_.minutesOfDay(date), 15 * 60 + 7);
    calendar_.setTimeZone("America/New_York");
    EXPECT_EQ(formatters_.minutesOfDay(date), 9 * 60 + 7);
}

TEST_F(DisplayFormattersTest, DateTodaySetsTheTimeOnTodaysDate) {
    struct Case {
        const char* label;
        Date now;
        int minutes;
        Date expected;
    };
    const Date nowWithFraction = utc(2025, 3, 5, 9, 0, 42.5);
    const Case cases[] = {
        {"09:00", nowWithFraction, 540, utc(2025, 3, 5, 8)},
        {"00:00", nowWithFraction, 0, utc(2025, 3, 4, 23)},
        {"23:59", nowWithFraction, 1439, utc(2025, 3, 5, 22, 59)},
        // 2025-03-30: 02:00-02:59 is skipped, so 02:00 and 02:30 become 03:00 CEST.
        {"gap 02:30", utc(2025, 3, 30, 10), 150, utc(2025, 3, 30, 1)},
        {"gap 02:00", utc(2025, 3, 30, 10), 120, utc(2025, 3, 30, 1)},
        {"before gap", utc(2025, 3, 30, 10), 60, utc(2025, 3, 30)},
        // 2025-10-26: 02:00-02:59 occurs twice; the first (CEST) is taken.
        {"repeated 02:30", utc(2025, 10, 26, 11), 150, utc(2025, 10, 26, 0, 30)},
        {"after repeat", utc(2025, 10, 26, 11), 180, utc(2025, 10, 26, 2)},
        // Not a minute of day: the present moment.
        {"negative", nowWithFraction, -30, nowWithFraction},
        {"1440", nowWithFraction, 1440, nowWithFraction},
        {"far beyond", nowWithFraction, 100000, nowWithFraction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        clock_.setNow(c.now);
        EXPECT_EQ(formatters_.dateToday(c.minutes).secondsSince1970, c.expected.secondsSince1970);
    }
}

TEST_F(DisplayFormattersTest, TimeOfDayTextUsesTheShortTimeStyle) {
    struct Case {
        const char* locale;
        int minutes;
        std::string expected;
    };
    const Case cases[] = {
        {"en_US", 540, us("9:00", "AM")},
        {"en_US", 1350, us("10:30", "PM")},
        {"en_US", 0, us("12:00", "AM")},
        {"en_US", 720, us("12:00", "PM")},
        {"de_DE", 540, "09:00"},
        {"de_DE", 1350, "22:30"},
        {"de_DE", 0, "00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.minutes));
        calendar_.setLocale(c.locale);
        EXPECT_EQ(formatters_.timeOfDayText(c.minutes), c.expected);
    }
}

TEST_F(DisplayFormattersTest, TimeOfDayTextOnADaylightSavingDayShowsTheExistingTime) {
    calendar_.setLocale("de_DE");
    clock_.setNow(utc(2025, 3, 30, 10));
    EXPECT_EQ(formatters_.timeOfDayText(150), "03:00");
    clock_.setNow(utc(2025, 10, 26, 11));
    EXPECT_EQ(formatters_.timeOfDayText(150), "02:30");
}

TEST_F(DisplayFormattersTest, TimeChoicesAreHalfHoursPlusTheCurrentValue) {
    std::vector<int> halfHours;
    for (int minute = 0; minute < 1440; minute += 30) {
        halfHours.push_back(minute);
    }
    ASSERT_EQ(halfHours.size(), 48u);

    EXPECT_EQ(formatters_.timeChoices(540), halfHours);
    EXPECT_EQ(formatters_.timeChoices(0), halfHours);
    EXPECT_EQ(formatters_.timeChoices(1410), halfHours);

    const std::vector<int> with555 = formatters_.timeChoices(555);
    ASSERT_EQ(with555.size(), 49u);
    EXPECT_EQ(with555[18], 540);
    EXPECT_EQ(with555[19], 555);
    EXPECT_EQ(with555[20], 570);

    const std::vector<int> with1439 = formatters_.timeChoices(1439);
    ASSERT_EQ(with1439.size(), 49u);
    EXPECT_EQ(with1439.back(), 1439);
    EXPECT_EQ(with1439[47], 1410);
}

}  // namespace
}  // namespace lumeto::testing
