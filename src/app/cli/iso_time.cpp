// SPDX-License-Identifier: MIT
#include "app/cli/iso_time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace lumeto::cli {

std::string localIsoText(Date date) {
    const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    const long offset = local.tm_gmtoff;
    const long minutes = std::labs(offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::optional<Date> nextLocalClockTime(int hour, int minute, Date now) {
    const auto nowSeconds = static_cast<std::time_t>(std::floor(now.secondsSince1970));
    std::tm today{};
    if (localtime_r(&nowSeconds, &today) == nullptr) {
        return std::nullopt;
    }
    for (int daysAhead = 0; daysAhead <= 1; ++daysAhead) {
        std::tm wanted = today;
        wanted.tm_mday += daysAhead;
        wanted.tm_hour = hour;
        wanted.tm_min = minute;
        wanted.tm_sec = 0;
        wanted.tm_isdst = -1;
        const std::time_t seconds = std::mktime(&wanted);
        if (seconds == static_cast<std::time_t>(-1)) {
            return std::nullopt;
        }
        if (static_cast<double>(seconds) > now.secondsSince1970) {
            return Date::fromUnix(static_cast<double>(seconds));
        }
    }
    return std::nullopt;
}

}  // namespace lumeto::cli
