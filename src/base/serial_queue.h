// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace lumeto {

// A serial worker: submitted work runs one item at a time, off the main thread, each item
// once its delay has passed. Items whose delays end together run in submission order.
class SerialQueue {
  public:
    using Task = std::function<void()>;

    virtual ~SerialQueue() = default;
    virtual void submitAfter(double delaySeconds, Task task) = 0;
};

// Blocks the calling worker for a while; injected so tests never sleep for real.
class Sleeper {
  public:
    virtual ~Sleeper() = default;
    virtual void sleepMicroseconds(long long microseconds) = 0;
};

}  // namespace lumeto
