// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/date.h"

namespace lumeto {

// The parts of an instant in the calendar's time zone (Gregorian). All zero for an instant the
// calendar cannot place (not finite, or millions of years away).
struct DateParts {
    int year = 0;     // astronomical: 1 BC is 0
    int month = 0;    // 1...12
    int day = 0;      // 1...31
    int hour = 0;     // 0...23
    int minute = 0;   // 0...59
    int second = 0;   // 0...59
    int weekday = 0;  // 1 = Sunday ... 7 = Saturday
};

// The user's calendar, time zone and locale: the zone's rules from the system's zone database
// (cctz over /usr/share/zoneinfo), the locale's texts from ICU. Time zone and locale can be set,
// so that tests pin them; by default they are the system's (TZ, else the zone /etc/localtime
// names; LANG/LC_*). An unknown zone id, or one that is no zone id, gives "Etc/Unknown", which
// behaves as GMT. The calendar is the proleptic Gregorian one. Safe from any thread.
class Calendar {
  public:
    // Empty ids mean the system's default.
    explicit Calendar(const std::string& timeZoneId = {}, const std::string& localeId = {});
    ~Calendar();
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    void setTimeZone(const std::string& timeZoneId);
    void setLocale(const std::string& localeId);
    std::string timeZoneId() const;
    std::string localeId() const;

    DateParts parts(Date date) const;
    // hour * 60 + minute in this calendar's zone, 0...1439 (0 when the instant cannot be placed).
    int minuteOfDay(Date date) const;
    // 1 = Sunday ... 7 = Saturday (0 when the instant cannot be placed).
    int weekday(Date date) const;

    // The same wall-clock time `days` calendar days later (earlier when negative), fraction of a
    // second included. A wall time skipped on the target day becomes the next existing time.
    std::optional<Date> addingDays(Date date, int days) const;
    // 00:00:00 of the date's day (the first existing moment of that day).
    std::optional<Date> startOfDay(Date date) const;
    bool isSameDay(Date a, Date b) const;
    // The date's day at hour:minute:second. A wall time skipped by a daylight-saving change
    // becomes the next existing time; one that occurs twice, its first occurrence. Empty when a
    // component is out of range (hour 0...23, minute and second 0...59).
    std::optional<Date> bySettingTime(Date day, int hour, int minute, int second) const;
    // A date carrying only a time of day (its day part means nothing): the calendar's reference
    // day, 2001-01-01, at hour:minute in this zone. Empty when hour or minute is out of range.
    std::optional<Date> dateWithTimeOfDay(int hour, int minute) const;

    // The locale's short time style, e.g. "3:45 PM" (en_US) or "15:45" (de_DE). The locale's own
    // spacing is kept: current CLDR data puts U+202F (narrow no-break space) before "PM".
    // Empty, like weekdayTimeText, for an instant the calendar cannot place.
    std::string shortTimeText(Date date) const;
    // Abbreviated weekday, hour (with AM/PM where the locale uses it) and minute in the
    // locale's order, e.g. "Wed 9:00 AM" (en_US) or "Mi., 09:00" (de_DE).
    std::string weekdayTimeText(Date date) const;

    // The locale's weekday names as used in dates, index 0 = Sunday ... 6 = Saturday: abbreviated
    // ("Mon" in en_US, "Mo." in de_DE) and narrow ("M"). Empty strings where the locale has none.
    std::vector<std::string> shortWeekdaySymbols() const;
    std::vector<std::string> veryShortWeekdaySymbols() const;
    // The whole names ("Monday", "Montag"), same indexing.
    std::vector<std::string> weekdaySymbols() const;

  private:
    struct Impl;
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumeto
