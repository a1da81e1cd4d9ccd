// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_rig.h"

namespace lumeto::testing {

inline std::string info(const std::string& message) {
    return "[INFO] Lumeto: " + message;
}
inline std::string warning(const std::string& message) {
    return "[WARNING] Lumeto: " + message;
}
inline std::string error(const std::string& message) {
    return "[ERROR] Lumeto: " + message;
}

// The engine over fakes, on virtual time, in UTC and US English unless a test changes the
// calendar before start(). Monday 2025-03-03 10:00 UTC unless a test moves the clock first.
class EngineTest : public ::testing::Test, public EngineRig {
  protected:
    // Lines so far, then forgotten; only the engine's own ("[LEVEL] Lumeto: ...") when asked.
    std::vector<std::string> takeLines() { return logs.take(); }
    std::vector<std::string> takeEngineLines() {
        std::vector<std::string> kept;
        for (auto& line : logs.take()) {
            if (line.rfind("[", 0) == 0) {
                kept.push_back(std::move(line));
            }
        }
        return kept;
    }
};

}  // namespace lumeto::testing
