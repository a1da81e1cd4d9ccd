// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "base/clock.h"
#include "base/serial_queue.h"

namespace lumeto::testing {

// A serial queue that tests pump by hand, on the test's thread, against a (virtual) clock.
class ManualSerialQueue final : public SerialQueue {
  public:
    explicit ManualSerialQueue(const Clock& clock) : clock_(clock) {}

    void submitAfter(double delaySeconds, Task task) override;

    // Runs, in order, the items whose delay has passed by the clock's now.
    std::size_t runDue();
    // Runs every item regardless of its delay.
    std::size_t runAll();

    std::size_t pendingCount() const { return items_.size(); }
    // Delays of every item ever submitted, in submission order.
    const std::vector<double>& submittedDelays() const { return delays_; }

  private:
    struct Item {
        Date due;
        Task task;
    };
    const Clock& clock_;
    std::vector<Item> items_;
    std::vector<double> delays_;
};

class RecordingSleeper final : public Sleeper {
  public:
    void sleepMicroseconds(long long microseconds) override { sleeps.push_back(microseconds); }
    std::vector<long long> sleeps;
};

}  // namespace lumeto::testing
