// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "base/date.h"
#include "base/property_value.h"

namespace lumeto {

// Dates archived in the keyed-archive form macOS's defaults use for a root date object
// (binary property list: $archiver "NSKeyedArchiver", $version 100000, $top.root -> an object
// with NS.time, seconds since 2001-01-01 UTC, and class NSDate). A round trip keeps the
// instant exactly.
ByteData archiveDate(Date date);
// The date, or nothing when the data is not a keyed archive whose root object is a date.
std::optional<Date> unarchiveDate(const ByteData& data);

}  // namespace lumeto
