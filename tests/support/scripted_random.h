// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <vector>

#include "base/random_source.h"

namespace lumeto::testing {

// Random draws that the test scripts. Each kind of draw has its own queue; an empty queue
// answers the lowest value. Every request is recorded with its range.
class ScriptedRandom final : public RandomSource {
  public:
    struct Request {
        char kind;  // 'h' half-open, 'c' closed, 'i' integer
        double low;
        double high;
    };

    double uniformHalfOpen(double low, double high) override {
        requests.push_back({'h', low, high});
        return pop(halfOpen, low);
    }
    double uniformClosed(double low, double high) override {
        requests.push_back({'c', low, high});
        return pop(closed, low);
    }
    long long uniformInt(long long low, long long high) override {
        requests.push_back({'i', static_cast<double>(low), static_cast<double>(high)});
        return static_cast<long long>(pop(integers, static_cast<double>(low)));
    }

    std::deque<double> halfOpen;
    std::deque<double> closed;
    std::deque<double> integers;
    std::vector<Request> requests;

  private:
    static double pop(std::deque<double>& queue, double fallback) {
        if (queue.empty()) {
            return fallback;
        }
        const double v = queue.front();
        queue.pop_front();
        return v;
    }
};

}  // namespace lumeto::testing
