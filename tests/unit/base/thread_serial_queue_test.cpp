// SPDX-License-Identifier: MIT
#include "base/thread_serial_queue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lumeto::testing {
namespace {

// Generous: only reached when something is broken.
constexpr auto kTimeout = std::chrono::seconds(10);

// What the items did, as seen from the test thread.
class Journal {
  public:
    // Notifies under the lock, so that a waiter that has seen the entry can destroy the
    // journal at once.
    void add(int value) {
        std::lock_guard lock(mutex_);
        entries_.push_back(value);
        changed_.notify_all();
    }
    // Waits until `count` entries are in; false when that takes longer than the timeout.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kTimeout, [&] { return entries_.size() >= count; });
    }
    std::vector<int> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> entries_;
};

TEST(ThreadSerialQueueTest, RunsItemsOneAtATimeOnOneThreadThatIsNotTheCallers) {
    constexpr int kItems = 200;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    Journal journal;
    ThreadSerialQueue queue("org.lumeto.Lumeto.test");

    for (int i = 0; i < kItems; ++i) {
        queue.submitAfter(0, [&, i] {
            if (running.fetch_add(1) != 0) {
                ++overlaps;
            }
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            running.fetch_sub(1);
            journal.add(i);
        });
    }
    ASSERT_TRUE(journal.waitFor(kItems));

    EXPECT_EQ(overlaps.load(), 0);
    std::lock_guard lock(mutex);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(ThreadSerialQueueTest, ItemsWithEqualDelaysRunInSubmissionOrder) {
    for (const double delay : {0.0, 0.01}) {
        SCOPED_TRACE(delay);
        Journal journal;
        ThreadSerialQueue queue("order");
        std::vector<int> expected;
        for (int i = 0; i < 100; ++i) {
            queue.submitAfter(delay, [&journal, i] { journal.add(i); });
            expected.push_back(i);
        }
        ASSERT_TRUE(journal.waitFor(expected.size()));
        EXPECT_EQ(journal.entries(), expected);
    }
}

TEST(ThreadSerialQueueTest, ItemsWithDifferentDelaysRunWhenDue) {
    Journal journal;
    ThreadSerialQueue queue("due order");
    // Submitted out of order; a negative delay counts as none. The steps between the delays
    // leave room for a slow machine between one submission and the next.
    queue.submitAfter(0.3, [&] { journal.add(300); });
    queue.submitAfter(0.1, [&] { journal.add(100); });
    queue.submitAfter(0.2, [&] { journal.add(200); });
    queue.submitAfter(-1.0, [&] { journal.add(-1); });
    queue.submitAfter(0.0, [&] { journal.add(0); });

    ASSERT_TRUE(journal.waitFor(5));
    EXPECT_EQ(journal.entries(), (std::vector<int>{-1, 0, 100, 200, 300}));
}

TEST(ThreadSerialQueueTest, AnItemMaySubmitMoreWork) {
    Journal journal;
    ThreadSerialQueue queue("resubmit");
    queue.submitAfter(0, [&] {
        journal.add(1);
        queue.submitAfter(0, [&] { journal.add(3); });
        journal.add(2);
    });

    ASSERT_TRUE(journal.waitFor(3));
    EXPECT_EQ(journal.entries(), (std::vector<int>{1, 2, 3}));
}

TEST(ThreadSerialQueueTest, WorkerThreadIsNamedAfterTheLabelOrItsLast15Characters) {
    struct Case {
        std::string label;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{{"short", "short"},
                                           {"exactly15chars!", "exactly15chars!"},
                                           {"org.lumeto.Lumeto.simulation", "meto.simulation"}}) {
        std::promise<std::string> named;
        auto name = named.get_future();
        ThreadSerialQueue queue(c.label);
        EXPECT_EQ(queue.label(), c.label);
        queue.submitAfter(0, [&named] {
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            named.set_value(buffer);
        });
        ASSERT_EQ(name.wait_for(kTimeout), std::future_status::ready);
        EXPECT_EQ(name.get(), c.name);
    }
}

TEST(ThreadSerialQueueTest, DestroyingDropsItemsNotYetDue) {
    std::atomic<int> ran{0};
    {
        ThreadSerialQueue queue("drop");
        queue.submitAfter(3600, [&] { ++ran; });
        queue.submitAfter(60, [&] { ++ran; });
    }  // returns without waiting for the hour
    EXPECT_EQ(ran.load(), 0);
}

// Fulfils a promise when the last copy of the work that holds it is destroyed.
struct DropSignal {
    std::promise<void> dropped;
    ~DropSignal() { dropped.set_value(); }
};

TEST(ThreadSerialQueueTest, DestroyingWaitsForTheRunningItemAndDropsTheRest) {
    auto queue = std::make_unique<ThreadSerialQueue>("teardown");
    auto signal = std::make_shared<DropSignal>();
    auto dropped = signal->dropped.get_future();
    std::promise<void> started;
    std::atomic<bool> firstFinished{false};
    std::atomic<bool> secondRan{false};

    // The running item holds on until the queue has thrown the waiting one away.
    queue->submitAfter(0, [&] {
        started.set_value();
        dropped.wait_for(kTimeout);
        firstFinished = true;
    });
    // Due at once, but still behind the running item when the queue goes away.
    queue->submitAfter(0, [&secondRan, signal = std::move(signal)] { secondRan = true; });
    ASSERT_EQ(started.get_future().wait_for(kTimeout), std::future_status::ready);

    queue.reset();

    EXPECT_TRUE(firstFinished.load()) << "the queue was gone while its item still ran";
    EXPECT_FALSE(secondRan.load());
}

}  // namespace
}  // namespace lumeto::testing
