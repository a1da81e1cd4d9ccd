#include "stats/usage_totals.h"

namespace lumeto {

UsageTotals& UsageTotals::operator+=(const UsageTotals& other) {
    coveredSeconds += other.coveredSeconds;
    awaySaves += other.awaySaves;
    nudges += other.nudges;
    teamsRelaunches += other.teamsRelaunches;
    unverifiedNudges += other.unverifiedNudges;
    return *this;
}

}  // namespace lumeto
