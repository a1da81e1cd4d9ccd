// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "base/clock.h"
#include "base/export.h"
#include "base/main_queue.h"

namespace lumeto::linux_platform {

// The main queue on the Qt event loop of the application's thread. Timers are QTimers on
// that loop; a one-shot timer at a date fires after the wall-clock time left until it.
class LUMETO_EXPORT QtMainQueue final : public MainQueue {
  public:
    explicit QtMainQueue(const Clock& clock);

    void post(Task task) override;
    bool isMainThread() const override;
    std::shared_ptr<Timer> scheduleAt(Date date, Task action) override;
    std::shared_ptr<Timer> scheduleRepeating(double periodSeconds, Task action) override;

    // A one-shot timer at a wall-clock date, waiting in steps.
    struct DateTimer final : Timer {
        std::shared_ptr<Timer> current;
        bool fired = false;
        bool cancelled = false;
        void invalidate() override {
            cancelled = true;
            if (current) {
                current->invalidate();
            }
        }
        bool isValid() const override { return !cancelled && !fired; }
    };

  private:
    void armDateTimer(const std::shared_ptr<DateTimer>& handle, Date date, Task action);

    const Clock& clock_;
};

}  // namespace lumeto::linux_platform
