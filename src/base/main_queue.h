// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include "base/date.h"

namespace lumeto {

// A scheduled timer. Destroying the handle does not stop the timer; invalidate() does.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

// The thread that owns all observable state. Work posted from any thread runs there, in order,
// after the work currently running returns. Timers fire there too.
class MainQueue {
  public:
    using Task = std::function<void()>;

    virtual ~MainQueue() = default;

    // Safe from any thread.
    virtual void post(Task task) = 0;
    // True on the thread that runs posted work.
    virtual bool isMainThread() const = 0;

    // Main thread only. A one-shot timer firing at `date` (at once when the date has passed).
    virtual std::shared_ptr<Timer> scheduleAt(Date date, Task action) = 0;
    // Main thread only. A repeating timer whose first firing comes one period from now.
    virtual std::shared_ptr<Timer> scheduleRepeating(double periodSeconds, Task action) = 0;
};

}  // namespace lumeto
