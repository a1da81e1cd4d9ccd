// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace lumeto {

// Texts of plain amounts of time, which need neither the calendar nor the clock.

// Truncates toward zero. Values beyond the integer range are pinned to it and NaN counts as 0,
// so no input can make the conversion undefined.
std::int64_t truncatedToInteger(double value);

// Time covered, in whole minutes: "45m", "2h 5m", "3h"; a day or more in whole hours ("26h").
std::string coveredTimeText(double seconds);

}  // namespace lumeto
