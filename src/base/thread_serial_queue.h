// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/serial_queue.h"

namespace lumeto {

// A serial queue with its own worker thread. Destroying it drops work not yet started and
// waits for the item that is running.
class ThreadSerialQueue final : public SerialQueue {
  public:
    explicit ThreadSerialQueue(std::string label);
    ~ThreadSerialQueue() override;
    ThreadSerialQueue(const ThreadSerialQueue&) = delete;
    ThreadSerialQueue& operator=(const ThreadSerialQueue&) = delete;

    void submitAfter(double delaySeconds, Task task) override;
    const std::string& label() const { return label_; }

  private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Item {
        TimePoint due;
        std::uint64_t sequence;
        mutable Task task;
        bool operator<(const Item& other) const {
            return due != other.due ? due < other.due : sequence < other.sequence;
        }
    };

    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::set<Item> items_;
    std::uint64_t nextSequence_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

class ThreadSleeper final : public Sleeper {
  public:
    void sleepMicroseconds(long long microseconds) override;
};

}  // namespace lumeto
