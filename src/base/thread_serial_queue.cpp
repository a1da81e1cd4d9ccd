// SPDX-License-Identifier: MIT
#include "base/thread_serial_queue.h"

#include <pthread.h>

#include <algorithm>

namespace lumeto {

ThreadSerialQueue::ThreadSerialQueue(std::string label) : label_(std::move(label)) {
    worker_ = std::thread([this] { run(); });
    // Thread names are limited to 15 characters; keep the distinctive tail.
    const std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(worker_.native_handle(), name.c_str());
}

ThreadSerialQueue::~ThreadSerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        items_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void ThreadSerialQueue::submitAfter(double delaySeconds, Task task) {
    // NaN and negative delays run at once; a year is later than anything this queue is for and
    // keeps the conversion to nanoseconds in range.
    constexpr double longest = 365.0 * 86400.0;
    const double seconds = delaySeconds > 0 ? std::min(delaySeconds, longest) : 0.0;
    const auto delay = std::chrono::duration<double>(seconds);
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::nanoseconds>(delay);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        items_.insert(Item{due, nextSequence_++, std::move(task)});
    }
    wake_.notify_all();
}

void ThreadSerialQueue::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (items_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto due = items_.begin()->due;
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        Task task = std::move(items_.begin()->task);
        items_.erase(items_.begin());
        lock.unlock();
        task();
        lock.lock();
    }
}

void ThreadSleeper::sleepMicroseconds(long long microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

}  // namespace lumeto
