// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "base/date.h"
#include "base/defaults_store.h"
#include "base/settings_keys.h"

namespace lumeto {

// The update settings kept in the user's defaults (their rows are in base/settings_keys.h).
constexpr double kDefaultUpdateCheckInterval = 86400.0;  // one day
constexpr double kMinimumUpdateCheckInterval = 3600.0;   // one hour
constexpr double kMaximumUpdateCheckInterval = 365.0 * 86400.0;

// On unless the user switched it off.
bool updateChecksAutomatically(const DefaultsStore& defaults);

// The stored interval in seconds: the default when absent, not a positive number or
// unreadable; raised to one hour, lowered to one year.
double updateCheckInterval(const DefaultsStore& defaults);

// When the last check started, if one ever did. A time after `now` (the clock was set back)
// reads as `now`.
std::optional<Date> lastUpdateCheck(const DefaultsStore& defaults, Date now);

// When the next automatic check is due: an interval after the last one, or at once when
// there never was one.
Date nextUpdateCheck(const DefaultsStore& defaults, Date now);

// The version the user chose to skip, if any.
std::optional<std::string> skippedUpdateVersion(const DefaultsStore& defaults);

}  // namespace lumeto
