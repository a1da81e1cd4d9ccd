// SPDX-License-Identifier: MIT
#include <chrono>

#include "base/clock.h"

namespace lumeto {

// Converts the system clock's time since its epoch to seconds, keeping the fraction.
Date SystemClock::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double>(since).count()};
}

}  // namespace lumeto
