// SPDX-License-Identifier: MIT
#include "support/virtual_run_loop.h"

#include <algorithm>
#include <cmath>

namespace lumeto::testing {

// Keeps a virtual clock, a queue of posted tasks and a list of timers, and works through them in
// advance(). Each turn there picks the earliest due timer, moves the clock up to its moment, runs
// its action and drains the posted tasks, until no timer is due by the target. The mutex guards
// only the posted tasks; the timers and the clock have no lock.
struct VirtualRunLoop::VirtualTimer final : Timer {
    Date fireAt;
    double period = 0;  // 0: one-shot
    Task action;
    unsigned long long sequence = 0;
    bool valid = true;

    void invalidate() override { valid = false; }
    bool isValid() const override { return valid; }
};

VirtualRunLoop::VirtualRunLoop(Date start) : owner_(std::this_thread::get_id()), now_(start) {}

void VirtualRunLoop::post(Task task) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
}

std::shared_ptr<Timer> VirtualRunLoop::scheduleAt(Date date, Task action) {
    auto timer = std::make_shared<VirtualTimer>();
    timer->fireAt = date;
    timer->action = std::move(action);
    timer->sequence = nextSequence_++;
    timers_.push_back(timer);
    return timer;
}

std::shared_ptr<Timer> VirtualRunLoop::scheduleRepeating(double periodSeconds, Task action) {
    auto timer = std::make_shared<VirtualTimer>();
    timer->fireAt = now_ + periodSeconds;
    timer->period = periodSeconds;
    timer->action = std::move(action);
    timer->sequence = nextSequence_++;
    timers_.push_back(timer);
    return timer;
}

void VirtualRunLoop::drainPosted() {
    for (;;) {
        Task task;
        {
            // The lock is dropped before the task runs, so a task may call post() without
            // deadlock.
            std::lock_guard lock(mutex_);
            if (posted_.empty()) {
                return;
            }
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
    }
}

void VirtualRunLoop::advance(double seconds) {
    const Date target = now_ + seconds;
    drainPosted();
    for (;;) {
        std::erase_if(timers_, [](const auto& t) { return !t->valid; });
        auto next =
            std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
                return a->fireAt != b->fireAt ? a->fireAt < b->fireAt : a->sequence < b->sequence;
            });
        if (next == timers_.end() || (*next)->fireAt > target) {
            break;
        }
        auto timer = *next;  // keep alive while it fires
        // An overdue timer fires at the current time; the clock is not turned back to its moment.
        if (timer->fireAt > now_) {
            now_ = timer->fireAt;
        }
        if (timer->period > 0) {
            // A repeating timer that fell behind (the clock jumped past several of its moments)
            // fires once, as a real run loop's does, and then keeps to its own schedule.
            Date following = timer->fireAt + timer->period;
            if (following <= now_) {
                // Due at 10 with period 5 and the clock at 23: floor(13 / 5) = 2, so the next
                // moment is 10 + 3 * 5 = 25.
                const double missed = std::floor((now_ - timer->fireAt) / timer->period);
                following = timer->fireAt + (missed + 1.0) * timer->period;
                // Rounding in the division can still land on now or before, which would fire the
                // timer again at once.
                if (following <= now_) {
                    following = following + timer->period;
                }
            }
            timer->fireAt = following;
            // A fresh number puts it behind timers already set for the same moment.
            timer->sequence = nextSequence_++;
        } else {
            timer->valid = false;
        }
        Task action = timer->action;
        action();
        drainPosted();
    }
    // An action may itself have moved the clock past the target.
    if (target > now_) {
        now_ = target;
    }
    drainPosted();
}

// Invalidated timers stay in the list until advance() next purges it, so they are filtered out
// here.
std::size_t VirtualRunLoop::activeTimerCount() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->valid; }));
}

}  // namespace lumeto::testing
