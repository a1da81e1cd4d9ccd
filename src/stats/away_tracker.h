// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "base/date.h"

namespace lumeto {

// Turns idle readings into covered time past the Away mark and away saves. A plain value:
// it reads no clock; everything comes in as arguments.
class AwayTracker {
  public:
    struct Delta {
        double covered = 0.0;
        bool saved = false;
        bool isEmpty() const { return covered <= 0.0 && !saved; }
        bool operator==(const Delta&) const = default;
    };

    static constexpr double streakThreshold = 120.0;
    static constexpr double awayMark = 300.0;
    static constexpr double echoWindow = 2.0;

    Delta update(Date now, double idleSeconds, std::optional<Date> lastSimulationDate,
                 double checkInterval);
    void reset();

    std::optional<Date> streakStart() const { return streakStart_; }
    std::optional<Date> accountedUntil() const { return accountedUntil_; }
    bool savedThisStreak() const { return savedThisStreak_; }

  private:
    double creditCovered(Date end, double cap);

    std::optional<Date> streakStart_;
    std::optional<Date> accountedUntil_;
    bool savedThisStreak_ = false;
};

}  // namespace lumeto
