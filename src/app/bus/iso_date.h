// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

#include "base/date.h"

namespace lumeto::bus {

// "2026-03-14T17:30:00+01:00": local time, whole seconds, the offset always written out.
QString isoText(Date date);
// An ISO 8601 date and time, with an offset or "Z", or without one for local time; nothing for
// any other text.
std::optional<Date> dateFromIso(const QString& text);

}  // namespace lumeto::bus
