// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/clock.h"
#include "base/export.h"

namespace lumeto {

// The short time, duration and age texts of the interface. Pure functions of their
// arguments, the present moment and the user's calendar and locale.
class LUMETO_EXPORT DisplayFormatters {
  public:
    DisplayFormatters(const Calendar& calendar, const Clock& clock);

    std::string pauseUntilText(Date date) const;
    std::string lastJiggleText(Date date) const;
    std::string intervalText(double seconds) const;
    std::string shiftLengthText(int startMinutes, int endMinutes) const;
    std::string coveredTimeText(double seconds) const;
    int minutesOfDay(Date date) const;
    Date dateToday(int atMinutes) const;
    std::string timeOfDayText(int minutes) const;
    std::vector<int> timeChoices(int including) const;

  private:
    const Calendar& calendar_;
    const Clock& clock_;
};

}  // namespace lumeto
