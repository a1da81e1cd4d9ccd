// SPDX-License-Identifier: MIT
#include "engine/date_description.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace lumeto {

std::string describeDate(Date date) {
    const double seconds = std::floor(date.secondsSince1970);
    // Beyond year 9999 either way there is nothing useful to print, and time_t may overflow.
    constexpr double limit = 253402300800.0;  // 10000-01-01
    if (!std::isfinite(seconds) || seconds >= limit || seconds < -limit) {
        return "(invalid date)";
    }
    const auto whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (gmtime_r(&whole, &parts) == nullptr) {
        return "(invalid date)";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d +0000", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

}  // namespace lumeto
