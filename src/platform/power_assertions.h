// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lumeto {

enum class AssertionType { preventUserIdleDisplaySleep, preventUserIdleSystemSleep };

struct AssertionResult {
    std::int32_t code = 0;  // 0 = created
    std::uint32_t id = 0;   // valid when code is 0; never 0 then
};

// The power manager's idle-sleep assertions. No call waits for the service: each answer goes
// to its function on the main thread, within the call when the answer is known at once, else
// when the service answers (or does not answer in time). An answer due when the object is
// destroyed is dropped. Main thread only.
class PowerAssertions {
  public:
    static constexpr int levelOn = 255;
    using Created = std::function<void(AssertionResult)>;
    using Released = std::function<void(std::int32_t code)>;  // 0 = released

    virtual ~PowerAssertions() = default;
    // Whether this backend works in this session. The composition root asks once, right after
    // making it, and keeps the first candidate that says yes (app/linux_backends.cpp); may
    // probe the service, so it is not const.
    virtual bool isAvailable() = 0;
    // What holds the assertions, as the log names it ("IOKit assertion" on the Mac).
    virtual std::string mechanismName() const = 0;
    virtual void create(AssertionType type, int level, const std::string& name, Created done) = 0;
    // Forgets `id` at once. An id the service had already lost is forgotten without asking it
    // (answer 0).
    virtual void release(std::uint32_t id, Released done) = 0;
    // Whether the service still holds `id`: false once it dropped it on its own (it restarted
    // or no longer lists it), and for ids not held at all.
    virtual bool isHeld(std::uint32_t id) const = 0;
};

}  // namespace lumeto
