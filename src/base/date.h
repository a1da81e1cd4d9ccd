// SPDX-License-Identifier: MIT
#pragma once

#include <compare>

namespace lumeto {

// An absolute instant: seconds since 1970-01-01 00:00:00 UTC, double precision.
// Times of day are never stored in a Date's own fields; they come from a Calendar.
struct Date {
    double secondsSince1970 = 0.0;

    static constexpr Date fromUnix(double seconds) { return Date{seconds}; }

    constexpr Date operator+(double seconds) const { return Date{secondsSince1970 + seconds}; }
    constexpr Date operator-(double seconds) const { return Date{secondsSince1970 - seconds}; }
    constexpr double operator-(Date other) const {
        return secondsSince1970 - other.secondsSince1970;
    }
    constexpr auto operator<=>(const Date&) const = default;
};

}  // namespace lumeto
