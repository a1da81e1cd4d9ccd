// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/main_queue.h"

namespace lumeto::testing {

// Virtual time and a virtual main queue in one. advance(60) fires exactly the timers due in
// those 60 s, in order, each at its own moment; work posted during a turn runs after it.
// Nothing sleeps. The thread that creates the loop is its main thread.
class VirtualRunLoop final : public Clock, public MainQueue {
  public:
    explicit VirtualRunLoop(Date start = Date{1'700'000'000.0});

    Date now() const override { return now_; }
    void post(Task task) override;
    bool isMainThread() const override { return std::this_thread::get_id() == owner_; }
    std::shared_ptr<Timer> scheduleAt(Date date, Task action) override;
    std::shared_ptr<Timer> scheduleRepeating(double periodSeconds, Task action) override;

    // Moves time forward, firing due timers and running posted work on the way.
    void advance(double seconds);
    // Runs posted work and timers already due, without moving time.
    void runPending() { advance(0); }
    // Jumps the clock without firing anything (a machine that slept). At the next turn each
    // overdue timer fires once; a repeating one then goes on at its next scheduled moment.
    void setNow(Date date) { now_ = date; }
    std::size_t activeTimerCount() const;

  private:
    struct VirtualTimer;
    void drainPosted();

    std::thread::id owner_;
    Date now_;
    mutable std::mutex mutex_;
    std::deque<Task> posted_;
    std::vector<std::shared_ptr<VirtualTimer>> timers_;
    unsigned long long nextSequence_ = 0;
};

}  // namespace lumeto::testing
