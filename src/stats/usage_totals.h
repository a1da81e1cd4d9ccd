// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace lumeto {

// a + b, held at the nearest end of the range instead of wrapping: counters stop at their
// largest value.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b);

struct UsageTotals {
    double coveredSeconds = 0.0;
    std::int64_t awaySaves = 0;
    std::int64_t nudges = 0;
    std::int64_t teamsRelaunches = 0;
    // Nudges the desktop did not count (already included in `nudges`).
    std::int64_t unverifiedNudges = 0;

    bool operator==(const UsageTotals&) const = default;
    UsageTotals& operator+=(const UsageTotals& other);
};

}  // namespace lumeto
