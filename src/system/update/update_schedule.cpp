// SPDX-License-Identifier: MIT
#include "system/update/update_schedule.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lumeto {

// Reads the update settings and replaces absent or unusable values, so that nextUpdateCheck can
// always name a time; nothing is written back. The automatic switch tests for presence first,
// which makes an unset value count as on.
bool updateChecksAutomatically(const DefaultsStore& defaults) {
    return !defaults.hasValue(settings::updateChecksAutomatically.name) ||
           defaults.boolValue(settings::updateChecksAutomatically.name);
}

double updateCheckInterval(const DefaultsStore& defaults) {
    const double stored = defaults.doubleValue(settings::updateCheckInterval.name);
    // Tested before the clamp, because NaN would pass through std::clamp unchanged.
    if (!std::isfinite(stored) || stored <= 0.0) {
        return kDefaultUpdateCheckInterval;
    }
    return std::clamp(stored, kMinimumUpdateCheckInterval, kMaximumUpdateCheckInterval);
}

std::optional<Date> lastUpdateCheck(const DefaultsStore& defaults, Date now) {
    if (!defaults.hasValue(settings::updateLastCheckTime.name)) {
        return std::nullopt;
    }
    const double stored = defaults.doubleValue(settings::updateLastCheckTime.name);
    if (!std::isfinite(stored)) {
        return std::nullopt;
    }
    // Without the cap, a time stored a year ahead would put off the next check by that year plus
    // the interval.
    return std::min(Date{stored}, now);
}

Date nextUpdateCheck(const DefaultsStore& defaults, Date now) {
    const auto last = lastUpdateCheck(defaults, now);
    if (!last) {
        return now;
    }
    // May lie in the past: three days after the last check, a one-day interval gives a time two
    // days ago.
    return *last + updateCheckInterval(defaults);
}

std::optional<std::string> skippedUpdateVersion(const DefaultsStore& defaults) {
    const auto stored = defaults.value(settings::updateSkippedVersion.name);
    if (!stored) {
        return std::nullopt;
    }
    // A value of another type reads as no skipped version, like an empty string.
    if (const auto* text = stored->as<std::string>(); text != nullptr && !text->empty()) {
        return *text;
    }
    return std::nullopt;
}

}  // namespace lumeto
