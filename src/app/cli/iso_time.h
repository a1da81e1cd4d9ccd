// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "base/date.h"

namespace lumeto::cli {

// The times the commands send to the running Lumeto, in the local time zone of this process (the
// C library's, from $TZ or /etc/localtime).

// "2026-03-14T17:30:00+01:00": local time, whole seconds, the offset always written out.
std::string localIsoText(Date date);

// The next `hour`:`minute` in local time after `now`: today's, or tomorrow's when today's has
// come. A time that a clock change skips is read as the wall time after it.
std::optional<Date> nextLocalClockTime(int hour, int minute, Date now);

}  // namespace lumeto::cli
