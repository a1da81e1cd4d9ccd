// SPDX-License-Identifier: MIT
#pragma once

#include "base/log.h"
#include "platform/idle_time_source.h"

namespace lumeto {

// Seconds since the last user input, system-wide. A failed reading logs its one ERROR line
// (on every call while it lasts) and reads 0, which the engine treats as an active user.
double readSystemIdleSeconds(IdleTimeSource& source, Log& log);

}  // namespace lumeto
