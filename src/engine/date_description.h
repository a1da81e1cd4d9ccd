// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/date.h"

namespace lumeto {

// The standard text form of an instant: UTC, "2025-03-07 15:10:00 +0000" (seconds truncated).
std::string describeDate(Date date);

}  // namespace lumeto
