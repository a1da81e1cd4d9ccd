// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace lumeto::testing {

// Looks at `condition` until it holds or `timeout` passes; returns whether it held. Between two
// looks it runs `between`, by default a 10-ms sleep. For the state of real processes and
// services, which no event announces; the timeout is generous, so a loaded machine only waits
// longer. Every test waits through this one loop.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10),
                      const std::function<void()>& between = {}) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (between) {
            between();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return true;
}

}  // namespace lumeto::testing
