// SPDX-License-Identifier: MIT
#include "format/display_formatters.h"
#include "format/duration_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumeto {

namespace {

std::string number(std::int64_t value) {
    return std::to_string(value);
}

constexpr int kMinutesPerDay = 1440;
constexpr int kChoiceStep = 30;

}  // namespace

// Only references are kept, so the calendar and the clock must outlive this object.
DisplayFormatters::DisplayFormatters(const Calendar& calendar, const Clock& clock)
    : calendar_(calendar), clock_(clock) {}

// Today gives the time alone, tomorrow the word with the time, and other days, past ones included,
// the weekday form.
std::string DisplayFormatters::pauseUntilText(Date date) const {
    const Date now = clock_.now();
    const std::string time = calendar_.shortTimeText(date);
    if (calendar_.isSameDay(date, now)) {
        return time;
    }
    // If the calendar cannot add a day, the text falls through to the weekday form.
    const auto tomorrow = calendar_.addingDays(now, 1);
    if (tomorrow && calendar_.isSameDay(date, *tomorrow)) {
        // The very start of tomorrow is shown without a time.
        const auto start = calendar_.startOfDay(date);
        if (start && *start == date) {
            return "tomorrow";
        }
        return "tomorrow " + time;
    }
    return calendar_.weekdayTimeText(date);
}

std::string DisplayFormatters::lastJiggleText(Date date) const {
    const std::int64_t seconds = truncatedToInteger(clock_.now() - date);
    if (seconds < 60) {
        return "just now";
    }
    if (seconds <= 3599) {
        return number(seconds / 60) + "m ago";
    }
    return number(seconds / 3600) + "h ago";
}

std::string DisplayFormatters::intervalText(double seconds) const {
    const std::int64_t whole = truncatedToInteger(seconds);
    if (whole <= 59) {
        return number(whole) + "s";
    }
    const std::int64_t minutes = whole / 60;
    const std::int64_t rest = whole % 60;
    if (rest == 0) {
        return number(minutes) + " min";
    }
    return number(minutes) + "m " + number(rest) + "s";
}

std::string DisplayFormatters::shiftLengthText(int startMinutes, int endMinutes) const {
    // Widened so that no pair of ints can overflow.
    const std::int64_t start = startMinutes;
    const std::int64_t end = endMinutes;
    // An end before the start lies on the next day: 1320 to 360 is 1440 - 1320 + 360 = 480, shown
    // as "8h". Equal ends count as "0h", not a full day.
    const std::int64_t length = end < start ? kMinutesPerDay - start + end : end - start;
    if (length % 60 == 0) {
        return number(length / 60) + "h";
    }
    if (length >= 60) {
        return number(length / 60) + "h " + number(length % 60) + "m";
    }
    return number(length) + "m";
}

std::string DisplayFormatters::coveredTimeText(double seconds) const {
    return lumeto::coveredTimeText(seconds);
}

int DisplayFormatters::minutesOfDay(Date date) const {
    return calendar_.minuteOfDay(date);
}

Date DisplayFormatters::dateToday(int atMinutes) const {
    const Date now = clock_.now();
    // 570 becomes 9:30 today; when the calendar cannot set that time, the present moment is
    // returned.
    return calendar_.bySettingTime(now, atMinutes / 60, atMinutes % 60, 0).value_or(now);
}

std::string DisplayFormatters::timeOfDayText(int minutes) const {
    return calendar_.shortTimeText(dateToday(minutes));
}

std::vector<int> DisplayFormatters::timeChoices(int including) const {
    std::vector<int> choices;
    // Room for the 48 half hours and one extra value.
    choices.reserve(kMinutesPerDay / kChoiceStep + 1);
    for (int minute = 0; minute < kMinutesPerDay; minute += kChoiceStep) {
        choices.push_back(minute);
    }
    // A value off the half-hour grid is inserted in order, so 45 goes between 30 and 60 and the
    // list stays sorted without duplicates.
    if (std::find(choices.begin(), choices.end(), including) == choices.end()) {
        choices.insert(std::upper_bound(choices.begin(), choices.end(), including), including);
    }
    return choices;
}

}  // namespace lumeto
