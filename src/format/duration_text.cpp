// SPDX-License-Identifier: MIT
#include "format/duration_text.h"

#include <cmath>
#include <limits>

namespace lumeto {

std::int64_t truncatedToInteger(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 exactly; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

std::string coveredTimeText(double seconds) {
    constexpr std::int64_t kMinutesPerDay = 1440;
    const std::int64_t minutes = truncatedToInteger(seconds / 60.0);
    if (minutes <= 59) {
        return std::to_string(minutes) + "m";
    }
    if (minutes < kMinutesPerDay && minutes % 60 != 0) {
        return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
    }
    return std::to_string(minutes / 60) + "h";
}

}  // namespace lumeto
