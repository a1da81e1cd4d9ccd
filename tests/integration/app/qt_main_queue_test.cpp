// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "platform/linux/event_loop/qt_main_queue.h"

namespace lumeto::testing {
namespace {

using linux_platform::QtMainQueue;

// Runs the Qt event loop until `done` holds or `limitMs` of real time pass.
bool spinUntil(const std::function<bool()>& done, int limitMs = 5'000) {
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is tested before the time, so one that already holds returns true without
    // running the loop, and one met in the last round still counts.
    while (!done()) {
        if (elapsed.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

TEST(QtMainQueue, WorkPostedFromAnyThreadRunsOnTheMainThreadInOrder) {
    SystemClock clock;
    QtMainQueue queue(clock);
    EXPECT_TRUE(queue.isMainThread());
    std::vector<int> order;
    // Starts as true so that the false expected below can only come from the worker's own write.
    std::atomic<bool> workerSawMain{true};
    std::thread worker([&] {
        workerSawMain = queue.isMainThread();
        for (int i = 0; i < 3; ++i) {
            queue.post([&order, i, &queue] {
                EXPECT_TRUE(queue.isMainThread());
                order.push_back(i);
            });
        }
    });
    // Joining before the loop runs means all three posts are queued while none has been executed.
    // `order` needs no lock, since the closures touch it only when this thread runs the loop.
    worker.join();
    EXPECT_FALSE(workerSawMain);
    EXPECT_TRUE(order.empty());  // nothing runs before the loop does
    ASSERT_TRUE(spinUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(QtMainQueue, TimersFireRepeatAndStopWhenInvalidated) {
    SystemClock clock;
    QtMainQueue queue(clock);
    int repeats = 0;
    bool once = false;
    auto repeating = queue.scheduleRepeating(0.02, [&] { ++repeats; });
    auto oneShot = queue.scheduleAt(clock.now() + 0.03, [&] { once = true; });
    EXPECT_TRUE(oneShot->isValid());
    // Three repeats at 0.02 s take about 0.06 s, so the one-shot due at 0.03 s normally falls
    // between them and both kinds of timer are live together.
    ASSERT_TRUE(spinUntil([&] { return once && repeats >= 3; }));
    // Firing alone ends a one-shot, while a repeating timer stays valid until it is invalidated.
    EXPECT_FALSE(oneShot->isValid());
    EXPECT_TRUE(repeating->isValid());

    repeating->invalidate();
    // The loop does not run between invalidate() and this copy, so no tick can slip in. The 0.1 s
    // wait that follows spans five periods of 0.02 s, enough for a timer still running to raise
    // the count.
    const int stoppedAt = repeats;
    bool later = false;
    auto marker = queue.scheduleAt(clock.now() + 0.1, [&] { later = true; });
    ASSERT_TRUE(spinUntil([&] { return later; }));
    EXPECT_EQ(repeats, stoppedAt);
    EXPECT_FALSE(repeating->isValid());
}

TEST(QtMainQueue, APastDateFiresOnTheNextTurnAndACancelledOneNever) {
    SystemClock clock;
    QtMainQueue queue(clock);
    bool pastFired = false;
    bool cancelledFired = false;
    auto cancelled = queue.scheduleAt(clock.now() + 0.01, [&] { cancelledFired = true; });
    cancelled->invalidate();
    EXPECT_FALSE(cancelled->isValid());
    // Far dates wait in steps of at most a minute; cancelling one stops its current step.
    auto far = queue.scheduleAt(clock.now() + 3600, [] {});
    far->invalidate();
    auto past = queue.scheduleAt(clock.now() - 5, [&] { pastFired = true; });
    ASSERT_TRUE(spinUntil([&] { return pastFired; }));
    bool later = false;
    // Due at 0.05 s, well after the 0.01 s of the cancelled timer, so once this one has fired the
    // other has had its chance.
    auto marker = queue.scheduleAt(clock.now() + 0.05, [&] { later = true; });
    ASSERT_TRUE(spinUntil([&] { return later; }));
    EXPECT_FALSE(cancelledFired);
    EXPECT_FALSE(far->isValid());
}

}  // namespace
}  // namespace lumeto::testing
