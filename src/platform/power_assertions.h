// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace lumeto {

enum class AssertionType { preventUserIdleDisplaySleep, preventUserIdleSystemSleep };

struct AssertionResult {
    std::int32_t code = 0;  // 0 = created
    std::uint32_t id = 0;   // valid when code is 0; never 0 then
};

// The power manager's idle-sleep assertions.
class PowerAssertions {
  public:
    static constexpr int levelOn = 255;

    virtual ~PowerAssertions() = default;
    // Whether this backend works in this session. The composition root asks once, right after
    // making it, and keeps the first candidate that says yes (app/linux_backends.cpp); may
    // probe the service, so it is not const.
    virtual bool isAvailable() = 0;
    virtual AssertionResult create(AssertionType type, int level, const std::string& name) = 0;
    // 0 = released.
    virtual std::int32_t release(std::uint32_t id) = 0;
};

}  // namespace lumeto
