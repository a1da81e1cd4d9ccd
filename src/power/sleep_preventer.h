// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/log.h"
#include "platform/child_process.h"
#include "platform/power_assertions.h"
#include "power/prevention_mode.h"

namespace lumeto {

// Keeps the machine from idle-sleeping: power assertions first, the keep-awake process as a
// fallback. Its lines are plain (no level prefix). Main thread only.
class SleepPreventer {
  public:
    SleepPreventer(PowerAssertions& assertions, KeepAwakeLauncher& launcher, Log& log);

    // Releases whatever is held, then applies `mode`. True when something now prevents sleep.
    bool start(PreventionMode mode);
    // Releases both assertions (display first), then ends the process. True when every
    // attempted release succeeded.
    bool stop();
    bool isActive() const;

    std::uint32_t displayAssertionID() const { return displayAssertionID_; }
    std::uint32_t systemAssertionID() const { return systemAssertionID_; }
    std::optional<PreventionMode> currentMode() const { return currentMode_; }
    bool holdsKeepAwakeProcess() const { return caffeinateProcess_ != nullptr; }

  private:
    bool createDisplayAssertion();
    bool createSystemAssertion();
    void startCaffeinate(PreventionMode mode);
    void stopCaffeinate();

    PowerAssertions& assertions_;
    KeepAwakeLauncher& launcher_;
    Log& log_;

    std::uint32_t displayAssertionID_ = 0;
    std::uint32_t systemAssertionID_ = 0;
    std::optional<PreventionMode> currentMode_;
    std::unique_ptr<ChildProcess> caffeinateProcess_;
};

}  // namespace lumeto
