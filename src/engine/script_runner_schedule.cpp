// SPDX-License-Identifier: MIT
#include "engine/script_runner.h"

namespace lumeto {

// Decides whether now falls in a working shift, comparing minutes of the day and the weekday, with
// overnight shifts split at midnight.
bool ScriptRunner::isWithinWorkingHours() const {
    if (!useWorkingHours_) {
        return true;
    }
    const Calendar& calendar = services_.calendar;
    const Date now = services_.clock.now();
    const int minute = calendar.minuteOfDay(now);
    const int start = calendar.minuteOfDay(workingHoursStart_);
    const int end = calendar.minuteOfDay(workingHoursEnd_);
    const int today = calendar.weekday(now);
    const int yesterday = today == 1 ? 7 : today - 1;
    const auto& days = workingDays_.get();

    // Both ends are included: 09:00 to 17:00 still covers 17:00:59.
    if (end >= start) {
        return start <= minute && minute <= end && days.count(today) != 0;
    }
    // Overnight: the evening belongs to today's shift, the small hours to yesterday's.
    if (minute >= start) {
        return days.count(today) != 0;
    }
    // With 22:00 to 06:00 on Friday only, Saturday 05:00 counts and Friday 05:00 does not.
    if (minute <= end) {
        return days.count(yesterday) != 0;
    }
    return false;
}

}  // namespace lumeto
