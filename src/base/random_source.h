// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <random>

namespace lumeto {

// Uniform random draws. Production uses the system's entropy; tests script the values.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // A value in [low, high).
    virtual double uniformHalfOpen(double low, double high) = 0;
    // A value in [low, high].
    virtual double uniformClosed(double low, double high) = 0;
    // A whole number in [low, high].
    virtual long long uniformInt(long long low, long long high) = 0;
};

class SystemRandomSource final : public RandomSource {
  public:
    SystemRandomSource();
    double uniformHalfOpen(double low, double high) override;
    double uniformClosed(double low, double high) override;
    long long uniformInt(long long low, long long high) override;

  private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

}  // namespace lumeto
