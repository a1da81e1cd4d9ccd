// SPDX-License-Identifier: MIT
#include <cmath>
#include <limits>

#include "base/random_source.h"

namespace lumeto {

// Draws uniform random numbers from one Mersenne Twister engine, seeded once from four words of
// std::random_device. Each draw advances that shared engine, so it holds the mutex while it does.
SystemRandomSource::SystemRandomSource() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    engine_.seed(seed);
}

double SystemRandomSource::uniformHalfOpen(double low, double high) {
    std::lock_guard lock(mutex_);
    return std::uniform_real_distribution<double>(low, high)(engine_);
}

double SystemRandomSource::uniformClosed(double low, double high) {
    std::lock_guard lock(mutex_);
    // uniform_real_distribution is half-open; widening the top by one ulp makes `high` reachable.
    const double top = std::nextafter(high, std::numeric_limits<double>::infinity());
    const double value = std::uniform_real_distribution<double>(low, top)(engine_);
    // Rounding inside the distribution can yield `top` itself, one step above `high`; the clamp
    // keeps the result within the closed range.
    return value > high ? high : value;
}

long long SystemRandomSource::uniformInt(long long low, long long high) {
    std::lock_guard lock(mutex_);
    return std::uniform_int_distribution<long long>(low, high)(engine_);
}

}  // namespace lumeto
