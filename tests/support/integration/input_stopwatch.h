// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace lumeto::testing {

// Started just before some input is posted. An idle reading taken afterwards shows that input
// when it is no larger than the time since the start (plus a little for the readers'
// rounding). A loaded machine may take the reading seconds late; a fixed bound such as
// "below 1 s" would then fail input that did arrive.
class InputStopwatch {
  public:
    static constexpr double readingSlack = 0.1;

    double elapsedSeconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    // Take the reading first: the time is read after it, so it is never too short.
    bool covers(double idleSeconds) const { return idleSeconds <= elapsedSeconds() + readingSlack; }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace lumeto::testing
