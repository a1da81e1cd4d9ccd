// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/log.h"
#include "base/main_queue.h"
#include "platform/child_process.h"
#include "platform/power_assertions.h"
#include "power/prevention_mode.h"

namespace lumeto {

// Keeps the machine from idle-sleeping: power assertions first, the keep-awake process as a
// fallback. Its lines are plain (no level prefix). Main thread only.
//
// Nothing here waits for the power service: start() asks and returns, and its outcome is
// known once every answer is in, which may be within the call. A keep-awake process counts as
// working once it has outlived its first second; one that ends sooner is a failure, and the
// process is not launched again until a back-off (2 minutes, doubling up to 30) has passed.
class SleepPreventer {
  public:
    using Done = std::function<void(bool prevented)>;

    static constexpr double keepAwakeProbationSeconds = 1.0;
    static constexpr double firstBackOffSeconds = 120.0;
    static constexpr double longestBackOffSeconds = 1800.0;

    SleepPreventer(PowerAssertions& assertions, KeepAwakeLauncher& launcher, MainQueue& mainQueue,
                   const Clock& clock, Log& log);
    ~SleepPreventer();
    SleepPreventer(const SleepPreventer&) = delete;
    SleepPreventer& operator=(const SleepPreventer&) = delete;

    // Releases whatever is held, then applies `mode`. `done` learns whether something now
    // prevents sleep, once that is known; it is dropped when stop() or another start() comes
    // first.
    void start(PreventionMode mode, Done done = {});
    // Releases both assertions (display first), then ends the process; abandons a start()
    // still waiting for its outcome. Each release logs its line when the service answers.
    void stop();

    // Something holds: an assertion the service still has, or a running keep-awake process;
    // false as soon as the service has lost one of our assertions.
    bool isActive() const;
    // A start() is still waiting for the service's answers or for the process's first second.
    bool isStarting() const { return attempt_.has_value(); }
    // The keep-awake process ended within its first second lately: start() will not launch it
    // again before the back-off has passed.
    bool isBackingOff() const;

    std::uint32_t displayAssertionID() const { return displayAssertionID_; }
    std::uint32_t systemAssertionID() const { return systemAssertionID_; }
    std::optional<PreventionMode> currentMode() const { return currentMode_; }
    bool holdsKeepAwakeProcess() const { return keepAwakeProcess_ != nullptr; }

  private:
    // One start() until its outcome is known.
    struct Attempt {
        std::uint64_t generation = 0;
        PreventionMode mode = PreventionMode::systemOnly;
        Done done;
        int awaited = 0;
        std::optional<AssertionResult> display;
        std::optional<AssertionResult> system;
    };

    void requestAssertion(AssertionType type, std::uint64_t generation);
    void onAssertionAnswered(std::uint64_t generation, AssertionType type, AssertionResult result);
    void assertionsAnswered();
    bool takeDisplayAssertion(const AssertionResult& result);
    bool takeSystemAssertion(const AssertionResult& result);
    void releaseAssertion(std::uint32_t id, bool display);
    void fallBack();
    void startKeepAwakeProcess(PreventionMode mode);
    void stopKeepAwakeProcess();
    void onProbationOver(std::uint64_t generation);
    void finish(bool prevented);

    PowerAssertions& assertions_;
    KeepAwakeLauncher& launcher_;
    MainQueue& mainQueue_;
    const Clock& clock_;
    Log& log_;

    std::uint32_t displayAssertionID_ = 0;
    std::uint32_t systemAssertionID_ = 0;
    std::optional<PreventionMode> currentMode_;
    std::unique_ptr<ChildProcess> keepAwakeProcess_;
    std::string keepAwakeToolName_;

    std::uint64_t generation_ = 0;
    std::optional<Attempt> attempt_;
    std::shared_ptr<Timer> probation_;
    Date launchAllowedFrom_{};
    double nextBackOff_ = firstBackOffSeconds;
    // Answers and timers hold this weakly: they do nothing once the object is gone.
    std::shared_ptr<SleepPreventer*> self_;
};

}  // namespace lumeto
