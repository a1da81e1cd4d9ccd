// SPDX-License-Identifier: MIT
#include "support/manual_serial_queue.h"

#include <algorithm>

namespace lumeto::testing {

// Holds submitted tasks in submission order and runs them on the caller's thread, earliest due
// first, when runDue() or runAll() is called.
void ManualSerialQueue::submitAfter(double delaySeconds, Task task) {
    delays_.push_back(delaySeconds);
    items_.push_back(Item{clock_.now() + delaySeconds, std::move(task)});
}

std::size_t ManualSerialQueue::runDue() {
    std::size_t ran = 0;
    for (;;) {
        // Of equal due times min_element picks the first, so ties run in submission order.
        auto next = std::min_element(items_.begin(), items_.end(),
                                     [](const Item& a, const Item& b) { return a.due < b.due; });
        if (next == items_.end() || next->due > clock_.now()) {
            return ran;
        }
        // The task leaves the list before it runs, because it may submit more and so invalidate
        // the iterator.
        Task task = std::move(next->task);
        items_.erase(next);
        task();
        ++ran;
    }
}

std::size_t ManualSerialQueue::runAll() {
    std::size_t ran = 0;
    // Tasks submitted by a running task run too; the clock stays put.
    while (!items_.empty()) {
        auto next = std::min_element(items_.begin(), items_.end(),
                                     [](const Item& a, const Item& b) { return a.due < b.due; });
        Task task = std::move(next->task);
        items_.erase(next);
        task();
        ++ran;
    }
    return ran;
}

}  // namespace lumeto::testing
