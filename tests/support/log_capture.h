// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"

namespace lumeto::testing {

// A Log whose lines are kept for the test to read.
class LogCapture {
  public:
    LogCapture()
        : log([this](std::string_view line) {
              std::lock_guard lock(mutex_);
              lines_.emplace_back(line);
          }) {}

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Returns the lines so far and forgets them.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        auto taken = std::move(lines_);
        lines_.clear();
        return taken;
    }
    void clear() { take(); }

    Log log;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace lumeto::testing
