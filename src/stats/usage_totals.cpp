// SPDX-License-Identifier: MIT
#include "stats/usage_totals.h"

#include <limits>

namespace lumeto {

// Adds usage totals field by field, with the integer counters held at the range ends. Overflow
// needs two operands of the same sign, so the sign of b picks the end: the maximum plus 1 stays
// the maximum.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

UsageTotals& UsageTotals::operator+=(const UsageTotals& other) {
    coveredSeconds += other.coveredSeconds;
    awaySaves = saturatingSum(awaySaves, other.awaySaves);
    nudges = saturatingSum(nudges, other.nudges);
    teamsRelaunches = saturatingSum(teamsRelaunches, other.teamsRelaunches);
    unverifiedNudges = saturatingSum(unverifiedNudges, other.unverifiedNudges);
    return *this;
}

}  // namespace lumeto
