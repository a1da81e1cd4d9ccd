// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include "base/date.h"

namespace lumeto::testing {

// The instant of a UTC wall time.
inline Date utc(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) {
    const std::chrono::sys_days date{std::chrono::year{year} /
                                     std::chrono::month{static_cast<unsigned>(month)} /
                                     std::chrono::day{static_cast<unsigned>(day)}};
    // Whole days since 1970-01-01, negative for earlier dates.
    const double days = static_cast<double>(date.time_since_epoch().count());
    // For example, utc(1970, 1, 2, 1) gives 1 * 86400 + 1 * 3600 = 90000; an hour of 24 simply
    // runs into the next day.
    return Date{days * 86400.0 + hour * 3600.0 + minute * 60.0 + second};
}

}  // namespace lumeto::testing
